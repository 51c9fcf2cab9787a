/*
 * Reads whole text and JSON files, replaces files in one step, moves files aside and locks a
 * folder against other processes. A read goes from a check of the name through a size-capped loop
 * into the JSON parser, and the first failure travels up as a status with its reason. Failures are
 * returned as values: a status, an empty optional, or, from the writer, a filled optional that
 * holds the reason. The writer and the clean-up of leftovers share one naming pattern for
 * temporaries, so the two must change together.
 */
#include "engine/files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace eng {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTemporaryMark = ".tmp-";

// Takes the error code as an argument, so a caller can save errno before a close overwrites it.
std::string system_reason(int err) {
    return std::strerror(err);
}

// One write may take fewer bytes than asked, so the loop advances by what was accepted until
// nothing is left. On false, errno is still that of the failed write, and the caller reads it for
// its message.
bool write_all(int fd, std::string_view data) {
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

// Why `st` is not a file to read whole, or empty when it is one.
std::string not_a_regular_file(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return "is a folder";
    if (!S_ISREG(st.st_mode)) return "is not a regular file";
    return {};
}

// The deepest nesting of arrays and objects in `text`, counting only brackets outside strings;
// stops counting once past `limit`. Exact for valid JSON, and harmless for the rest, which the
// parser refuses anyway.
int nesting_depth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
            // One past the limit is enough for the caller's test: with a limit of 2, three opening
            // brackets return 3 at once.
            if (deepest > limit) return deepest;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

}  // namespace

// Missing is given only when the first stat finds no such name. A file that vanishes between that
// stat and the open is reported as Unreadable.
FileText read_text_file(const fs::path& file) {
    FileText r;
    auto fail = [&r](ReadStatus status, std::string why) {
        r.status = status;
        r.why = std::move(why);
        // Drops what was read so far, so a failure does not carry half a file.
        r.text.clear();
        return r;
    };
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        const int err = errno;
        return fail(err == ENOENT ? ReadStatus::Missing : ReadStatus::Unreadable,
                    system_reason(err));
    }
    if (auto why = not_a_regular_file(st); !why.empty()) return fail(ReadStatus::Unreadable, why);
    // Not blocking: should the name be swapped for a pipe after the check, the open must not hang.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(ReadStatus::Unreadable, system_reason(errno));
    // The descriptor is checked again because the name may lead to something else by now. This
    // also refreshes the size used below.
    if (::fstat(fd, &st) != 0 || !not_a_regular_file(st).empty()) {
        ::close(fd);
        return fail(ReadStatus::Unreadable, "is not a regular file");
    }
    const std::string too_big = "is larger than " + std::to_string(kMaxFileBytes >> 20) + " MB";
    if (static_cast<std::uintmax_t>(st.st_size) > kMaxFileBytes) {
        ::close(fd);
        return fail(ReadStatus::Damaged, too_big);
    }
    // The size is a hint that saves reallocations; the loop reads to the end of the file whatever
    // it says.
    r.text.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved before the close, which may set errno itself.
            const int err = errno;
            ::close(fd);
            return fail(ReadStatus::Unreadable, system_reason(err));
        }
        if (n == 0) break;
        // The file may grow while it is read.
        if (r.text.size() + static_cast<std::size_t>(n) > kMaxFileBytes) {
            ::close(fd);
            return fail(ReadStatus::Damaged, too_big);
        }
        r.text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return r;
}

// On failure `why` gets the reason; on success it is left untouched. Blank and too deeply nested
// texts are turned away before the parser builds a value.
std::optional<nlohmann::json> parse_json(std::string_view text, std::string& why) {
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        why = "is empty";
        return std::nullopt;
    }
    if (nesting_depth(text, kMaxJsonDepth) > kMaxJsonDepth) {
        why = "nests arrays and objects deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return std::nullopt;
    }
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        // The library's message names the line and column; drop its internal prefix.
        std::string what = e.what();
        // The prefix spells it "parse_error" with an underscore, so this search lands on the
        // readable part behind it. A message without that phrase is kept whole.
        if (auto p = what.find("parse error"); p != std::string::npos) what = what.substr(p);
        why = "not valid JSON: " + what;
        return std::nullopt;
    }
}

// A failed read passes on its own status and reason. Text that was read but does not parse becomes
// Damaged, with the reason written by parse_json straight into the result.
JsonFile read_json_file(const fs::path& file) {
    JsonFile r;
    FileText t = read_text_file(file);
    if (t.status != ReadStatus::Ok) {
        r.status = t.status;
        r.why = std::move(t.why);
        return r;
    }
    if (auto v = parse_json(t.text, r.why)) {
        r.value = std::move(*v);
    } else {
        r.status = ReadStatus::Damaged;
    }
    return r;
}

