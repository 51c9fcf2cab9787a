/*
 * Steps a small scene frame by frame and checks what its animation, material and camera components
 * do. Each test builds its objects inside load, keeps raw pointers to components the scene owns,
 * and then changes or advances them and reads the result. Time moves only through frames, where 64
 * frames make one second, so the expected positions and events follow from frame counts. The
 * material and camera tests advance no frames after loading and check the state straight after
 * each change.
 */
#include <gtest/gtest.h>

#include "engine/animation.hpp"
#include "engine/rendering.hpp"
#include "support/engine_fixture.hpp"

using namespace test;
using eng::Scene;

namespace {

// Records the events it receives, in order. The clip names its target by the string "hit", and the
// method table is what ties that string to the member function.
struct Hits : eng::Behaviour {
    std::vector<int> hits;
    void hit(int n) { hits.push_back(n); }
    const eng::MethodTable& methods() const override {
        static const auto t = eng::MethodTable::of<Hits>({{"hit", &Hits::hit}});
        return t;
    }
};

}  // namespace

TEST_F(EngineTest, ClipEventsFireOnceEachOnTheirObjectAndTheClipEnds) {
    eng::Animation* anim = nullptr;
    Hits* hits = nullptr;
    load([&](Scene& s) {
        auto& o = s.create("cat");
        anim = &o.add_component<eng::Animation>();
        hits = &o.add_component<Hits>();
        anim->add_clip(
            eng::make_animation_clip("attack", 0.5f, false, {{0.0f, "hit", 1}, {0.25f, "hit", 2}}));
    });
    frames(1);
    ASSERT_TRUE(anim->play("attack"));
    EXPECT_FALSE(anim->play("missing"));
    EXPECT_TRUE(anim->is_playing("attack"));
    // 40 frames are 0.625 s, past the clip's 0.5 s, so both events are due and a repeated one
    // would show up as an extra entry.
    frames(40);
    EXPECT_EQ(hits->hits, (std::vector<int>{1, 2}));
    EXPECT_FALSE(anim->is_playing());
}

// The keys are relative to the parent: with the level at x = 100, the first key's (0, 10, 0) is
// (100, 10, 0) in the world.
TEST_F(EngineTest, AnAnimatorsFlightMovesItsObjectOnlyWhileItPlays) {
    eng::Animator* fly = nullptr;
    eng::GameObject* cam = nullptr;
    load([&](Scene& s) {
        auto& level = s.create("level");
        level.transform().set_position({100, 0, 0});
        cam = &s.create("camera", &level);
        fly = &cam->add_component<eng::Animator>();
        auto m = std::make_shared<eng::Motion>();
        // Each key holds a time, a position and the point to look at. At one second the position
        // is (0, 10, 10) and the target (0, 0, 30), which gives the direction (0, -10, 20) checked
        // below.
        m->keys = {{0, {0, 10, 0}, {0, 0, 20}}, {2, {0, 10, 20}, {0, 0, 40}}};
        fly->motion = m;
    });
    engine.set_time_scale(0);
    frames(64);  // a pause holds it at its first key
    EXPECT_EQ(cam->transform().position(), glm::vec3(100, 10, 0));
    engine.set_time_scale(1);
    frames(64);  // one second: half way, looking at the point half way between its targets
    EXPECT_NEAR(cam->transform().position().z, 10, 0.2f);
    EXPECT_NEAR(cam->transform().position().x, 100, 1e-4f);
    const glm::vec3 towards = glm::normalize(glm::vec3(0, -10, 20));
    EXPECT_NEAR(glm::dot(cam->transform().forward(), towards), 1, 1e-3f);
    fly->set_enabled(false);
    frames(64);
    EXPECT_NEAR(cam->transform().position().z, 10, 0.2f);
    fly->set_enabled(true);
    // One second of flight was left and four pass, so a motion that looped or ran on would miss
    // the last key.
    frames(256);  // past the last key: it holds there
    EXPECT_EQ(cam->transform().position(), glm::vec3(100, 10, 20));
}

TEST_F(EngineTest, RendererCopiesItsMaterialOnFirstWriteOnly) {
    auto tex = eng::make_texture("spots");
    auto shared = eng::make_material("skin", tex);
    eng::Renderer *a = nullptr, *b = nullptr;
    load([&](Scene& s) {
        a = &s.create("a").add_component<eng::Renderer>();
        b = &s.create("b").add_component<eng::Renderer>();
    });
    a->set_shared_material(shared);
    b->set_shared_material(shared);
    // Asking for material() gives this renderer its own copy, so the red stays off b, which still
    // shows the shared white one.
    a->material()->color = {1, 0, 0, 1};
    EXPECT_EQ(b->shown_material()->color, glm::vec4(1, 1, 1, 1));
    EXPECT_EQ(a->shown_material()->main_texture, b->shown_material()->main_texture);
    // The copy is made once: later calls return the same material, so earlier writes are kept.
    EXPECT_EQ(a->material(), a->material());
}

// Disabling the component and deactivating its object both take a camera out of the choice; with
// none left the result is null.
TEST_F(EngineTest, ShownCameraIsTheEnabledOneOfHighestDepth) {
    eng::Camera *main = nullptr, *intro = nullptr;
    load([&](Scene& s) {
        main = &s.create("main").add_component<eng::Camera>();
        intro = &s.create("intro").add_component<eng::Camera>();
        intro->depth = 1;
    });
    EXPECT_EQ(eng::Camera::shown(), intro);
    intro->set_enabled(false);
    EXPECT_EQ(eng::Camera::shown(), main);
    main->game_object().set_active(false);
    EXPECT_EQ(eng::Camera::shown(), nullptr);
}
