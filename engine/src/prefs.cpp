#include "engine/prefs.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/files.hpp"
#include "engine/log.hpp"
#include "engine/text.hpp"

namespace eng {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Copies `s`, replacing every byte that does not start a well-formed UTF-8 sequence with U+FFFD.
// The JSON writer refuses invalid UTF-8, and a text that changed only on its way to disk would
// read back differently from what the game stored.
std::string valid_utf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (const std::size_t len = utf8_length(s, i)) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            out.append("\xEF\xBF\xBD");
            ++i;
        }
    }
    return out;
}

std::string quoted(const fs::path& p) {
    return "\"" + p.string() + "\"";
}

bool fits_int(const Json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= INT_MAX;
    if (!v.is_number_integer()) return false;
    const auto i = v.get<std::int64_t>();
    return i >= INT_MIN && i <= INT_MAX;
}

// What is wrong with one stored value, or empty when it is an integer or a text.
std::string bad_value(const Json& v) {
    if (v.is_string() || fits_int(v)) return {};
    if (v.is_number_integer() || v.is_number_unsigned()) return "a whole number out of range";
    return json_type_name(v);
}

// The dropped keys for the report: a few names, each cut short, then how many more.
std::string list_keys(const std::vector<std::pair<std::string, std::string>>& bad) {
    constexpr std::size_t kShown = 5;
    std::string out;
    for (std::size_t i = 0; i < bad.size() && i < kShown; ++i)
        out += (i ? ", " : "") + ("\"" + excerpt(bad[i].first, 40) + "\" (" + bad[i].second + ")");
    if (bad.size() > kShown) out += " and " + std::to_string(bad.size() - kShown) + " more";
    return out;
}

}  // namespace

Preferences Preferences::open(fs::path file, Saving saving) {
    Preferences prefs;
    prefs.file_ = std::move(file);
    prefs.saving_ = saving == Saving::On;
    if (prefs.file_.empty()) return prefs;

    const FileText read = read_text_file(prefs.file_);
    if (read.status == ReadStatus::Missing) return prefs;  // first run
    if (read.status == ReadStatus::Unreadable) {
        // Not the file's fault (a permission, a folder in its place): nothing to move aside, and
        // writing over it could destroy progress the player can still get back.
        log::error("Preferences file " + quoted(prefs.file_) + " cannot be read (" + read.why +
                   "); it is left as it is and this run's preferences will not be saved.");
        prefs.saving_ = false;
        return prefs;
    }

    std::string why = read.why;
    std::vector<std::pair<std::string, std::string>> dropped;
    if (read.status == ReadStatus::Ok) {
        if (auto doc = parse_json(read.text, why)) {
            if (!doc->is_object()) {
                why = "it does not hold an object of keys";
            } else {
                // One odd value costs only its own key, not the player's whole progress.
                for (const auto& [key, value] : doc->items()) {
                    if (value.is_string())
                        prefs.values_.emplace(key, value.get<std::string>());
                    else if (fits_int(value))
                        prefs.values_.emplace(key, value.get<int>());
                    else
                        dropped.emplace_back(key, bad_value(value));
                }
                if (dropped.empty()) return prefs;
            }
        }
    }

    // The original is kept whole under another name; the store writes what it kept at the next
    // flush. A run that does not save leaves the folder as it found it.
    const auto aside = prefs.saving_ ? move_aside(prefs.file_) : std::nullopt;
    const std::string what =
        !dropped.empty() ? "has keys that hold neither an integer nor a text: " + list_keys(dropped)
        : why.rfind("is ", 0) == 0 ? why  // "is empty", "is larger than ..."
                                   : "is damaged (" + why + ")";
    if (!prefs.saving_) {
        log::error("Preferences file " + quoted(prefs.file_) + " " + what +
                   "; this run does not save, so it is left as it is" +
                   (dropped.empty() ? " and the game starts with empty preferences." : "."));
    } else if (!aside) {
        // Left where it is, the next flush would write over it: keep this run's changes in memory
        // only rather than destroy what may still be recovered by hand.
        log::error("Preferences file " + quoted(prefs.file_) + " " + what +
                   "; it could not be moved aside, so it is left untouched and this run's "
                   "preferences will not be saved.");
        prefs.saving_ = false;
    } else if (!dropped.empty()) {
        log::error("Preferences file " + quoted(prefs.file_) + " " + what +
                   "; those keys were dropped and the others kept, and the whole file was kept "
                   "as " +
                   quoted(*aside) + ".");
        prefs.dirty_ = true;
    } else {
        prefs.values_.clear();
        log::error("Preferences file " + quoted(prefs.file_) + " " + what + "; it was kept as " +
                   quoted(*aside) + " and the game starts with empty preferences.");
    }
    return prefs;
}

// Keys are stored as valid UTF-8 (see put); look a key up the same way, paying for the copy only
// when the key is not plain ASCII.
Preferences::Values::const_iterator Preferences::find(std::string_view key) const {
    const bool ascii = std::all_of(key.begin(), key.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? values_.find(key) : values_.find(valid_utf8(key));
}

int Preferences::get_int(std::string_view key, int def) const {
    const auto it = find(key);
    if (it == values_.end()) return def;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : def;
}

std::string Preferences::get_string(std::string_view key, std::string_view def) const {
    const auto it = find(key);
    if (it == values_.end()) return std::string(def);
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string(def);
}

void Preferences::put(std::string_view key, Value value) {
    const std::string k = valid_utf8(key);
    const auto it = values_.find(k);
    if (it == values_.end()) {
        values_.emplace(k, std::move(value));
        dirty_ = true;
    } else if (it->second != value) {
        it->second = std::move(value);
        dirty_ = true;
    }
}

void Preferences::set_int(std::string_view key, int value) {
    put(key, value);
}

void Preferences::set_string(std::string_view key, std::string_view value) {
    put(key, valid_utf8(value));
}

bool Preferences::has_key(std::string_view key) const {
    return find(key) != values_.end();
}

void Preferences::delete_key(std::string_view key) {
    const auto it = find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    dirty_ = true;
}

void Preferences::delete_all() {
    if (values_.empty()) return;
    values_.clear();
    dirty_ = true;
}

bool Preferences::flush() {
    if (!dirty_) return true;
    if (file_.empty() || !saving_) {
        dirty_ = false;
        return true;
    }
    Json doc = Json::object();
    for (const auto& [key, value] : values_) {
        std::visit([&](const auto& v) { doc[key] = v; }, value);
    }
    if (const auto why = write_file_atomically(file_, doc.dump(2) + "\n")) {
        last_failure_ = *why;
        // The engine flushes every frame that changed something: report a failing disk once, not
        // sixty times a second, until a write succeeds again.
        if (!failure_reported_) {
            log::error("Could not save preferences to " + quoted(file_) + " (" + *why +
                       "); the changes are kept in memory and saving will be retried.");
            failure_reported_ = true;
        }
        return false;
    }
    dirty_ = false;
    failure_reported_ = false;
    last_failure_.clear();
    return true;
}

}  // namespace eng
