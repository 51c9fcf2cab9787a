// What the mouse meets in the window, checked against positions the test works out for itself: the
// consent panel's button from the layout rules (the font's cell, the window's size, the panel's
// place), a banner at its anchored edge, and a full-screen ad's controls, each clicked through
// SDL's event queue.
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ui.hpp"
#include "services/mediation.hpp"
#include "window_fixture.hpp"

#ifndef CHEETAH_FONT
#define CHEETAH_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
#endif

namespace {

using namespace cheetah_window_test;

constexpr int kW = 800, kH = 480;  // the fixture's window

// The window's character cell: DejaVu Sans Mono at the largest size up to 16 points at which the
// terminal's smallest screen, 80x24 cells, fits the window.
struct CellSize {
    int w = 0, h = 0;
};
CellSize cell_for(int window_w, int window_h) {
    EXPECT_EQ(TTF_Init(), 0);
    CellSize c;
    for (int points = 16; points >= 6; --points) {
        TTF_Font* f = TTF_OpenFont(CHEETAH_FONT, points);
        if (!f) break;
        int advance = 0;
        TTF_GlyphMetrics(f, 'M', nullptr, nullptr, nullptr, nullptr, &advance);
        c = {advance, TTF_FontLineSkip(f)};
        TTF_CloseFont(f);
        if (c.w * 80 <= window_w && c.h * 24 <= window_h) break;
    }
    TTF_Quit();
    return c;
}

// Greedy wrapping at blanks, as a panel's text is wrapped to the box.
std::vector<std::string> wrapped(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::istringstream words(text);
    std::string word, line;
    while (words >> word) {
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

bool amber(RgbImage::Pixel p) {
    return p.r > 200 && p.g > 150 && p.g < 230 && p.b < 90;
}

TEST(WindowPointerTest, TheConsentButtonIsWhereTheLayoutRulesPutItAndAClickThereAccepts) {
    const fs::path dir = fresh_dir("layout");
    Played p(dir);
    p.engine->prefs().set_int("ConsentAd", 0);
    app::start_game(*p.engine);
    p.frames(3);

    const CellSize cell = cell_for(kW, kH);
    ASSERT_GT(cell.w, 0);
    const int columns = kW / cell.w;
    // The start scene shows no world, so the panels fill columns from the left below the status
    // row: the consent panel, the only one, is framed from (0, 1), its lines from (2, 2), wrapped
    // to at most 36 columns. Its lines: the title, the message, the privacy button, then OK.
    auto* message = p.engine->find_path("Canvas/Consent/Message");
    ASSERT_NE(message, nullptr);
    const auto* text = message->get_component<eng::Text>();
    ASSERT_NE(text, nullptr);
    const int inner = std::min(36, columns - 4);
    const int ok_row =
        2 + 1 + static_cast<int>(wrapped(text->text, static_cast<std::size_t>(inner)).size()) + 1;
    // "[k] OK": the middle of its six columns.
    const int x = (2 + 3) * cell.w + cell.w / 2, y = ok_row * cell.h + cell.h / 2;

    const RgbImage before = p.shot(dir / "before.png");
    // Letters there, on the panel's backdrop.
    EXPECT_LT(
        share(before, 2 * cell.w, ok_row * cell.h, 8 * cell.w, (ok_row + 1) * cell.h, backdrop),
        0.97);
    p.click_pixel(x, y);
    p.frames(30);
    EXPECT_EQ(p.engine->prefs().get_int("ConsentAd", 0), 1);
    EXPECT_TRUE(p.engine->find_path("Canvas/Splash")->active_in_hierarchy());
}

// Banner 1 switched on by the remote configuration, the ads started by the start scene, then
// `scene` played long enough for the banner to load and show.
const nlohmann::json kBannerOn = {
    {"remote_config", {{"values", {{"adInitialization", true}, {"bannerad", true}}}}}};
void with_banner(Played& p, const char* scene) {
    p.engine->prefs().set_int("ConsentAd", 1);
    app::start_game(*p.engine);
    p.frames(1);
    p.engine->load_scene(scene);
    p.frames(150);
}

TEST(WindowPointerTest, TheMenuBannerIsAStripAtTheTopCentreOfTheGamesScreen) {
    const fs::path dir = fresh_dir("banner");
    Played p(dir, &kBannerOn);
    with_banner(p, "mainmenu_cheetah");
    const CellSize cell = cell_for(kW, kH);
    // Banner 1 at the top centre of the game's screen (below the status row), 300 x 50: the width
    // the ads manager sets, a point a pixel.
    const int x0 = (kW - 300) / 2, y0 = cell.h;
    const RgbImage img = p.shot(dir / "banner.png");
    EXPECT_GT(share(img, x0 + 4, y0 + 4, x0 + 296, y0 + 46, amber), 0.6);
    EXPECT_LT(share(img, x0 + 4, y0 + 56, x0 + 296, y0 + 90, amber), 0.01);
    EXPECT_LT(share(img, 0, kH - 80, kW, kH, amber), 0.01) << "nothing at the bottom edge";
}

TEST(WindowPointerTest, TheOpenWorldsPanelsKeepClearOfTheBanner) {
    const fs::path dir = fresh_dir("clear");
    Played p(dir, &kBannerOn);
    with_banner(p, "Gameplay_cheetahopenworld");
    const auto& views = p.window->ads_shown().views;
    ASSERT_EQ(views.size(), 1u);
    const app::win::PixelRect banner = views[0].rect;
    // The Hunt panel, laid out from the right edge, would stand under the top centre banner: it
    // moves below it, and no box of the screen is drawn under it.
    const int cw = p.window->cell_width(), ch = p.window->cell_height();
    ASSERT_FALSE(p.window->ui().boxes_shown().empty());
    for (const auto& r : p.window->ui().boxes_shown()) {
        const app::win::PixelRect px{r.x * cw, r.y * ch, r.w * cw, r.h * ch};
        EXPECT_TRUE(px.right() <= banner.x || banner.right() <= px.x || px.bottom() <= banner.y ||
                    banner.bottom() <= px.y)
            << r.x << "," << r.y << " " << r.w << "x" << r.h;
    }
}

struct AdCase {
    app::AdAction action;
    int rewards;  // what the player earns
};

class WindowAdControlTest : public ::testing::TestWithParam<AdCase> {};

TEST_P(WindowAdControlTest, AFullScreenAdsControlActsAsItsKeyAndTheRestOfTheAdTakesNothing) {
    const fs::path dir = fresh_dir("adcontrol");
    Played p(dir);
    auto* sdk = p.engine->module<svc::MediationSdk>();
    ASSERT_NE(sdk, nullptr);
    int rewards = 0;
    sdk->rewarded_events.received_reward.subscribe(
        [&rewards](std::string, svc::AdReward, svc::AdInfo) { ++rewards; });
    sdk->set_sdk_key("k");
    sdk->initialize();
    sdk->load_rewarded_ad("r");
    p.frames(60);
    sdk->show_rewarded_ad("r");
    p.frames(2);
    ASSERT_TRUE(sdk->shown_ad());

    const auto& shown = p.window->ads_shown();
    ASSERT_TRUE(shown.full);
    // A copy: every frame lays the ads out afresh.
    std::optional<app::win::AdControl> control;
    for (const auto& c : shown.full->controls)
        if (c.action == GetParam().action) control = c;
    ASSERT_TRUE(control);
    const RgbImage img = p.shot(dir / "ad.png");
    // The ad covers the window, the world and the panels included; its controls sit on it.
    EXPECT_EQ(img.at(2, 2).r, img.at(kW - 3, kH - 3).r);
    const auto mid = img.at(control->rect.x + 4, control->rect.y + control->rect.h / 2);
    EXPECT_NE(mid.g, img.at(2, 2).g) << "the control is drawn where it takes the click";

    // A press on the ad beside its controls is the ad's: it stays.
    p.click_pixel(2, kH / 2);
    p.frames(2);
    EXPECT_TRUE(sdk->shown_ad());
    p.click_pixel(control->rect.x + control->rect.w / 2, control->rect.y + control->rect.h / 2);
    p.frames(3);
    EXPECT_FALSE(sdk->shown_ad());
    EXPECT_EQ(rewards, GetParam().rewards);
}

INSTANTIATE_TEST_SUITE_P(Actions, WindowAdControlTest,
                         ::testing::Values(AdCase{app::AdAction::Close, 0},
                                           AdCase{app::AdAction::Complete, 1},
                                           AdCase{app::AdAction::Fail, 0}));

}  // namespace
