/*
 * Drives the open world's manager through damage, pause, revive, restart, skin, coin and sound
 * calls, and checks the panels, texts, preferences and time scale that result. The fixture
 * registers one small scene whose builder refills the fixture's pointers on every load, so a test
 * changes with_ads, skins or a preference first, then reloads and reads the new objects. Damage
 * adds to a meter that runs from 0 to 100; warnings and failure stop game time, and closing,
 * resuming or reviving starts it again. Timed effects are checked by counting frames of 1/64 s.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/audio.hpp"
#include "engine/rendering.hpp"
#include "engine/ui.hpp"
#include "game/ads/Ads_Manager.hpp"
#include "game/openworld/Gamemanager_open.hpp"
#include "support/engine_fixture.hpp"
#include "support/quiet_log.hpp"

using eng::GameObject;
using eng::Scene;

namespace {

// The manager with just the objects it drives: the meter, the warning and failure panels, the hurt
// image, the notice, the pause panel, the minimap and the ambient and attack sounds.
class OpenWorldManagerTest : public test::EngineTest {
  protected:
    // These pointers belong to the scene loaded last. build sets them again on each load, so a
    // copy taken before a reload must not be used after it.
    Gamemanager_open* gm = nullptr;
    GameObject *healthPanel = nullptr, *failedPanel = nullptr, *pausedPanel = nullptr,
               *hurtImage = nullptr, *nointernet = nullptr, *minimap = nullptr, *sounds = nullptr,
               *tiger = nullptr;
    eng::Slider *meter = nullptr, *panelMeter = nullptr;
    eng::Text *remaining = nullptr, *coins = nullptr;
    eng::Renderer* body = nullptr;
    std::vector<eng::MaterialRef> skins;
    // Read by build, so a change takes effect at the next scene load.
    bool with_ads = false;

    void SetUp() override {
        // The names carry the index, so a test can tell from the worn material which entry was
        // picked.
        for (int i = 0; i < 6; ++i) skins.push_back(eng::make_material("skin" + std::to_string(i)));
        load([this](Scene& s) { build(s); }, "Gameplay_cheetahopenworld");
        // The manager's start has run by the end of this frame; tests begin with the minimap shown
        // and the coin label filled.
        frames(1);
    }

    void build(Scene& s) {
        if (with_ads) s.create("AdsManager").add_component<Ads_Manager>();
        auto& manager = s.create("Gamemanager");
        auto& canvas = s.create("Canvas");
        auto slider = [&](const char* name, GameObject* parent) {
            auto& sl = s.create(name, parent).add_component<eng::Slider>();
            // With a maximum of 100 the meter reads as percent of damage: 0 is unhurt, and the
            // health left is 100 minus the value.
            sl.max_value = 100;
            return &sl;
        };
        auto hidden = [&](const char* name, GameObject* parent) {
            auto& o = s.create(name, parent);
            o.set_active(false);
            return &o;
        };
        meter = slider("Health", &canvas);
        coins = &s.create("Coins", &canvas).add_component<eng::Text>();
        healthPanel = hidden("_healthPanel", &canvas);
        panelMeter = slider("Health", healthPanel);
        remaining = &s.create("Text", healthPanel).add_component<eng::Text>();
        failedPanel = hidden("_failedPanel", &canvas);
        pausedPanel = hidden("_pausedPanel", &canvas);
        hurtImage = hidden("HurtImage", &canvas);
        nointernet = hidden("_nointernet", &canvas);
        minimap = hidden("Minimap", &canvas);
        sounds = &s.create("DifferentSounds");
        tiger = hidden("TigerSound", nullptr);
        tiger->add_component<eng::AudioSource>().play_on_awake = true;
        body = &s.create("Body", &s.create("Player")).add_component<eng::Renderer>();
        // Marks a body that no skin has been put on, which the skin test looks for when the list
        // is empty.
        body->set_shared_material(eng::make_material("as imported"));

        gm = &manager.add_component<Gamemanager_open>();
        gm->playerHealth = meter;
        gm->healthPanelslider = panelMeter;
        gm->remainingHealthText = remaining;
        gm->coinText = coins;
        gm->_healthPanel = healthPanel;
        gm->_failedPanel = failedPanel;
        gm->_pausedPanel = pausedPanel;
        gm->hurtImage = hurtImage;
        gm->_nointernet = nointernet;
        gm->minimap = minimap;
        gm->differentSounds = sounds;
        gm->tiger_sound = tiger;
        gm->playerSkin = body;
        gm->allMaterials = skins;
    }
};

// Hit goes through Player_Damage and its warnings; SetMeter writes the slider directly, which
// brings up no panel and spends no arm.
enum class Op { Hit, SetMeter, Close, Revive };
// None means that both panels are hidden, and the other two that just the one named is up.
enum class Shown { None, Warning, Failed };

// One call and the full state expected after it. amount is a float so that SetMeter can place a
// half; Close and Revive ignore it.
struct Step {
    Op op;
    float amount;
    Shown shown;         // the panel up afterwards
    const char* text;    // the warning text afterwards
    float scale;         // time scale afterwards
    // True means the warning can still show. health60 is spent by the warning from 40 damage,
    // health80 by the one from 70 and health95 by the one from 90.
    bool a60, a80, a95;  // the arms afterwards
};

struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

constexpr const char* kDie = "Your are about to die.";
constexpr bool T = true, F = false;

}  // namespace

TEST_F(OpenWorldManagerTest, DamageSequencesShowWarningsOnceFailAtHundredAndReviveKeepsSpentArms) {
    // A hit picks the highest threshold reached that is still armed and spends that one alone. So
    // 35 + 40 = 75 spends the 70 arm, and 10 more, at 85, finds just the 40 arm left. At 95 with
    // the 90 arm spent, the 70 arm gives the percent text instead. In the rounding cases 44.5
    // damage leaves 55.5, shown as 56, and 75.5 leaves 24.5, shown as 24.
    const std::vector<Sequence> sequences = {
        {"a first hit of 40 warns at once",
         {{Op::Hit, 40, Shown::Warning, "Your Remaining Health is 60%", 0, F, T, T}}},
        {"small hits run on until 40",
         {{Op::Hit, 20, Shown::None, "", 1, T, T, T},
          {Op::Hit, 19, Shown::None, "", 1, T, T, T},
          {Op::Hit, 1, Shown::Warning, "Your Remaining Health is 60%", 0, F, T, T}}},
        {"a jump over 40 warns at 70, the next hit falls back to the 40 arm",
         {{Op::Hit, 35, Shown::None, "", 1, T, T, T},
          {Op::Hit, 40, Shown::Warning, "Your Remaining Health is 25%", 0, T, F, T},
          {Op::Close, 0, Shown::None, "Your Remaining Health is 25%", 1, T, F, T},
          {Op::Hit, 10, Shown::Warning, "Your Remaining Health is 15%", 0, F, F, T}}},
        {"85 to 95 is about to die",
         {{Op::SetMeter, 85, Shown::None, "", 1, T, T, T},
          {Op::Hit, 10, Shown::Warning, kDie, 0, T, T, F}}},
        {"90 exactly is about to die, then 70 and 40 are still armed",
         {{Op::Hit, 90, Shown::Warning, kDie, 0, T, T, F},
          {Op::Close, 0, Shown::None, kDie, 1, T, T, F},
          {Op::Hit, 5, Shown::Warning, "Your Remaining Health is 5%", 0, T, F, F}}},
        {"100 fails with no warning even when all are armed",
         {{Op::Hit, 100, Shown::Failed, "", 0, T, T, T},
          {Op::Hit, 30, Shown::Failed, "", 0, T, T, T}}},
        {"after a revive that followed all warnings, 30s run to a second failure",
         {{Op::Hit, 40, Shown::Warning, "Your Remaining Health is 60%", 0, F, T, T},
          {Op::Close, 0, Shown::None, "Your Remaining Health is 60%", 1, F, T, T},
          {Op::Hit, 30, Shown::Warning, "Your Remaining Health is 30%", 0, F, F, T},
          {Op::Close, 0, Shown::None, "Your Remaining Health is 30%", 1, F, F, T},
          {Op::Hit, 20, Shown::Warning, kDie, 0, F, F, F},
          {Op::Close, 0, Shown::None, kDie, 1, F, F, F},
          {Op::Hit, 10, Shown::Failed, kDie, 0, F, F, F},
          {Op::Revive, 0, Shown::None, kDie, 1, F, F, F},
          {Op::Hit, 30, Shown::None, kDie, 1, F, F, F},
          {Op::Hit, 30, Shown::None, kDie, 1, F, F, F},
          {Op::Hit, 30, Shown::None, kDie, 1, F, F, F},
          {Op::Hit, 30, Shown::Failed, kDie, 0, F, F, F}}},
        {"a warning the first run skipped still shows after the revive",
         {{Op::Hit, 50, Shown::Warning, "Your Remaining Health is 50%", 0, F, T, T},
          {Op::Close, 0, Shown::None, "Your Remaining Health is 50%", 1, F, T, T},
          {Op::Hit, 50, Shown::Failed, "Your Remaining Health is 50%", 0, F, T, T},
          {Op::Revive, 0, Shown::None, "Your Remaining Health is 50%", 1, F, T, T},
          {Op::Hit, 70, Shown::Warning, "Your Remaining Health is 30%", 0, F, F, T}}},
        {"halves round to the even number",
         {{Op::SetMeter, 34.5f, Shown::None, "", 1, T, T, T},
          {Op::Hit, 10, Shown::Warning, "Your Remaining Health is 56%", 0, F, T, T},
          {Op::SetMeter, 25.5f, Shown::Warning, "Your Remaining Health is 56%", 0, F, T, T},
          {Op::Hit, 50, Shown::Warning, "Your Remaining Health is 24%", 0, F, F, T}}},
        {"another half rounds down to its even neighbour",
         {{Op::SetMeter, 35.5f, Shown::None, "", 1, T, T, T},
          {Op::Hit, 10, Shown::Warning, "Your Remaining Health is 54%", 0, F, T, T}}},
    };

    for (const auto& seq : sequences) {
        SCOPED_TRACE(seq.name);
        engine.load_scene_now("Gameplay_cheetahopenworld");
        // Each sequence ends with the game stopped, and the time scale belongs to the engine, not
        // the scene, so it is set back by hand.
        engine.set_time_scale(1);
        frames(1);
        ASSERT_TRUE(Gamemanager_open::instance);
        int n = 0;
        for (const auto& st : seq.steps) {
            SCOPED_TRACE("step " + std::to_string(++n));
            switch (st.op) {
                case Op::Hit:
                    gm->Player_Damage(static_cast<int>(st.amount));
                    // The image comes up with each hit, also with the one that fails and with one
                    // taken after that.
                    EXPECT_TRUE(hurtImage->active_self());
                    break;
                case Op::SetMeter:
                    meter->set_value(st.amount);
                    break;
                case Op::Close:
                    gm->cross_HealthPanel();
                    break;
                case Op::Revive:
                    // Calls the payout itself, as this scene has no ads object to bring it.
                    gm->call_method("GiveHealth");
                    break;
            }
            EXPECT_EQ(healthPanel->active_self(), st.shown == Shown::Warning);
            EXPECT_EQ(failedPanel->active_self(), st.shown == Shown::Failed);
            // Closing or reviving hides the panel but leaves its text, so later steps still expect
            // the last warning.
            EXPECT_EQ(remaining->text, st.text);
            EXPECT_EQ(engine.time_scale(), st.scale);
            EXPECT_EQ(gm->health60, st.a60);
            EXPECT_EQ(gm->health80, st.a80);
            EXPECT_EQ(gm->health95, st.a95);
            // The panel's slider is a copy made when a warning comes up. A SetMeter under an open
            // warning moves only the main meter, so the two are compared after hits alone.
            if (st.op == Op::Hit && st.shown == Shown::Warning) {
                EXPECT_EQ(panelMeter->value(), meter->value());
            }
            if (st.shown == Shown::Failed) {
                EXPECT_FALSE(minimap->active_self());
                EXPECT_FALSE(sounds->active_self());
                // The meter stops at its maximum: 90 + 30 reads 100, and so does a further hit of
                // 30 after the failure.
                EXPECT_EQ(meter->value(), 100);
            }
            if (st.op == Op::Revive) {
                EXPECT_EQ(meter->value(), 0);
            }
        }
    }
}

TEST_F(OpenWorldManagerTest,
       HurtImageAndNoInternetNoticeShownUnderAPauseHideAfterTheGameRunsAgain) {
    gm->Player_Damage(40);              // warns and pauses
    gm->Health_Revive_RewardedVideo();  // no ads object here: the notice
    ASSERT_TRUE(hurtImage->active_self());
    ASSERT_TRUE(nointernet->active_self());
    // Ten seconds of frames at time scale 0 bring neither delay any nearer to its end.
    frames(64 * 10);
    EXPECT_TRUE(hurtImage->active_self());
    EXPECT_TRUE(nointernet->active_self());

    gm->cross_HealthPanel();
    frames(76);  // 1.1875 s
    EXPECT_TRUE(hurtImage->active_self());
    frames(1);  // 1.203 s
    EXPECT_FALSE(hurtImage->active_self());
    // Brings the count since closing to 127 frames, 1.984 s, one short of the notice's 2 s.
    frames(127 - 77);
    EXPECT_TRUE(nointernet->active_self());
    frames(1);  // 2 s exactly
    EXPECT_FALSE(nointernet->active_self());
    EXPECT_FALSE(gm->is_invoking("nointernetof"));
}

TEST_F(OpenWorldManagerTest, ReviveOfferGoesToTheAdsManagerOnlyWhenThereIsOneAndTheDeviceIsOnline) {
    EXPECT_FALSE(gm->mediation);
    with_ads = true;
    // The reload runs build with the ads object present and points gm at the new manager.
    engine.load_scene_now("Gameplay_cheetahopenworld");
    frames(1);
    ASSERT_TRUE(gm->mediation);
    gm->Player_Damage(100);
    gm->Health_Revive_RewardedVideo();
    EXPECT_FALSE(nointernet->active_self());
    EXPECT_TRUE(failedPanel->active_self());  // until the reward comes back

    // The ads object is still there, so being offline is by itself enough to bring the notice.
    engine.device().set_reachability(eng::Reachability::NotReachable);
    gm->Health_Revive_RewardedVideo();
    EXPECT_TRUE(nointernet->active_self());
    EXPECT_TRUE(failedPanel->active_self());
    EXPECT_EQ(engine.time_scale(), 0);
}

TEST_F(OpenWorldManagerTest, PauseResumeAndTheRevivesMissingMinimapAndSounds) {
    EXPECT_TRUE(minimap->active_self());  // shown by the start
    gm->Pause();
    EXPECT_EQ(engine.time_scale(), 0);
    EXPECT_TRUE(pausedPanel->active_self());
    EXPECT_FALSE(minimap->active_self());
    EXPECT_FALSE(sounds->active_self());
    gm->Resume();
    EXPECT_EQ(engine.time_scale(), 1);
    EXPECT_FALSE(pausedPanel->active_self());
    EXPECT_TRUE(minimap->active_self());
    EXPECT_TRUE(sounds->active_self());

    gm->Player_Damage(100);
    gm->call_method("GiveHealth");
    EXPECT_EQ(engine.time_scale(), 1);
    EXPECT_FALSE(minimap->active_self());  // the revive gives back health, not the minimap
    EXPECT_FALSE(sounds->active_self());
    // Resume shows both again whatever hid them, so a pause after the revive brings them back.
    gm->Pause();
    gm->Resume();
    EXPECT_TRUE(minimap->active_self());
    EXPECT_TRUE(sounds->active_self());
}

TEST_F(OpenWorldManagerTest, RestartAndHomeLeaveTheGameRunningWhateverPanelWasOpen) {
    engine.register_scene("mainmenu_cheetah", [](Scene& s) { s.create("menu"); });
    gm->Player_Damage(100);
    gm->Restart();
    EXPECT_EQ(engine.time_scale(), 1);
    EXPECT_TRUE(sounds->active_self());
    // Gives the requested load time to finish and the new manager time to start; gm, failedPanel
    // and meter then point into the new scene.
    frames(2);
    ASSERT_EQ(engine.active_scene()->name(), "Gameplay_cheetahopenworld");
    EXPECT_EQ(Gamemanager_open::instance.get(), gm);  // the new scene's manager took the slot
    EXPECT_FALSE(failedPanel->active_self());
    EXPECT_EQ(meter->value(), 0);

    gm->Pause();
    gm->Home();
    EXPECT_EQ(engine.time_scale(), 1);
    frames(1);
    EXPECT_EQ(engine.active_scene()->name(), "mainmenu_cheetah");
    // The menu has no manager, so the slot must read as empty and not keep the one that went with
    // the old scene.
    EXPECT_FALSE(Gamemanager_open::instance);
}

TEST_F(OpenWorldManagerTest, PlayerWearsTheChosenSkinAndAnIndexOutsideTheListFallsBackToTheFirst) {
    struct Case {
        std::optional<int> stored;
        const char* worn;
        bool warned;
    };
    // Six skins make 0 to 5 valid: 5 is the last, 6 the first past the end. A missing key also
    // gives the first skin, but without a warning.
    for (Case c :
         {Case{std::nullopt, "skin0", false}, Case{3, "skin3", false}, Case{5, "skin5", false},
          Case{6, "skin0", true}, Case{-1, "skin0", true}, Case{1 << 30, "skin0", true}}) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "no key");
        // Cleared for each case so that the count below covers this load alone.
        eng::log::clear();
        if (c.stored)
            engine.prefs().set_int("Player", *c.stored);
        else
            engine.prefs().delete_key("Player");
        engine.load_scene_now("Gameplay_cheetahopenworld");
        frames(1);
        EXPECT_EQ(body->shown_material()->name, c.worn);
        EXPECT_EQ(test_support::log_lines(eng::LogLevel::Warning).size(), c.warned ? 1u : 0u);
    }
    // The index from the last case, 1 << 30, is still stored, so an empty list has to be caught
    // before the fallback to the first skin, which isn't there.
    skins.clear();  // a scene without skins leaves the body as it is
    engine.load_scene_now("Gameplay_cheetahopenworld");
    frames(1);
    EXPECT_EQ(body->shown_material()->name, "as imported");
}

TEST_F(OpenWorldManagerTest, CoinLabelShowsTheBalanceAndCreatesTheKey) {
    EXPECT_EQ(coins->text, "0");
    EXPECT_TRUE(engine.prefs().has_key("Coins"));
    engine.prefs().set_int("Coins", 2500);
    // A changed balance reaches the label through this call.
    gm->ShowCoins();
    EXPECT_EQ(coins->text, "2500");

    // Coins kept as a text read as 0 but stay as they were: they were stored back as 0.
    engine.prefs().set_string("Coins", "2500");
    gm->ShowCoins();
    EXPECT_EQ(coins->text, "0");
    EXPECT_EQ(engine.prefs().get_string("Coins"), "2500");
}

TEST_F(OpenWorldManagerTest, AttackSoundHidesOneSecondAfterItsCallCuttingOffAnEarlierOne) {
    // Three seconds each, so the silence after one second comes from the hiding and not from a
    // clip's end.
    auto roar = eng::make_clip("roar", 3), growl = eng::make_clip("growl", 3);
    auto* source = tiger->get_component<eng::AudioSource>();
    gm->Attack_Sounds(roar);
    EXPECT_TRUE(tiger->active_self());
    EXPECT_TRUE(source->is_playing());
    EXPECT_EQ(source->clip, roar);
    frames(32);
    gm->Attack_Sounds(growl);
    EXPECT_EQ(source->clip, growl);
    // 32 + 32 frames make one second since the first call. Its hiding still takes place, so growl
    // is heard for half a second.
    frames(32);  // the first call's second is over
    EXPECT_FALSE(tiger->active_self());
    EXPECT_FALSE(source->is_playing());
}
