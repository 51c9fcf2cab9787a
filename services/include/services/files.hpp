#pragma once
// The services' files go through the engine's one reader and writer (engine/files.hpp); these are
// the shapes the services started with.
#include <filesystem>
#include <optional>
#include <string>

namespace svc {

// Writes `data` atomically beside `file` (engine's write_file_atomically), readable by its owner
// only. Returns an error text naming the file on failure.
std::optional<std::string> write_file_atomically(const std::filesystem::path& file,
                                                 const std::string& data);

// The whole regular file, or nothing when it cannot be read (see eng::read_text_file for why).
std::optional<std::string> read_whole_file(const std::filesystem::path& file);

}  // namespace svc
