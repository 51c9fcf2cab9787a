// The window front end under a real X server (Xvfb, from the test command): the executable plays a
// script in a window and its screenshots show the world the right way up, and a mouse click sent
// through the window's event queue reaches the consent panel's button as the runner's click does.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/app.hpp"
#include "app/window/png.hpp"
#include "app/window/window_frontend.hpp"
#include "window_fixture.hpp"

namespace {

using namespace cheetah_window_test;

TEST(WindowTest, TheExecutablesScreenshotShowsSkyAboveGroundAndThePlayerInTheMiddle) {
    const fs::path dir = fresh_dir("script");
    const std::string cmd = "cd '" + dir.string() + "' && '" CHEETAH_EXE "' --window --seed 1 " +
                            "--window-size 640x400 --data-dir data --script '" +
                            CHEETAH_TEST_DIR "/window/scripts/open_world.script' 2>err.txt";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const auto img = app::win::read_png(dir / "open_world.png");
    ASSERT_TRUE(img);
    ASSERT_EQ(img->width, 640);
    ASSERT_EQ(img->height, 400);
    // Below the status row and left of the panels: sky. The lower third: ground, no sky.
    EXPECT_GT(share(*img, 20, 40, 300, 90, sky), 0.9);
    EXPECT_LT(share(*img, 20, 300, 620, 360, sky), 0.01);
    // The cheetah's tawny coat stands in the middle of the following camera's view.
    auto tawny = [](RgbImage::Pixel p) { return p.r > 110 && p.r > p.g + 25 && p.g > p.b + 25; };
    EXPECT_GT(share(*img, 290, 190, 350, 270, tawny), 0.1);
    EXPECT_LT(share(*img, 20, 300, 200, 360, tawny), 0.01);
}

TEST(WindowTest, AScreenshotWithoutAWindowFailsItsLine) {
    const fs::path dir = fresh_dir("headless");
    const std::string cmd = "cd '" + dir.string() + "' && '" CHEETAH_EXE "' --headless " +
                            "--data-dir data --script '" CHEETAH_TEST_DIR
                            "/window/scripts/open_world.script' 2>err.txt";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_FALSE(fs::exists(dir / "open_world.png"));
}

TEST(WindowTest, AWindowWithoutADisplayIsOneMessageAndExit2) {
    const fs::path dir = fresh_dir("nodisplay");
    const std::string cmd = "cd '" + dir.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY '" +
                            CHEETAH_EXE "' --window --max-seconds 5 --data-dir data 2>err.txt";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    std::ifstream f(dir / "err.txt");
    const std::string err((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(err.rfind("cheetah: cannot open a window: ", 0), 0u) << err;
    EXPECT_FALSE(fs::exists(dir / "data" / "prefs.json")) << "the game did not start";
}

TEST(WindowTest, AMouseClickOnTheConsentButtonAcceptsAndTheMissesDoNothing) {
    const fs::path dir = fresh_dir("click");
    Played p(dir);
    p.engine->prefs().set_int("ConsentAd", 0);
    app::start_game(*p.engine);
    p.frames(3);
    const auto& spots = p.window->ui().spots();
    const app::term::TerminalUi::Spot* ok = nullptr;
    for (const auto& s : spots)
        if (s.button && s.button->game_object().name() == "OkButton") ok = &s;
    ASSERT_NE(ok, nullptr);
    const int cw = p.window->cell_width(), ch = p.window->cell_height();
    const int bx = (ok->cells.x + ok->cells.w / 2) * cw, by = ok->cells.y * ch + ch / 2;
    const RgbImage before = p.shot(dir / "before.png");
    // The button's line is where the layout put it: text on the panel, not empty backdrop.
    EXPECT_LT(share(before, ok->cells.x * cw, ok->cells.y * ch, ok->cells.right() * cw,
                    ok->cells.bottom() * ch, backdrop),
              0.97);

    // A click beside the panel and one on its frame take nothing.
    p.click_pixel(790, 470);
    p.click_pixel(ok->cells.x * cw - cw, by);
    p.frames(2);
    EXPECT_EQ(p.engine->prefs().get_int("ConsentAd", 0), 0);

    p.click_pixel(bx, by);
    p.frames(30);
    EXPECT_EQ(p.engine->prefs().get_int("ConsentAd", 0), 1);
    const RgbImage after = p.shot(dir / "after.png");
    // The panel is gone from where it was.
    int changed = 0;
    for (int y = ok->cells.y * ch; y < ok->cells.bottom() * ch; ++y)
        for (int x = ok->cells.x * cw; x < ok->cells.right() * cw; ++x) {
            const auto a = before.at(x, y), b = after.at(x, y);
            changed += (a.r != b.r || a.g != b.g || a.b != b.b) ? 1 : 0;
        }
    EXPECT_GT(changed, 50);
}

}  // namespace
