/*
 * Supplies the SDK key and the ad-unit ids, either as fixed simulated values or from a JSON file.
 * A file is accepted whole or not at all: the first problem found throws std::invalid_argument
 * with the file's path, so a caller that gets a result has text in each field.
 */
#include "services/ad_units.hpp"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/files.hpp"
#include "engine/text.hpp"

namespace svc {

AdUnitIds AdUnitIds::simulated() {
    AdUnitIds ids;
    // The name is 21 characters long and 65 zeros follow it, 86 in total.
    ids.sdk_key = "SimulatedMediationKey" + std::string(86 - 21, '0');
    ids.banner = "5e0000000000b001";
    ids.banner2 = "5e0000000000b002";
    ids.mrec = "5e0000000000c001";
    ids.interstitial = "5e0000000000d001";
    ids.rewarded = "5e0000000000e001";
    ids.app_open = "5e0000000000a001";
    return ids;
}

AdUnitIds AdUnitIds::from_file(const std::filesystem::path& file) {
    auto fail = [&](const std::string& why) {
        throw std::invalid_argument("ad-unit file " + file.string() + ": " + why);
    };
    eng::JsonFile read = eng::read_json_file(file);
    // The parser's own message quotes what it last read, which may be the key: say only what kind
    // of trouble it is.
    if (read.status == eng::ReadStatus::Damaged) fail("is not a JSON object");
    if (read.status != eng::ReadStatus::Ok) fail("cannot be read (" + read.why + ")");
    const nlohmann::json& j = read.value;
    if (!j.is_object()) fail("is not a JSON object");
    AdUnitIds ids;
    // One table drives both the reading loop and the check for missing keys, so a new id needs an
    // entry here.
    std::pair<const char*, std::string*> fields[] = {
        {"sdk_key", &ids.sdk_key},           {"banner", &ids.banner},
        {"banner2", &ids.banner2},           {"mrec", &ids.mrec},
        {"interstitial", &ids.interstitial}, {"rewarded", &ids.rewarded},
        {"app_open", &ids.app_open}};
    for (auto& [k, v] : j.items()) {
        bool known = false;
        for (auto& [name, field] : fields)
            if (k == name) {
                known = true;
                if (!v.is_string() || v.get<std::string>().empty())
                    fail("\"" + k + "\" must be a non-empty text");
                *field = v.get<std::string>();
            }
        if (!known) fail("unknown key \"" + eng::excerpt(k) + "\"");
    }
    // A field still empty here means its key was absent, since the loop above refuses empty text.
    for (auto& [name, field] : fields)
        if (field->empty()) fail(std::string("\"") + name + "\" is missing");
    return ids;
}

}  // namespace svc