std::string json_type_name(const nlohmann::json& value) {
    using T = nlohmann::json::value_t;
    switch (value.type()) {
        case T::null:
            return "null";
        case T::boolean:
            return "a boolean";
        // The parser stores 5 as unsigned and -5 as signed, so both types need the same wording.
        case T::number_integer:
        case T::number_unsigned:
            return "a whole number";
        case T::number_float:
            return "a number with a fraction";
        case T::string:
            return "a text";
        case T::array:
            return "an array";
        case T::object:
            return "an object";
        case T::binary:
            return "binary data";
        case T::discarded:
            break;
    }
    return "nothing";
}

// Returns nothing on success and the reason on failure. The content is synced before the rename,
// so a crash cannot leave the final name on data that never reached the disk. A failure to sync
// the folder is reported although the file has already been replaced.
std::optional<std::string> write_file_atomically(const fs::path& file, std::string_view data,
                                                 mode_t mode) {
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Placed beside the target because rename cannot cross file systems. mkostemp overwrites the
    // six X's in this string, which then holds the real name for the rename and the unlink.
    std::string tmp = file.string() + std::string(kTemporaryMark) + "XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return "cannot create a temporary file beside it: " + system_reason(errno);
    std::string why;
    // mkostemp creates the file for its owner alone, so the requested mode is set here, and fchmod
    // is not narrowed by the umask.
    if (::fchmod(fd, mode) != 0)
        why = "cannot set the temporary file's permissions: " + system_reason(errno);
    if (why.empty() && !write_all(fd, data))
        why = "cannot write the temporary file: " + system_reason(errno);
    if (why.empty() && ::fsync(fd) != 0)
        why = "cannot sync the temporary file: " + system_reason(errno);
    // Closed whatever happened above, so a failing disk does not leak a handle a frame.
    if (::close(fd) != 0 && why.empty())
        why = "cannot close the temporary file: " + system_reason(errno);
    if (why.empty() && ::rename(tmp.c_str(), file.c_str()) != 0)
        why = "cannot replace the file: " + system_reason(errno);
    if (!why.empty()) {
        ::unlink(tmp.c_str());
        return why;
    }
    // The rename is only durable once the folder is.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return "cannot sync the folder: " + system_reason(errno);
    const bool synced = ::fsync(dir) == 0;
    const int err = errno;
    ::close(dir);
    if (!synced) return "cannot sync the folder: " + system_reason(err);
    return std::nullopt;
}

// Looks at this folder alone, not at folders below it. A temporary that is still being written
// matches as well, so no write may be under way here.
void remove_leftover_temporaries(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The 6 stands for mkostemp's random characters. "save.json.tmp-a1B2c3" has 20 characters,
        // so the mark is expected at 20 - 5 - 6 = 9, right after "save.json".
        const std::size_t mark = name.size() >= kTemporaryMark.size() + 6
                                     ? name.size() - kTemporaryMark.size() - 6
                                     : std::string::npos;
        if (mark != std::string::npos && mark > 0 &&
            name.compare(mark, kTemporaryMark.size(), kTemporaryMark) == 0 &&
            it->is_regular_file(ec)) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

// Tries .damaged-1, .damaged-2 and so on up to 9999 and returns the first free name after
// renaming. Returns nothing when the rename fails or no number is free.
std::optional<fs::path> move_aside(const fs::path& file) {
    for (int n = 1; n < 10000; ++n) {
        fs::path aside = file;
        aside += ".damaged-" + std::to_string(n);
        std::error_code ec;
        // A name that cannot be checked counts as taken, since rename would replace a file already
        // there.
        if (fs::exists(aside, ec) || ec) continue;
        fs::rename(file, aside, ec);
        if (ec) return std::nullopt;
        return aside;
    }
    return std::nullopt;
}

// The lock belongs to the open descriptor, so it lasts as long as the returned object and ends
// with the process. A .lock file left on disk therefore does not mean that the folder is held.
std::optional<FolderLock> FolderLock::take(const fs::path& folder, std::string& why,
                                           bool& held_elsewhere) {
    held_elsewhere = false;
    const fs::path file = folder / ".lock";
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = "cannot open " + file.string() + ": " + system_reason(errno);
        return std::nullopt;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EWOULDBLOCK) {
            held_elsewhere = true;
            char buf[32] = {};
            const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
            // The holder may not have written its number yet; an empty or unreadable file gives 0
            // and the vaguer wording.
            const long pid = n > 0 ? std::strtol(buf, nullptr, 10) : 0;
            why = pid > 0 ? "process " + std::to_string(pid) : "another process";
        } else {
            why = "cannot lock " + file.string() + ": " + system_reason(err);
        }
        ::close(fd);
        return std::nullopt;
    }
    // Who holds it, for the message the next copy shows; the lock itself is what counts.
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Emptied first, so that writing 42 over 123456 leaves no old digits behind. A failed write is
    // ignored, as the number serves only the message.
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
    return FolderLock(fd);
}

// Lets go of its own lock before taking over the other's descriptor. The source is set to -1 so
// that one object alone closes it.
FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace eng
