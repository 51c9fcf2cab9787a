#pragma once
// PNG files of 8-bit RGB pictures, the image data deflated by zlib (a 1280x720 screenshot of flat
// panels and shaded ground is a few hundred kilobytes rather than 2.7 MB, which matters for the
// pictures the README shows). The reader takes back only what the writer writes, for the tests.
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
// A PNG as encode_png writes it (8-bit RGB, unfiltered rows, no interlace); none for anything else.
std::optional<RgbImage> decode_png(const std::vector<std::uint8_t>& bytes);
std::optional<RgbImage> read_png(const std::filesystem::path& file);

}  // namespace app::win
