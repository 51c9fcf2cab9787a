/*
 * Wraps the engine's file helpers in optionals: a write returns nothing on success and the error
 * text on failure, while a read returns nothing on failure, without the reason.
 */
#include "services/files.hpp"

#include "engine/files.hpp"

namespace svc {

std::optional<std::string> write_file_atomically(const std::filesystem::path& file,
                                                 const std::string& data) {
    if (auto why = eng::write_file_atomically(file, data, 0600)) return file.string() + ": " + *why;
    return std::nullopt;
}

std::optional<std::string> read_whole_file(const std::filesystem::path& file) {
    auto r = eng::read_text_file(file);
    if (r.status != eng::ReadStatus::Ok) return std::nullopt;
    return std::move(r.text);
}

}  // namespace svc
