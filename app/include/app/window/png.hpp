#pragma once
// PNG files of 8-bit RGB pictures, in the standard library alone: a screenshot needs no
// compression worth a dependency, so the image data goes in stored (uncompressed) deflate blocks,
// which every PNG reader takes. The reader takes back only what the writer writes, for the tests.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app::win {

struct RgbImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // rows top to bottom, 3 bytes a pixel
    struct Pixel {
        int r, g, b;
    };
    Pixel at(int x, int y) const {
        const auto i = static_cast<std::size_t>((y * width + x) * 3);
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

std::vector<std::uint8_t> encode_png(const RgbImage& image);
// Written under a temporary name beside `file` and renamed over it, so a reader never sees half a
// picture. Returns why it failed, or an empty text.
std::string write_png(const std::filesystem::path& file, const RgbImage& image);
// A PNG as encode_png writes it (8-bit RGB, stored blocks, no interlace); none for anything else.
std::optional<RgbImage> decode_png(const std::vector<std::uint8_t>& bytes);
std::optional<RgbImage> read_png(const std::filesystem::path& file);

}  // namespace app::win
