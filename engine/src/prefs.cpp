#include "engine/prefs.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/log.hpp"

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
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (c < 0x80) {
            len = 1;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;  // overlong
            if (c == 0xED) hi = 0x9F;  // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;  // overlong
            if (c == 0xF4) hi = 0x8F;  // beyond U+10FFFF
        }
        bool ok = len > 0 && i + len <= s.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            ok = k == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
        }
        if (ok) {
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

// Moves a damaged file to the first free "<name>.damaged-N", so an earlier damaged copy is never
// overwritten. Returns the new path, or an empty one when the move failed.
fs::path move_aside(const fs::path& file) {
    for (int n = 1; n < 10000; ++n) {
        fs::path aside = file;
        aside += ".damaged-" + std::to_string(n);
        std::error_code ec;
        if (fs::exists(aside, ec) || ec) continue;
        fs::rename(file, aside, ec);
        return ec ? fs::path{} : aside;
    }
    return {};
}

bool fits_int(const Json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= INT_MAX;
    if (!v.is_number_integer()) return false;
    const auto i = v.get<std::int64_t>();
    return i >= INT_MIN && i <= INT_MAX;
}

// Why `text` is not a preferences file, or empty when it is one (then `out` holds its values).
std::string parse(const std::string& text, Preferences::Values& out) {
    Json doc = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) return "it is not valid JSON";
    if (!doc.is_object()) return "it does not hold an object of keys";
    for (const auto& [key, value] : doc.items()) {
        if (value.is_string()) {
            out.emplace(key, value.get<std::string>());
        } else if (fits_int(value)) {
            out.emplace(key, value.get<int>());
        } else {
            out.clear();
            return "the key \"" + key + "\" holds neither an integer nor a text";
        }
    }
    return {};
}

std::string errno_text(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

bool write_all(int fd, const std::string& data) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Temporary file in the same folder, fsync, rename over the old file, fsync the folder: a reader
// (or the next run after a crash) sees either the old file or the new one, whole.
bool write_atomically(const fs::path& file, const std::string& data, std::string& why) {
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::error_code ec;
    fs::create_directories(folder, ec);
    fs::path tmp = file;
    tmp += ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = errno_text("cannot create the temporary file");
        return false;
    }
    bool ok = write_all(fd, data);
    if (!ok) why = errno_text("cannot write the temporary file");
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        why = errno_text("cannot sync the temporary file");
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = errno_text("cannot close the temporary file");
    }
    if (ok && ::rename(tmp.c_str(), file.c_str()) != 0) {
        ok = false;
        why = errno_text("cannot replace the file");
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::fsync(dir) != 0) {
        why = errno_text("cannot sync the folder");
        if (dir >= 0) ::close(dir);
        return false;
    }
    ::close(dir);
    return true;
}

}  // namespace

Preferences Preferences::open(fs::path file) {
    Preferences prefs;
    prefs.file_ = std::move(file);
    if (prefs.file_.empty()) return prefs;

    std::error_code ec;
    const bool exists = fs::exists(prefs.file_, ec);
    if (!exists && !ec) return prefs;  // first run

    std::string why;
    std::ifstream in(prefs.file_, std::ios::binary);
    std::ostringstream text;
    if (ec || !in || !(text << in.rdbuf()) || in.bad()) {
        why = "it cannot be read";
    } else {
        why = parse(text.str(), prefs.values_);
    }
    in.close();
    if (why.empty()) return prefs;

    const fs::path aside = move_aside(prefs.file_);
    if (aside.empty()) {
        // Left where it is, the next flush would write over it: keep this run's changes in memory
        // only rather than destroy what may still be recovered by hand.
        log::error("Preferences file " + quoted(prefs.file_) + " is damaged (" + why +
                   ") and could not be moved aside, so it is left untouched and this run's "
                   "preferences will not be saved.");
        prefs.file_.clear();
    } else {
        log::error("Preferences file " + quoted(prefs.file_) + " is damaged (" + why +
                   "); it was kept as " + quoted(aside) +
                   " and the game starts with empty "
                   "preferences.");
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
    if (file_.empty()) {
        dirty_ = false;
        return true;
    }
    Json doc = Json::object();
    for (const auto& [key, value] : values_) {
        std::visit([&](const auto& v) { doc[key] = v; }, value);
    }
    std::string why;
    if (!write_atomically(file_, doc.dump(2) + "\n", why)) {
        // The engine flushes every frame that changed something: report a failing disk once, not
        // sixty times a second, until a write succeeds again.
        if (!failure_reported_) {
            log::error("Could not save preferences to " + quoted(file_) + " (" + why +
                       "); the changes are kept in memory and saving will be retried.");
            failure_reported_ = true;
        }
        return false;
    }
    dirty_ = false;
    failure_reported_ = false;
    return true;
}

}  // namespace eng
