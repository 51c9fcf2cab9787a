#include <gtest/gtest.h>

#include "engine/animation.hpp"
#include "engine/rendering.hpp"
#include "support/engine_fixture.hpp"

using namespace test;
using eng::Scene;

namespace {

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
    frames(40);
    EXPECT_EQ(hits->hits, (std::vector<int>{1, 2}));
    EXPECT_FALSE(anim->is_playing());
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
    a->material()->color = {1, 0, 0, 1};
    EXPECT_EQ(b->shown_material()->color, glm::vec4(1, 1, 1, 1));
    EXPECT_EQ(a->shown_material()->main_texture, b->shown_material()->main_texture);
    EXPECT_EQ(a->material(), a->material());
}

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
