/*
 * Simulates a remote configuration service that answers after a set number of frames. A request
 * only queues a countdown; end_of_frame lowers it and completes what is due, so it has to be
 * called once per frame or nothing arrives. A finished fetch replaces values_ from the configured
 * source, else from the cache file, else with an empty object, and then raises fetch_completed.
 * The typed getters read values_, so their answers change with each finished fetch.
 */
#include "services/sim_remote_config.hpp"

#include <stdexcept>

#include "engine/files.hpp"
#include "engine/log.hpp"
#include "services/files.hpp"

namespace svc {

// Strict reading: an unknown key or a value of the wrong type throws with the key's name, and keys
// left out keep the struct's defaults.
RemoteConfigSettings RemoteConfigSettings::from_json(const nlohmann::json& j,
                                                     const std::filesystem::path& base) {
    auto bad = [](const std::string& key, const std::string& why) {
        throw std::invalid_argument("remote_config." + key + ": " + why);
    };
    if (!j.is_object()) throw std::invalid_argument("remote_config: expected an object");
    RemoteConfigSettings s;
    for (auto& [k, v] : j.items()) {
        if (k == "values_file") {
            if (!v.is_string() || v.get<std::string>().empty()) bad(k, "expected a file name");
            std::filesystem::path p = v.get<std::string>();
            s.values_file = p.is_absolute() || base.empty() ? p : base / p;
        } else if (k == "values") {
            if (!v.is_object()) bad(k, "expected an object of keys and values");
            s.values = v;
        } else if (k == "init_failure") {
            if (!v.is_string()) bad(k, "expected a text");
            s.init_failure = v.get<std::string>();
        } else if (k == "init_frames" || k == "fetch_frames") {
            if (!v.is_number_integer() || v.get<long long>() < 1 || v.get<long long>() > 100000)
                bad(k, "expected a whole number of frames from 1 to 100000");
            (k == "init_frames" ? s.init_frames : s.fetch_frames) = v.get<int>();
        } else {
            bad(k, "unknown setting");
        }
    }
    return s;
}

SimulatedRemoteConfig::SimulatedRemoteConfig(eng::Engine& engine, RemoteConfigSettings settings)
    : engine_(engine), settings_(std::move(settings)) {}

eng::Async<InitOutcome> SimulatedRemoteConfig::initialize_services() {
    eng::Async<InitOutcome> task;
    // end_of_frame completes the task through this stored copy. The floor of 1 covers settings
    // that did not pass through from_json.
    inits_.emplace_back(std::max(1, settings_.init_frames), task);
    return task;
}

// The attributes have no influence on the answer. Calls are not merged: two requests give two
// countdowns and two events.
void SimulatedRemoteConfig::fetch_configs(UserAttributes, AppAttributes) {
    ++fetches_requested_;
    fetches_.push_back(std::max(1, settings_.fetch_frames));
}

// The pointer leads into values_ and must not be kept across a finished fetch, which replaces the
// whole object.
const nlohmann::json* SimulatedRemoteConfig::value(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &*it;
}

// Nothing is converted: a missing key, a 1 or the text "true" gives def.
bool SimulatedRemoteConfig::get_bool(std::string_view key, bool def) const {
    auto* v = value(key);
    return v && v->is_boolean() ? v->get<bool>() : def;
}
float SimulatedRemoteConfig::get_float(std::string_view key, float def) const {
    auto* v = value(key);
    return v && v->is_number() ? v->get<float>() : def;
}
std::string SimulatedRemoteConfig::get_string(std::string_view key, std::string_view def) const {
    auto* v = value(key);
    return v && v->is_string() ? v->get<std::string>() : std::string(def);
}

std::optional<nlohmann::json> SimulatedRemoteConfig::read_values(const std::filesystem::path& file,
                                                                 const char* what, bool set_aside) {
    eng::JsonFile read = eng::read_json_file(file);
    if (read.status == eng::ReadStatus::Missing) return std::nullopt;
    // Valid JSON that is not an object counts as damage, so a cache holding, say, [1, 2] can be
    // moved aside as well.
    if (read.status == eng::ReadStatus::Ok && !read.value.is_object()) {
        read.status = eng::ReadStatus::Damaged;
        read.why = "is " + eng::json_type_name(read.value) + ", not an object of keys and values";
    }
    if (read.status == eng::ReadStatus::Ok) return std::move(read.value);
    // A reason starting with "is " already completes the sentence; another one goes in brackets
    // after "is damaged".
    std::string line = std::string("The ") + what + " in " + file.string() + " " +
                       (read.why.rfind("is ", 0) == 0 ? read.why : "is damaged (" + read.why + ")");
    // A damaged cache would be refused again at every offline start: move it out of the way, kept
    // for a look, and go on with the defaults.
    if (set_aside && read.status == eng::ReadStatus::Damaged) {
        const auto aside = eng::move_aside(file);
        line += aside ? "; it was kept as " + aside->string() + " and is not used"
                      : "; it could not be moved aside and is not used";
    } else {
        line += "; it is not used";
    }
    eng::log::warn(line);
    return std::nullopt;
}

void SimulatedRemoteConfig::complete_fetch() {
    ConfigResponse r;
    std::optional<nlohmann::json> got;
    // The connection is looked at now, not when the fetch was requested.
    if (engine_.device().online()) {
        // A named values file hides the inline values even when it cannot be read; the fetch then
        // fails and turns to the cache.
        if (!settings_.values_file.empty())
            got = read_values(settings_.values_file, "remote configuration values", false);
        else if (settings_.values)
            got = settings_.values;
    }
    if (got) {
        r.origin = ConfigOrigin::Remote;
        r.status = ConfigRequestStatus::Success;
        values_ = std::move(*got);
        if (!settings_.cache_file.empty() && settings_.cache_writable)
            if (auto why = write_file_atomically(settings_.cache_file, values_.dump(2) + "\n"))
                eng::log::warn("The remote configuration could not be cached: " + *why);
    } else {
        // A failed fetch also discards what an earlier one delivered: without a usable cache the
        // values become {} and the getters return their defaults.
        r.status = ConfigRequestStatus::Failed;
        std::optional<nlohmann::json> cached;
        if (!settings_.cache_file.empty())
            cached = read_values(settings_.cache_file, "cached remote configuration",
                                 settings_.cache_writable);
        if (cached) {
            r.origin = ConfigOrigin::Cached;
            values_ = std::move(*cached);
        } else {
            r.origin = ConfigOrigin::Default;
            values_ = nlohmann::json::object();
        }
    }
    // values_ is final by now, so a handler that calls the getters sees the same data as in body.
    r.body = values_.dump();
    r.headers["content-type"] = "application/json";
    fetch_completed.raise(r);
}

// The count drops before it is tested: a fetch queued with 3 goes to 2, 1, 0 and finishes in the
// third call.
void SimulatedRemoteConfig::end_of_frame() {
    // Completions are taken out first: a handler may start another initialisation or fetch, which
    // then counts from the next frame.
    std::vector<eng::Async<InitOutcome>> inits_due;
    for (auto it = inits_.begin(); it != inits_.end();) {
        if (--it->first <= 0) {
            inits_due.push_back(it->second);
            it = inits_.erase(it);
        } else {
            ++it;
        }
    }
    int fetches_due = 0;
    for (auto it = fetches_.begin(); it != fetches_.end();) {
        if (--*it <= 0) {
            ++fetches_due;
            it = fetches_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& task : inits_due) task.complete(settings_.init_failure);
    for (int i = 0; i < fetches_due; ++i) complete_fetch();
}

}  // namespace svc
