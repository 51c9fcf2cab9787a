#pragma once
// Reading one simulated service's section of the settings file. Every wrong value is an
// std::invalid_argument that names the section and the key ("direct_ads.banner.fill: expected
// true or false"), so a player who edits the file sees which line to mend.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace svc {

class SettingsSection {
  public:
    explicit SettingsSection(std::string name) : name_(std::move(name)) {}

    [[noreturn]] void bad(const std::string& key, const std::string& why) const;
    void object(const nlohmann::json& v, const std::string& key) const;
    bool boolean(const nlohmann::json& v, const std::string& key) const;
    double number(const nlohmann::json& v, const std::string& key, double lo, double hi) const;
    std::string text(const nlohmann::json& v, const std::string& key) const;

    // The section's own keys that both simulated ad SDKs share; true when `key` was one of them.
    template <class Settings>
    bool common(const std::string& key, const nlohmann::json& v, Settings& s) const {
        if (key == "init_seconds")
            s.init_seconds = number(v, key, 0, 3600);
        else if (key == "seed")
            s.seed = static_cast<std::uint32_t>(number(v, key, 0, 4294967295.0));
        else if (key == "auto_finish_seconds") {
            if (!v.is_null()) s.auto_finish_seconds = number(v, key, 0, 3600);
        } else
            return false;
        return true;
    }

    // One ad format's object: the keys every format has, then `own(key, value, path)` for the
    // rest, which answers false for a key it does not know.
    template <class Behaviour, class Own>
    Behaviour format(const nlohmann::json& j, const std::string& prefix, Own own) const {
        object(j, prefix);
        Behaviour b;
        for (auto& [k, v] : j.items()) {
            std::string key = prefix + "." + k;
            if (k == "fill")
                b.fill = boolean(v, key);
            else if (k == "fill_rate")
                b.fill_rate = number(v, key, 0, 1);
            else if (k == "load_seconds")
                b.load_seconds = number(v, key, 0, 3600);
            else if (k == "display_fails")
                b.display_fails = boolean(v, key);
            else if (!own(b, k, v, key))
                bad(key, "unknown setting");
        }
        return b;
    }

  private:
    std::string name_;
};

}  // namespace svc
