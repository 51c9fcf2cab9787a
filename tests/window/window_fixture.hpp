#pragma once
// What the window tests share: fresh folders, pixel tests over a screenshot, and the game played in
// this process through a real window (under the test command's Xvfb) on the fixed clock.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/app.hpp"
#include "app/hooks.hpp"
#include "app/window/png.hpp"
#include "app/window/window_frontend.hpp"

namespace cheetah_window_test {

namespace fs = std::filesystem;
using app::win::RgbImage;

inline fs::path fresh_dir(const std::string& name) {
    const fs::path d =
        fs::temp_directory_path() / ("cheetah-window-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

inline bool sky(RgbImage::Pixel p) {
    return p.b > 150 && p.b > p.r + 40 && p.b > p.g;
}
inline bool backdrop(RgbImage::Pixel p) {
    return p.r < 40 && p.g < 40 && p.b < 50;
}
// The share of pixels in a rectangle that pass `test`.
template <class F>
double share(const RgbImage& img, int x0, int y0, int x1, int y1, F test) {
    int n = 0, hit = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) hit += test(img.at(x, y)) ? 1 : 0;
    return n ? double(hit) / n : 0;
}

// The game in this process, played through the window as a player would.
struct Played {
    explicit Played(const fs::path& dir, const nlohmann::json* settings = nullptr) {
        app::register_modules();  // the ad services, physics and navigation, as the game has them
        app::Options o;
        o.headless = true;  // the fixed clock: the frames are the test's, not the wall's
        app::RunContext ctx{dir, false, 1};
        engine = app::build_engine(o, ctx, settings, "settings");
        window = std::make_unique<app::win::WindowFrontend>(
            app::FrontendChoice{app::FrontendMode::Play, app::Screen::Window, 800, 480});
        window->open(*engine);
    }
    ~Played() { window->close(*engine); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(window->poll_input(*engine));
            engine->step();
            window->draw(*engine);
        }
    }
    RgbImage shot(const fs::path& file) {
        EXPECT_EQ(window->screenshot(*engine, file), "");
        auto img = app::win::read_png(file);
        EXPECT_TRUE(img);
        return img ? *img : RgbImage{};
    }
    void click_pixel(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = SDL_PRESSED;
        e.button.x = x;
        e.button.y = y;
        e.button.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        e.type = SDL_MOUSEBUTTONUP;
        e.button.state = SDL_RELEASED;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<app::win::WindowFrontend> window;
};

}  // namespace cheetah_window_test
