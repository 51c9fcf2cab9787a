/*
 * Shared checks that turn raw JSON values into typed settings: each reader tests the JSON type
 * first and calls bad() on a mismatch, which throws, so the code after a check can rely on it.
 */
#include "services/settings_section.hpp"

#include <sstream>
#include <stdexcept>

namespace svc {

namespace {
std::string number_text(double d) {
    std::ostringstream out;
    out << d;
    return out.str();
}
}  // namespace

void SettingsSection::bad(const std::string& key, const std::string& why) const {
    throw std::invalid_argument(key.empty() ? name_ + ": " + why : name_ + "." + key + ": " + why);
}

void SettingsSection::object(const nlohmann::json& v, const std::string& key) const {
    if (!v.is_object()) bad(key, "expected an object");
}

bool SettingsSection::boolean(const nlohmann::json& v, const std::string& key) const {
    if (!v.is_boolean()) bad(key, "expected true or false");
    return v.get<bool>();
}

double SettingsSection::number(const nlohmann::json& v, const std::string& key, double lo,
                               double hi) const {
    if (!v.is_number()) bad(key, "expected a number");
    double d = v.get<double>();
    // Written as a negated "in range" test so that NaN, which fails both comparisons, is refused
    // as well. Both bounds themselves are allowed.
    if (!(d >= lo && d <= hi))
        bad(key, "expected a number from " + number_text(lo) + " to " + number_text(hi));
    return d;
}

std::string SettingsSection::text(const nlohmann::json& v, const std::string& key) const {
    if (!v.is_string()) bad(key, "expected a text");
    return v.get<std::string>();
}

}  // namespace svc
