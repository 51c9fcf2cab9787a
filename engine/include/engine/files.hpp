#pragma once
// The files the game reads and writes: the preferences, the settings and script handed in, the
// services' caches and logs. Every one of them is read through here, so that a folder, a device
// such as /dev/zero, a huge file or a deeply nested JSON document gives a reason instead of a hang
// or a crash, and every replaced file is written atomically under a name no other copy uses.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace eng {

// The largest file read whole: far above anything the game keeps or is handed.
inline constexpr std::uintmax_t kMaxFileBytes = 64ull << 20;
// Nesting deeper than this is refused before parsing; nothing the game reads needs more than a few
// levels, and each level costs stack in the code that walks a document.
inline constexpr int kMaxJsonDepth = 64;

enum class ReadStatus {
    Ok,
    Missing,     // there is no such file
    Unreadable,  // it exists but cannot be read: a folder, a device, no permission
    Damaged,  // it was read, but its content is not what was asked for (too big, empty, bad JSON)
};

struct FileText {
    ReadStatus status = ReadStatus::Ok;
    std::string text;
    std::string why;  // when not Ok, a reason to follow the file's name: "is a folder", ...
};

// Reads a regular file whole, refusing anything else and anything above kMaxFileBytes.
FileText read_text_file(const std::filesystem::path& file);

struct JsonFile {
    ReadStatus status = ReadStatus::Ok;
    nlohmann::json value;
    std::string why;
};

// Reads and parses a JSON file. Damaged when it is empty, not valid JSON or nested deeper than
// kMaxJsonDepth; `why` then says which, with the line and column of a syntax error.
JsonFile read_json_file(const std::filesystem::path& file);

// Parses `text` under the same depth limit. On failure returns nothing and sets `why`.
std::optional<nlohmann::json> parse_json(std::string_view text, std::string& why);

// "a number", "a text", "an object", ...: what a message says of a wrong value instead of printing
// it, since the value may be huge or hold anything.
std::string json_type_name(const nlohmann::json& value);

// Writes `data` to a temporary file beside `file` (a unique name, so two writers never share one),
// syncs it, renames it over `file` and syncs the folder: a reader sees the old file or the new one,
// whole. Returns the reason on failure, having removed the temporary file.
std::optional<std::string> write_file_atomically(const std::filesystem::path& file,
                                                 std::string_view data, mode_t mode = 0644);

// Removes the temporary files ("NAME.tmp-XXXXXX") that killed writers left in `folder`. Only the
// holder of the folder's lock calls it, as nobody else writes there.
void remove_leftover_temporaries(const std::filesystem::path& folder);

// Renames a damaged `file` to the first free "<name>.damaged-N", so an earlier damaged copy is
// never overwritten. Returns the new path, or nothing when the rename failed.
std::optional<std::filesystem::path> move_aside(const std::filesystem::path& file);

// An exclusive lock on a folder, held while the object lives (and let go by the system when the
// process dies, however it dies). Two copies of the game on one data folder would write over each
// other's progress.
class FolderLock {
  public:
    // Takes the lock on `folder` (the file ".lock" in it). When another process holds it, returns
    // nothing with `held_elsewhere` set and `why` naming that process; on any other failure,
    // nothing with `why` the system's reason.
    static std::optional<FolderLock> take(const std::filesystem::path& folder, std::string& why,
                                          bool& held_elsewhere);

    FolderLock(FolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

  private:
    explicit FolderLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace eng
