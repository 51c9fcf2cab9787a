// Screenshots as PNG: what the writer makes reads back pixel for pixel (a picture as small as a
// pixel and one of 180,000 bytes), and a damaged or foreign file is refused rather than misread.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/window/png.hpp"
#include "support/temp_dir.hpp"

namespace app::win {
namespace {

RgbImage pattern(int w, int h) {
    RgbImage img{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h * 3))};
    for (std::size_t i = 0; i < img.rgb.size(); ++i) img.rgb[i] = static_cast<std::uint8_t>(i * 7);
    return img;
}

TEST(PngTest, WhatIsWrittenReadsBackAcrossBlocks) {
    for (auto [w, h] : {std::pair{1, 1}, {3, 2}, {300, 200}}) {
        const RgbImage img = pattern(w, h);
        const auto bytes = encode_png(img);
        const auto back = decode_png(bytes);
        ASSERT_TRUE(back) << w << "x" << h;
        EXPECT_EQ(back->width, w);
        EXPECT_EQ(back->height, h);
        EXPECT_EQ(back->rgb, img.rgb);
    }
    const auto px = pattern(3, 2).at(2, 1);  // byte 15 on: 105, 112, 119
    EXPECT_EQ(px.r, 105);
    EXPECT_EQ(px.b, 119);
}

TEST(PngTest, DamagedFilesAreRefused) {
    const auto good = encode_png(pattern(40, 30));
    auto flipped = good;
    flipped[good.size() / 2] ^= 0x10;  // a bit inside the image data: its checksum fails
    auto cut = good;
    cut.resize(good.size() - 40);
    auto huge = good;
    for (int i = 16; i < 24; ++i) huge[static_cast<std::size_t>(i)] = 0x7f;  // a huge size
    for (const auto& bad : {flipped, cut, huge, std::vector<std::uint8_t>{}})
        EXPECT_FALSE(decode_png(bad));
    EXPECT_FALSE(read_png("/nonexistent/x.png"));
}

TEST(PngTest, AFileThatCannotBeWrittenSaysWhy) {
    const std::string why = write_png("/nonexistent/dir/x.png", pattern(2, 2));
    EXPECT_NE(why.find("/nonexistent/dir/x.png"), std::string::npos) << why;

    // A folder where the file should go: the system's reason, and no temporary file left.
    test_support::TempDir temp;
    const auto dir = temp.path();
    std::filesystem::create_directories(dir / "shot.png");
    const std::string folder = write_png(dir / "shot.png", pattern(2, 2));
    EXPECT_NE(folder.find("shot.png"), std::string::npos) << folder;
    EXPECT_EQ(folder.find("Success"), std::string::npos) << folder;
    EXPECT_FALSE(std::filesystem::exists(dir / "shot.png.tmp"));
}

}  // namespace
}  // namespace app::win
