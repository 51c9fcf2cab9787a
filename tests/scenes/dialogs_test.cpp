// The scenes' dialogs sit over the game with a backdrop: what they cover takes no pointer while
// they are up, and their own buttons do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui.hpp"
#include "scenes/scenes.hpp"
#include "support/engine_fixture.hpp"

namespace {

class SceneDialogsTest : public test::EngineTest {};

TEST_F(SceneDialogsTest, ADialogCoversThePanelsDrawnBeforeIt) {
    struct Case {
        const char* scene;
        std::vector<const char*> shown;  // the panel under the dialog, then the dialog
        const char* covered;
        const char* own;
    };
    const std::vector<Case> cases = {
        {scenes::kMenuScene, {"Canvas/_exit"}, "Canvas/_main/PlayButton", "Canvas/_exit/NoButton"},
        {scenes::kMenuScene, {"Canvas/_modes", "Canvas/_loading"}, "Canvas/_modes/StoryButton", ""},
        {scenes::kStoryScene,
         {"Canvas/GamePlay", "Canvas/FailPanel"},
         "Canvas/GamePlay/PauseButton",
         "Canvas/FailPanel/RestartButton"},
        {scenes::kOpenWorldScene,
         {"Canvas/_failedPanel"},
         "Canvas/HUD/PauseButton",
         "Canvas/_failedPanel/RestartButton"},
        // The offer panels pause the game too: the HUD's buttons wait for their close or payout.
        {scenes::kOpenWorldScene,
         {"Canvas/_modePanel"},
         "Canvas/HUD/PauseButton",
         "Canvas/_modePanel/WatchButton"},
        {scenes::kOpenWorldScene,
         {"Canvas/_pileofGold"},
         "Canvas/HUD/SpecialAttacks/FrontSpikes",
         "Canvas/_pileofGold/CloseButton"},
        {scenes::kOpenWorldScene,
         {"Canvas/_freeAttackes"},
         "Canvas/HUD/JumpButton",
         "Canvas/_freeAttackes/FrontSpikesButton"},
    };
    scenes::register_all(engine);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + c.shown.back());
        engine.load_scene_now(c.scene);
        eng::GameObject* covered = engine.find_path(c.covered);
        ASSERT_NE(covered, nullptr);
        for (const char* path : c.shown) {
            eng::GameObject* o = engine.find_path(path);
            ASSERT_NE(o, nullptr) << path;
            if (o == engine.find_path(c.shown.back())) {
                EXPECT_EQ(eng::pointer_blocker(engine, *covered), nullptr) << "before it shows";
            }
            o->set_active(true);
        }
        const eng::GameObject* by = eng::pointer_blocker(engine, *covered);
        EXPECT_EQ(by ? by->path() : "", c.shown.back());
        if (*c.own) {
            eng::GameObject* own = engine.find_path(c.own);
            ASSERT_NE(own, nullptr);
            EXPECT_EQ(eng::pointer_blocker(engine, *own), nullptr);
        }
    }
}

}  // namespace
