#include <gtest/gtest.h>

#include <variant>

#include "engine/ui.hpp"
#include "scenes/scenes.hpp"
#include "support/engine_fixture.hpp"

namespace {

class StartAndMenuTest : public test::EngineTest {
  protected:
    StartAndMenuTest() { scenes::register_all(engine); }
    bool click(const char* path) {
        eng::GameObject* o = engine.find_path(path);
        eng::Button* b = o ? o->get_component<eng::Button>() : nullptr;
        return b && b->click();
    }
    bool active(const char* path) const {
        eng::GameObject* o = engine.find_path(path);
        return o && o->active_in_hierarchy();
    }
    std::string text(const char* path) const {
        eng::GameObject* o = engine.find_path(path);
        eng::Text* t = o ? o->get_component<eng::Text>() : nullptr;
        return t ? t->text : "<none>";
    }
    std::string scene() const { return engine.active_scene()->name(); }
};

eng::ArgKind kind_of(const eng::Arg& a) {
    switch (a.index()) {
        case 1:
            return eng::ArgKind::Int;
        case 2:
            return eng::ArgKind::Float;
        case 3:
            return eng::ArgKind::String;
        case 4:
            return eng::ArgKind::Object;
        default:
            return eng::ArgKind::None;
    }
}

}  // namespace

TEST_F(StartAndMenuTest, BuildOrderStartsWithTheStartSceneAndTheMenu) {
    ASSERT_GE(engine.build_list().size(), 2u);
    EXPECT_EQ(engine.build_list()[0], scenes::kStartScene);
    EXPECT_EQ(engine.build_list()[1], scenes::kMenuScene);
}

// A misspelt method name or a wrong argument in a builder would only show as a dead button.
TEST_F(StartAndMenuTest, EveryButtonBindingReachesAListedMethodWithItsArgument) {
    for (const char* name : {scenes::kStartScene, scenes::kMenuScene}) {
        SCOPED_TRACE(name);
        engine.load_scene_now(name);
        engine.active_scene()->visit([&](eng::GameObject& o) {
            for (auto* b : o.get_components<eng::Button>())
                for (const auto& binding : b->on_click) {
                    SCOPED_TRACE(o.path() + " -> " + binding.method);
                    ASSERT_TRUE(binding.target);
                    const eng::Method* m = binding.target->methods().find(binding.method);
                    ASSERT_NE(m, nullptr);
                    EXPECT_EQ(m->kind, kind_of(binding.arg));
                    if (auto* obj = std::get_if<eng::Ref<eng::GameObject>>(&binding.arg)) {
                        EXPECT_TRUE(*obj);
                    }
                }
        });
    }
}

TEST_F(StartAndMenuTest, FirstRunFromConsentToTheLevelsAndTheLoadingPanel) {
    engine.load_scene_now(scenes::kStartScene);
    frames(1);
    EXPECT_EQ(engine.prefs().get_string("GameId"), "cheetah-family-sim");
    EXPECT_TRUE(active("Canvas/Consent"));
    EXPECT_FALSE(active("Canvas/Splash"));
    ASSERT_TRUE(click("Canvas/Consent/OkButton"));
    EXPECT_TRUE(active("Canvas/Splash"));
    frames(640);
    EXPECT_EQ(scene(), scenes::kMenuScene);
    frames(1);

    EXPECT_EQ(text("Canvas/CoinBar/CoinText"), "0");
    EXPECT_FALSE(click("Canvas/_level/Level1"));  // closed buttons take no click
    for (const char* path : {"Canvas/_main/PlayButton", "Canvas/_weatherSelection/Rainy",
                             "Canvas/_diffcultySelection/Hard", "Canvas/_modes/StoryButton"})
        ASSERT_TRUE(click(path)) << path;
    EXPECT_TRUE(active("Canvas/_level"));
    EXPECT_TRUE(active("Canvas/_level/Level0/Current"));
    EXPECT_TRUE(active("Canvas/_level/Level1/AdUnlock"));
    EXPECT_TRUE(active("Canvas/_level/Level2/Lock"));
    ASSERT_TRUE(click("Canvas/_level/Level0"));
    EXPECT_EQ(engine.prefs().get_int("nowlevel", -1), 0);
    EXPECT_TRUE(active("Canvas/_loading"));
    EXPECT_EQ(text("Canvas/_loading/Percent"), "01%");
}
