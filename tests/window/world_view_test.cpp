// The window's 3D view under a real X server: the shapes of colliders, the cheetah's coat per skin,
// an effect's sprites after a kill, the intro camera's own view and the overlays over the world,
// each read back from the pixels the window drew.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "engine/physics.hpp"
#include "engine/render_stats.hpp"
#include "engine/rendering.hpp"
#include "window_fixture.hpp"

namespace {

using namespace cheetah_window_test;
using Pixel = RgbImage::Pixel;

constexpr int kW = 800, kH = 480;  // the fixture's window

// Where a point in front of a camera at the origin looking along +z lands, by the pinhole rule.
struct Pinhole {
    float fov_degrees;
    glm::vec2 at(glm::vec3 p) const {
        const float f = (kH / 2.0f) / std::tan(fov_degrees * 3.14159265f / 360.0f);
        return {kW / 2.0f + p.x / p.z * f, kH / 2.0f - p.y / p.z * f};
    }
    float size(float world, float depth) const {
        return world / depth * (kH / 2.0f) / std::tan(fov_degrees * 3.14159265f / 360.0f);
    }
};

bool reddish(Pixel p) {
    return p.r > 60 && p.r > 2 * p.g && p.r > 2 * p.b;
}
bool greenish(Pixel p) {
    return p.g > 60 && p.g > 2 * p.r && p.g > 2 * p.b;
}
bool bluish(Pixel p) {
    return p.b > 60 && p.b > 2 * p.r && p.b > 2 * p.g;
}

TEST(WorldViewTest, ASphereABoxAndACapsuleShowTheirOwnOutlines) {
    const fs::path dir = fresh_dir("shapes");
    Played p(dir);
    // A sphere (red), a box (green) and an upright capsule (blue), 12 ahead of a camera.
    p.engine->register_scene("shapes", [](eng::Scene& s) {
        s.create("Camera").add_component<eng::Camera>().field_of_view = 60;
        auto solid = [&](const char* name, glm::vec3 at, glm::vec4 color) -> eng::GameObject& {
            eng::GameObject& o = s.create(name);
            o.transform().set_position(at);
            o.add_component<eng::Renderer>().set_shared_material(
                eng::make_material(name, nullptr, color));
            return o;
        };
        solid("Ball", {-4, 0, 12}, {1, 0, 0, 1})
            .add_component<eng::SphereCollider>()
            .set_radius(1.5f);
        solid("Crate", {0, 0, 12}, {0, 1, 0, 1})
            .add_component<eng::BoxCollider>()
            .set_size({3, 3, 3});
        // A shape whose renderer is switched off is not drawn, as its mesh would not be.
        eng::GameObject& unseen = solid("Unseen", {0, 3.5f, 12}, {1, 0, 0, 1});
        unseen.add_component<eng::SphereCollider>();
        unseen.get_component<eng::Renderer>()->set_enabled(false);
        auto& pill = solid("Pill", {4, 0, 12}, {0, 0, 1, 1}).add_component<eng::CapsuleCollider>();
        pill.set_radius(1);
        pill.set_height(4);
    });
    p.engine->load_scene_now("shapes");
    p.frames(2);
    const RgbImage img = p.shot(dir / "shapes.png");
    ASSERT_EQ(img.width, kW);
    const Pinhole cam{60};
    auto is = [&](glm::vec2 at, bool (*test)(Pixel)) {
        return test(img.at(static_cast<int>(at.x), static_cast<int>(at.y)));
    };

    // The sphere: its middle and its sides are red, the corners of the square around it are not.
    const glm::vec2 ball = cam.at({-4, 0, 12});
    const float br = cam.size(1.5f, 12);
    EXPECT_TRUE(is(ball, reddish));
    for (glm::vec2 d : {glm::vec2{0.85f, 0}, {-0.85f, 0}, {0, 0.85f}, {0, -0.85f}})
        EXPECT_TRUE(is(ball + d * br, reddish)) << d.x << "," << d.y;
    for (glm::vec2 d : {glm::vec2{0.8f, 0.8f}, {-0.8f, 0.8f}, {0.8f, -0.8f}, {-0.8f, -0.8f}})
        EXPECT_TRUE(is(ball + d * br, sky)) << d.x << "," << d.y;

    // The box fills its corners: its near face is 10.5 ahead.
    const glm::vec2 crate = cam.at({0, 0, 10.5f});
    const float half = cam.size(1.5f, 10.5f);
    for (glm::vec2 d :
         {glm::vec2{0.85f, 0.85f}, {-0.85f, 0.85f}, {0.85f, -0.85f}, {-0.85f, -0.85f}})
        EXPECT_TRUE(is(crate + d * half, greenish)) << d.x << "," << d.y;
    EXPECT_TRUE(is(crate + glm::vec2(1.15f, 0) * half, sky));
    EXPECT_TRUE(is(cam.at({0, 3.5f, 12}), sky));

    // The capsule, 4 from cap to cap: straight sides along its middle, round caps whose corners
    // show the sky.
    const glm::vec2 pill = cam.at({4, 0, 12});
    const float pr = cam.size(1, 12), reach = cam.size(2, 12);
    EXPECT_TRUE(is(pill + glm::vec2(0.85f * pr, 0), bluish));
    EXPECT_TRUE(is(pill + glm::vec2(-0.85f * pr, -0.3f * reach), bluish));
    EXPECT_TRUE(is(pill + glm::vec2(0, -0.9f * reach), bluish));
    EXPECT_TRUE(is(pill + glm::vec2(0.85f * pr, -0.9f * reach), sky));
    EXPECT_TRUE(is(pill + glm::vec2(-0.85f * pr, 0.9f * reach), sky));
}

// Lit colours keep their proportions, so a coat is told by the ratios of its channels.
struct SkinCase {
    int skin;
    const char* coat;
    std::function<bool(Pixel)> test;
};

TEST(WorldViewTest, TheCheetahWearsTheColourOfItsSkin) {
    const SkinCase cases[] = {
        {0, "golden",
         [](Pixel p) {
             return p.r > 90 && p.g > 0.6 * p.r && p.g < 0.78 * p.r && p.b < 0.4 * p.r;
         }},
        {1, "snow", [](Pixel p) { return p.r > 150 && p.g > 0.9 * p.r && p.b > 0.9 * p.r; }},
        {2, "king",
         [](Pixel p) {
             return p.r > 90 && p.g > 0.78 * p.r && p.g < 0.95 * p.r && p.b < 0.5 * p.r;
         }},
        {3, "dusk", [](Pixel p) { return p.r > 50 && p.b > p.g + 15 && p.r > p.g + 15; }},
        {4, "ember", [](Pixel p) { return p.r > 90 && p.g < 0.45 * p.r && p.b < 0.25 * p.r; }},
        {5, "shadow",
         [](Pixel p) {
             return p.r < 70 && p.r > 25 && std::abs(p.r - p.g) < 10 && std::abs(p.r - p.b) < 15;
         }},
    };
    const fs::path dir = fresh_dir("skins");
    Played p(dir);
    p.engine->prefs().set_int("ConsentAd", 1);
    // The cheetah stands in the middle of the following camera's view, a little below the centre.
    const int x0 = kW / 2 - 25, x1 = kW / 2 + 25, y0 = kH / 2 + 20, y1 = kH / 2 + 90;
    for (const SkinCase& c : cases) {
        p.engine->prefs().set_int("Player", c.skin);
        p.engine->load_scene("Gameplay_cheetahopenworld");
        p.frames(20);
        const RgbImage img = p.shot(dir / (std::string(c.coat) + ".png"));
        for (const SkinCase& other : cases) {
            const double seen = share(img, x0, y0, x1, y1, other.test);
            if (other.skin == c.skin)
                EXPECT_GT(seen, 0.1) << c.coat;
            else
                EXPECT_LT(seen, 0.03) << c.coat << " looks " << other.coat;
        }
    }
}

TEST(WorldViewTest, TheOverlaysDrawOverTheWorldAndTheWindowCountsWhatItDraws) {
    const fs::path dir = fresh_dir("overlays");
    Played p(dir);
    p.engine->prefs().set_int("ConsentAd", 1);
    p.engine->load_scene("Gameplay_cheetahopenworld");
    p.frames(5);
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.text[0] = '`';
    e.text.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    p.frames(5);
    const RgbImage img = p.shot(dir / "overlays.png");
    const auto& ui = p.window->ui();
    const int cw = p.window->cell_width(), ch = p.window->cell_height();
    int over_world = 0;
    for (const auto& r : ui.gui_areas()) {
        if (r.y < ui.world_area().y || r.y >= ui.world_area().bottom()) continue;
        ++over_world;
        // Where an overlay stands over the world there is no sky: its backdrop and its letters.
        EXPECT_LT(share(img, r.x * cw, r.y * ch, r.right() * cw, r.bottom() * ch, sky), 0.05)
            << r.x << "," << r.y << " " << r.w << "x" << r.h;
    }
    EXPECT_GT(over_world, 0);

    auto& stats = p.engine->device().render_statistics();
    for (auto name : {eng::stat::kBatches, eng::stat::kSetPassCalls, eng::stat::kDrawCalls,
                      eng::stat::kVertices}) {
        const auto counter = stats.counter(name);
        EXPECT_TRUE(counter->offered) << name;
        EXPECT_GT(counter->last, 0) << name;
    }
    // The terrain alone is tens of thousands of vertices; the world's batches are a few dozen.
    EXPECT_GT(stats.counter(eng::stat::kVertices)->last, 10000);
    EXPECT_LT(stats.counter(eng::stat::kDrawCalls)->last, 200);
}

// The executable plays a script in a window; `shots` are the files its screenshots wrote.
void play(const fs::path& dir, const std::string& script) {
    const std::string cmd = "cd '" + dir.string() + "' && '" CHEETAH_EXE "' --window --seed 1 " +
                            "--window-size 640x400 --data-dir data --settings '" CHEETAH_TEST_DIR
                            "/window/scripts/offline.settings.json' --script '" CHEETAH_TEST_DIR
                            "/window/scripts/" +
                            script + "' 2>err.txt";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

bool blood(Pixel p) {
    return p.r > 140 && p.g < 40 && p.b < 40;
}

TEST(WorldViewTest, AKillShowsItsBloodAndNothingElseIsBloodRed) {
    const fs::path dir = fresh_dir("kill");
    play(dir, "kill.script");
    const auto before = app::win::read_png(dir / "before_kill.png");
    const auto after = app::win::read_png(dir / "kill.png");
    ASSERT_TRUE(before && after);
    EXPECT_EQ(share(*before, 0, 0, before->width, before->height, blood), 0);
    EXPECT_GT(
        share(*after, 0, 0, after->width, after->height, blood) * after->width * after->height, 30);
}

TEST(WorldViewTest, TheSceneLoadedAgainOntoAnotherLevelShowsThatLevelsGround) {
    const fs::path dir = fresh_dir("reload");
    play(dir, "reload.script");
    const auto img = app::win::read_png(dir / "reloaded.png");
    ASSERT_TRUE(img);
    // The lower left, below the horizon and clear of the panels: ground, not sky.
    EXPECT_LT(share(*img, 20, 300, 300, 360, sky), 0.01);
}

TEST(WorldViewTest, AStoryIntroIsSeenFromItsOwnCameraWhichMoves) {
    const fs::path dir = fresh_dir("intro");
    play(dir, "intro.script");
    const auto intro = app::win::read_png(dir / "intro.png");
    const auto later = app::win::read_png(dir / "intro_later.png");
    const auto follow = app::win::read_png(dir / "follow.png");
    ASSERT_TRUE(intro && later && follow);
    auto differ = [](const RgbImage& a, const RgbImage& b) {
        int n = 0;
        for (int y = 20; y < a.height - 40; ++y)
            for (int x = 0; x < a.width; ++x) {
                const Pixel p = a.at(x, y), q = b.at(x, y);
                n += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30 ? 1 : 0;
            }
        return double(n) / (a.width * (a.height - 60));
    };
    // The following camera shows the cheetah large in the middle; the intro's, from high above
    // the level, does not.
    auto tawny = [](Pixel p) { return p.r > 110 && p.r > p.g + 25 && p.g > p.b + 25; };
    EXPECT_GT(share(*follow, 290, 190, 350, 290, tawny), 0.1);
    EXPECT_LT(share(*intro, 290, 190, 350, 290, tawny), 0.02);
    EXPECT_GT(differ(*intro, *follow), 0.2);
    // Four seconds on, the intro camera has flown on (a camera standing still would change only
    // the few pixels of the goal's sparkles).
    EXPECT_GT(differ(*intro, *later), 0.02);
}

}  // namespace
