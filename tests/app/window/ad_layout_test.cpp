// The window's ads in pixels: each view at its anchored place and network size within the game's
// screen, a full-screen ad over the whole window whose controls alone act, and the pointer
// taken by whatever ad is on top.
#include <gtest/gtest.h>

#include "app/window/ad_layout.hpp"

namespace app::win {
namespace {

const PixelRect kWindow{0, 0, 1280, 720};
const PixelRect kGame{0, 20, 1280, 640};  // below a 20-pixel status row, above two rows

term::AdView view(bool medium, int column, int row, int w, int h, bool full_width = false) {
    term::AdView v;
    v.medium = medium;
    v.column = column;
    v.row = row;
    v.width_dp = w;
    v.height_dp = h;
    v.full_width = full_width;
    return v;
}

TEST(AdLayoutTest, EachViewSitsAtItsAnchoredPlaceInItsNetworksSize) {
    struct Case {
        term::AdView v;
        float px_per_dp;
        PixelRect expected;
    } cases[] = {
        {view(false, 1, 0, 320, 50), 1, {480, 20, 320, 50}},        // top centre banner
        {view(false, 0, 2, 300, 50), 1, {0, 610, 300, 50}},         // bottom left, width set
        {view(false, 1, 2, 320, 50, true), 1, {0, 610, 1280, 50}},  // adaptive: a full strip
        {view(true, 2, 1, 300, 250), 1, {980, 215, 300, 250}},      // medium rectangle
        {view(true, 0, 0, 300, 250), 2, {0, 20, 600, 500}},         // two pixels a point
        {view(false, 2, 0, 728, 90), 2, {0, 20, 1280, 180}},        // cut to the screen
        {view(true, 1, 1, 300, 250), 3, {190, 20, 900, 640}},       // taller than the screen
    };
    for (const auto& c : cases) {
        const AdScreen s =
            layout_ads({c.v}, std::nullopt, kWindow, kGame, c.px_per_dp, 10, 20, true);
        ASSERT_EQ(s.views.size(), 1u);
        EXPECT_EQ(s.views[0].rect, c.expected)
            << c.v.column << "," << c.v.row << " " << c.v.width_dp << "x" << c.v.height_dp;
        EXPECT_FALSE(s.full);
    }
    // No room for the game's screen (a window all status and key rows): no views.
    EXPECT_TRUE(layout_ads({view(false, 1, 0, 320, 50)}, std::nullopt, kWindow, {0, 20, 1280, 0}, 1,
                           10, 20, true)
                    .views.empty());
}

TEST(AdLayoutTest, PointsToPixels) {
    EXPECT_EQ(pixels_per_dp(1280, 1280), 1);
    EXPECT_EQ(pixels_per_dp(1280, 2560), 2);
    EXPECT_EQ(pixels_per_dp(1280, 640), 1) << "never below a pixel a point";
    EXPECT_EQ(pixels_per_dp(0, 1280), 1) << "a window not yet sized";
}

TEST(AdLayoutTest, AFullScreenAdCoversTheWindowAndOnlyItsControlsAct) {
    const term::ShownAd rewarded{"Rewarded video", "SimulatedNetwork", true};
    const AdScreen s =
        layout_ads({view(false, 1, 0, 320, 50)}, rewarded, kWindow, kGame, 1, 10, 20, true);
    ASSERT_TRUE(s.full);
    EXPECT_EQ(s.full->rect, kWindow);
    ASSERT_EQ(s.full->controls.size(), 3u);
    for (std::size_t i = 0; i < s.full->controls.size(); ++i) {
        const AdControl& c = s.full->controls[i];
        // Inside the window, apart from each other, and a press on it is its action.
        EXPECT_TRUE(c.rect.x >= 0 && c.rect.y >= 0 && c.rect.right() <= 1280 &&
                    c.rect.bottom() <= 720)
            << c.label;
        for (std::size_t j = i + 1; j < s.full->controls.size(); ++j) {
            const PixelRect& o = s.full->controls[j].rect;
            EXPECT_TRUE(c.rect.right() <= o.x || o.right() <= c.rect.x || c.rect.bottom() <= o.y ||
                        o.bottom() <= c.rect.y)
                << c.label << " / " << s.full->controls[j].label;
        }
        const auto hit = s.hit(c.rect.x + c.rect.w / 2, c.rect.y + c.rect.h / 2);
        EXPECT_TRUE(hit.taken);
        ASSERT_TRUE(hit.action);
        EXPECT_EQ(*hit.action, c.action);
    }
    // The close control in the top right corner, as a phone's ad has it.
    EXPECT_EQ(s.full->controls[0].action, AdAction::Close);
    EXPECT_GT(s.full->controls[0].rect.x, 640);
    EXPECT_LT(s.full->controls[0].rect.y, 100);
    // Anywhere else the ad takes the press and nothing acts, the banner under it included.
    for (auto [x, y] : {std::pair{5, 700}, {640, 40}, {100, 300}}) {
        const auto hit = s.hit(x, y);
        EXPECT_TRUE(hit.taken);
        EXPECT_FALSE(hit.action);
    }
    // While a script is watched the ad shows no controls, and still covers everything.
    const AdScreen watched =
        layout_ads({}, rewarded, kWindow, kGame, 1, 10, 20, /*controls=*/false);
    ASSERT_TRUE(watched.full);
    EXPECT_TRUE(watched.full->controls.empty());
    EXPECT_TRUE(watched.hit(1270, 30).taken);
}

TEST(AdLayoutTest, AViewTakesThePointerOnlyWhereItIs) {
    const AdScreen s = layout_ads({view(false, 1, 0, 320, 50), view(true, 0, 2, 300, 250)},
                                  std::nullopt, kWindow, kGame, 1, 10, 20, true);
    struct Case {
        int x, y;
        bool taken;
    } cases[] = {
        {480, 20, true},    // the banner's corner
        {799, 69, true},    // its last pixel
        {800, 40, false},   // beside it
        {640, 70, false},   // under it
        {0, 659, true},     // the medium rectangle's bottom left
        {300, 600, false},  // beside it
        {640, 10, false},   // the status row
    };
    for (const auto& c : cases) {
        const auto hit = s.hit(c.x, c.y);
        EXPECT_EQ(hit.taken, c.taken) << c.x << "," << c.y;
        EXPECT_FALSE(hit.action);
    }
}

}  // namespace
}  // namespace app::win
