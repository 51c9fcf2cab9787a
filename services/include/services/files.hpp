#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace svc {

// Writes `data` to a temporary file beside `file`, flushes it to disk and renames it over `file`,
// so a reader sees the old content or the new one, never a part. Returns an error text on failure.
std::optional<std::string> write_file_atomically(const std::filesystem::path& file,
                                                 const std::string& data);

// The whole file, or nothing when it cannot be read.
std::optional<std::string> read_whole_file(const std::filesystem::path& file);

}  // namespace svc
