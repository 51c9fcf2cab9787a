// The story prey and the rhino: the kill test every kind shares, and the deaths that end levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "engine/animation.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/time.hpp"
#include "engine/ui.hpp"
#include "game/openworld/Random_Runner_General.hpp"
#include "game/story/final_trigger.hpp"
#include "game/story/rinocontroller.hpp"
#include "game/story/story_prey.hpp"
#include "story_fixture.hpp"
#include "support/engine_fixture.hpp"

namespace {

using eng::GameObject;
using eng::Vec3;

constexpr int kFramesPerSecond = 64;

// One animal of a kind at the origin and the player on the x axis.
class KillTest : public test::EngineTest {
  protected:
    GameObject* player = nullptr;
    GameObject* animal = nullptr;
    eng::Behaviour* kind = nullptr;
    eng::Slider* hits = nullptr;
    int builds_ = 0;

    void build(const std::function<eng::Behaviour&(GameObject&)>& add) {
        load(
            [&, this](eng::Scene& s) {
                player = &s.create("Player");
                player->set_tag("Animal");
                player->transform().set_position({1000, 0, 0});
                animal = &s.create("Animal");
                animal->add_component<eng::Animator>();
                kind = &add(*animal);
                if (auto* rhino = dynamic_cast<rinocontroller*>(kind)) {
                    hits = &s.create("Hits").add_component<eng::Slider>();
                    hits->max_value = 100;
                    rhino->slider = hits;
                    rhino->player = player;
                    rhino->animator = animal->get_component<eng::Animator>();
                }
            },
            "kill" + std::to_string(builds_++));
        // The kill tests refuse blows in the game's first seconds.
        frames(3 * kFramesPerSecond + 1);
    }

    void strike(bool pressed) {
        if (auto* prey = dynamic_cast<story_prey*>(kind)) prey->checkbool(pressed);
        if (auto* rhino = dynamic_cast<rinocontroller*>(kind)) rhino->checkbool(pressed);
    }

    bool struck() const {
        if (dynamic_cast<rinocontroller*>(kind)) return hits->value() > 0;
        return animal->get_component<eng::Animator>()->get_bool("die");
    }
};

template <class T>
eng::Behaviour& add(GameObject& o) {
    return o.add_component<T>();
}

// Strictly nearer than the kind's radius kills, on a press only; exactly at it does not.
TEST_F(KillTest, OnlyAPressNearerThanTheKillRadiusStrikes) {
    struct Kind {
        const char* name;
        float radius;
        eng::Behaviour& (*add)(GameObject&);
    };
    const Kind kinds[] = {
        {"cattle_controller", 8, &add<cattle_controller>},
        {"cattle_controller_2", 8, &add<cattle_controller_2>},
        {"horse_mover", 6, &add<horse_mover>},
        {"horse_mover_random", 2.75f, &add<horse_mover_random>},
        {"pig_controller", 5.5f, &add<pig_controller>},
        {"sheep_controller_3", 5, &add<sheep_controller_3>},
        {"sheep_controller_8", 5, &add<sheep_controller_8>},
        {"rinocontroller", 8.3f, &add<rinocontroller>},
    };
    for (const Kind& k : kinds) {
        build(k.add);
        player->transform().set_position({0, 0, 0});
        strike(false);
        EXPECT_FALSE(struck()) << k.name << ": a release";
        player->transform().set_position({k.radius, 0, 0});
        strike(true);
        EXPECT_FALSE(struck()) << k.name << ": at the radius";
        player->transform().set_position({k.radius - 0.01f, 0, 0});
        strike(true);
        EXPECT_TRUE(struck()) << k.name << ": just inside";
    }
}

// A killed prey is hidden (or, the background horse, destroyed) after its death wait, and a
// second press while it dies does not put that off.
TEST_F(KillTest, AKilledPreyGoesAfterItsDeathWaitHoweverOftenItIsStruck) {
    struct Kind {
        const char* name;
        float wait;
        bool destroyed;
        eng::Behaviour& (*add)(GameObject&);
    };
    const Kind kinds[] = {
        {"cattle_controller", 2, false, &add<cattle_controller>},
        {"sheep_controller_8", 3.5f, false, &add<sheep_controller_8>},
        {"horse_mover_random", 8, true, &add<horse_mover_random>},
    };
    for (const Kind& k : kinds) {
        build(k.add);
        player->transform().set_position({1, 0, 0});
        strike(true);
        frames(kFramesPerSecond);
        strike(true);
        const int due = static_cast<int>(k.wait * kFramesPerSecond);
        frames(due - kFramesPerSecond - 1);
        EXPECT_TRUE(animal->active_self()) << k.name;
        eng::Ref<GameObject> left = animal;
        frames(2);
        EXPECT_EQ(!left, k.destroyed) << k.name;
        if (left) {
            EXPECT_FALSE(animal->active_self()) << k.name;
        }
    }
}

// Two hits count only 2 s of game time apart; the second fills the meter, and the rhino goes
// 3 s later.
TEST_F(KillTest, TheRhinoCountsHitsTwoSecondsApartAndDiesOfTheSecond) {
    for (float apart : {1.0f, 2.0f}) {
        build(&add<rinocontroller>);
        player->transform().set_position({0, 0, 8});
        strike(true);
        frames(static_cast<int>(apart * kFramesPerSecond));
        strike(true);
        EXPECT_EQ(hits->value(), apart >= 2 ? 100 : 50) << apart;
        if (apart < 2) continue;
        frames(3 * kFramesPerSecond);
        EXPECT_TRUE(animal->active_self());
        frames(2);
        EXPECT_FALSE(animal->active_self());
    }
}

// The rhino's blows count real time: a pause does not hold them.
TEST_F(KillTest, TheRhinoStrikesEveryFourSecondsEvenInAPause) {
    build(&add<rinocontroller>);
    auto& meter = animal->add_component<eng::Slider>();
    meter.max_value = 100;
    static_cast<rinocontroller*>(kind)->player_Health = meter;
    player->transform().set_position({0, 0, 8.5f});
    eng::Time::set_time_scale(0);
    frames(3 * kFramesPerSecond - 2);
    EXPECT_EQ(meter.value(), 0);
    frames(3);
    EXPECT_EQ(meter.value(), 10);
    // The next blow starts once this one has ended, 1 s after its stroke.
    frames(4 * kFramesPerSecond + 4);
    EXPECT_EQ(meter.value(), 20);
    eng::Time::set_time_scale(1);
}

// The rhino's reach: it strikes a player within 9 (and turns to it between blows), only turns to
// one within 10, and leaves one farther off alone.
TEST_F(KillTest, TheRhinoStrikesWithinNineAndOnlyFacesWithinTen) {
    struct Case {
        float at;
        bool struck, faced;
    };
    for (const Case& c :
         {Case{8.5f, true, true}, Case{9.5f, false, true}, Case{10.5f, false, false}}) {
        build(&add<rinocontroller>);
        auto& meter = animal->add_component<eng::Slider>();
        meter.max_value = 100;
        static_cast<rinocontroller*>(kind)->player_Health = meter;
        player->transform().set_position({c.at, 0, 0});
        frames(3 * kFramesPerSecond + 2);
        EXPECT_EQ(meter.value() > 0, c.struck) << c.at;
        EXPECT_EQ(glm::dot(animal->transform().forward(), Vec3(1, 0, 0)) > 0.99f, c.faced) << c.at;
    }
}

// The attack button holds the story player's body: a press outside a jump or fall freezes it
// whole; 0.95 s of game time after a release, or after a press in the air, the position is free
// again and the rotation keeps its constraints, even when the button is held again by then.
class HoldTest : public test::EngineTest {};

TEST_F(HoldTest, TheAttackButtonFreezesTheBodyUntilJustAfterTheRelease) {
    struct Case {
        int state;  // the controller's "State" at the press: 2 jumping, 3 falling
        eng::RigidbodyConstraints before, at_press;
        bool pressed_again;  // held again 0.5 s after the release
    };
    const Case cases[] = {
        {0, eng::kFreezeNone, eng::kFreezeAll, false},
        {2, eng::kFreezePositionY | eng::kFreezeRotationX,
         eng::kFreezePositionY | eng::kFreezeRotationX, false},
        {3, eng::kFreezePositionY, eng::kFreezePositionY, false},
        {0, eng::kFreezeNone, eng::kFreezeAll, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        Player_movement_controller* hold = nullptr;
        load(
            [&](eng::Scene& s) {
                GameObject& player = s.create("Player");
                hold = &player.add_component<Player_movement_controller>();
                hold->animator = &player.add_component<eng::Animator>();
                hold->rb = &player.add_component<eng::Rigidbody>();
            },
            "hold" + std::to_string(n++));
        frames(1);
        hold->rb->set_constraints(c.before);
        hold->animator->set_integer("State", c.state);
        hold->Attack(true);
        EXPECT_EQ(hold->rb->constraints(), c.at_press) << n;
        if (c.state == 0) hold->Attack(false);
        if (c.pressed_again) {
            frames(kFramesPerSecond / 2);
            hold->Attack(true);
            frames(60 - kFramesPerSecond / 2);
        } else {
            frames(60);
        }
        EXPECT_EQ(hold->rb->constraints(), c.at_press) << n;
        frames(2);
        EXPECT_EQ(hold->rb->constraints(), c.at_press & ~eng::kFreezePosition) << n;
    }
}

// The win's orbit: shown, it takes the orbit camera under itself where that camera stands, shows
// it and switches the game-play camera off; it then turns about the player at its speed on game
// time, so it stands still while the win panel keeps the game paused.
class OrbitTest : public test::EngineTest {};

TEST_F(OrbitTest, TheOrbitTakesOverTheViewAndTurnsAboutThePlayerOnGameTime) {
    camerarotationPlayer* orbit = nullptr;
    GameObject *rig = nullptr, *view = nullptr, *player = nullptr;
    eng::Camera* game_view = nullptr;
    load([&](eng::Scene& s) {
        player = &s.create("Player");
        player->transform().set_position({10, 0, 0});
        game_view = &s.create("MainCamera").add_component<eng::Camera>();
        view = &s.create("RotateCamera");
        view->transform().set_position({0, 5, 0});
        view->set_active(false);
        rig = &s.create("RotateCameraPlayer");
        rig->set_active(false);
        orbit = &rig->add_component<camerarotationPlayer>();
        orbit->rotationSpeed = 90;
        orbit->player = player;
        orbit->rotateCamera = view;
        orbit->cmBrain = &game_view->game_object();
    });
    frames(1);
    rig->set_active(true);
    EXPECT_EQ(view->parent(), rig);
    EXPECT_TRUE(view->active_self());
    EXPECT_NEAR(eng::distance(view->transform().position(), {0, 5, 0}), 0, 1e-5);
    EXPECT_FALSE(game_view->enabled());
    frames(kFramesPerSecond);
    const Vec3 from_player = rig->transform().position() - player->transform().position();
    EXPECT_NEAR(glm::length(from_player), 10, 1e-3);
    EXPECT_NEAR(from_player.x, 0, 0.2);  // a quarter turn from (-10, 0, 0)
    EXPECT_NEAR(from_player.y, 0, 1e-5);
    EXPECT_NEAR(eng::distance(view->transform().position(), player->transform().position()),
                std::sqrt(125.0f), 1e-3);
    eng::Time::set_time_scale(0);
    const Vec3 paused_at = rig->transform().position();
    frames(kFramesPerSecond);
    EXPECT_EQ(rig->transform().position(), paused_at);
    eng::Time::set_time_scale(1);
}

// ---------------------------------------------------------------- deaths that end levels

using story_test::StoryTest;

class LevelEndTest : public StoryTest {
  protected:
    // Moves the player next to `o`, strikes and lets go, then takes the player far away.
    void kill(GameObject& o) {
        player->transform().set_position(o.transform().position() + Vec3(1, 0, 0));
        gm->AttackController(true);
        gm->AttackController(false);
        player->transform().set_position({0, 0, -5000});
    }
    void run_a_while() {
        confirm_panels();
        player->transform().set_position({0, 0, -5000});
        frames(3 * kFramesPerSecond + 1);
    }
    int coins() { return engine.prefs().get_int("Coins", 0); }
};

// The jungle hunt is won once, at the third prey's end, whatever the order of the kills.
TEST_F(LevelEndTest, TheJungleHuntIsWonOnceInAnyKillOrder) {
    std::array<GameObject*, 3> prey{};
    cast = [&](eng::Scene& s) {
        auto& sheep = s.create("Sheep", levels[7]).add_component<sheep_controller_8>();
        auto& cattle = s.create("Cattle", levels[7]).add_component<cattle_controller>();
        auto& horse = s.create("Horse", levels[7]).add_component<horse_mover>();
        prey = {&sheep.game_object(), &cattle.game_object(), &horse.game_object()};
        for (int i = 0; i < 3; ++i) {
            prey[i]->add_component<eng::Animator>();
            prey[i]->transform().set_position({100.0f * i, 0, 0});
        }
        sheep.level8 = cattle.level8 = horse.level8 = true;
        sheep.horse8 = cattle.horse8 = horse.game_object();
        sheep.cattle8 = horse.cattle8 = cattle.game_object();
        cattle.sheep8 = horse.sheep8 = sheep.game_object();
    };
    std::array<int, 3> order{0, 1, 2};
    do {
        engine.prefs().set_int("Coins", 0);
        eng::log::clear();
        play(7);
        run_a_while();
        kill(*prey[order[0]]);
        kill(*prey[order[1]]);
        frames(4 * kFramesPerSecond);
        EXPECT_FALSE(orbit->active_self());
        kill(*prey[order[2]]);
        frames(4 * kFramesPerSecond);
        EXPECT_TRUE(orbit->active_self());
        frames(4 * kFramesPerSecond);
        EXPECT_TRUE(winPanel->active_self());
        eng::Time::set_time_scale(1);
        frames(10 * kFramesPerSecond);
        EXPECT_EQ(coins(), 100) << order[0] << order[1] << order[2];
        EXPECT_EQ(eng::log::count("The level is already won; another win is ignored."), 0u);
    } while (std::next_permutation(order.begin(), order.end()));
}

// The last level: its watcher starts the win once, in the frame the fourth pig is gone; each pig
// counts only itself.
TEST_F(LevelEndTest, TheLastLevelIsWonOnceHoweverManyFramesPass) {
    std::array<pig_controller*, 4> pigs{};
    level10winer* watcher = nullptr;
    cast = [&](eng::Scene& s) {
        watcher = &s.create("PigWatcher", levels[9]).add_component<level10winer>();
        eng::Ref<GameObject> level10winer::*slots[] = {&level10winer::pig1, &level10winer::pig2,
                                                       &level10winer::pig3, &level10winer::pig4};
        for (int i = 0; i < 4; ++i) {
            GameObject& o = s.create("Pig" + std::to_string(i + 1), levels[9]);
            o.add_component<eng::Animator>();
            o.transform().set_position({0, 0, 50.0f * i});
            pigs[i] = &o.add_component<pig_controller>();
            watcher->*slots[i] = o;
        }
    };
    play(9);
    run_a_while();
    for (int i = 0; i < 3; ++i) kill(pigs[i]->game_object());
    kill(pigs[3]->game_object());
    frames(2 * kFramesPerSecond - 1);
    EXPECT_FALSE(watcher->win);
    frames(2);
    EXPECT_TRUE(watcher->win);
    EXPECT_TRUE(orbit->active_self());
    for (int round = 0; round < 3; ++round) {
        eng::Time::set_time_scale(1);
        frames(20 * kFramesPerSecond);
    }
    EXPECT_TRUE(winPanel->active_self());
    EXPECT_EQ(coins(), 100);
    EXPECT_EQ(eng::log::count("The level is already won; another win is ignored."), 0u);
    for (auto* pig : pigs) EXPECT_EQ(pig->count, 1);
}

// The goal's cave ending runs on real time through a pause; the win it starts waits for the game
// to run again. A second entry into the goal starts nothing more.
TEST_F(LevelEndTest, TheCaveEndingGoesOnUnderAPauseAndTheWinWaitsForTheGame) {
    final_trigger* goal = nullptr;
    GameObject *cave = nullptr, *caveCamera = nullptr, *fade = nullptr;
    eng::SphereCollider* body = nullptr;
    cast = [&](eng::Scene& s) {
        body = &player->add_component<eng::SphereCollider>();
        GameObject& g = s.create("Goal", levels[6]);
        s.create("Marker", &g);
        goal = &g.add_component<final_trigger>();
        cave = hidden(s, "CaveCutscene", levels[6]);
        caveCamera = &s.create("CaveCamera", levels[6]);
        caveCamera->add_component<eng::Camera>().set_enabled(false);
        fade = hidden(s, "Fade", nullptr);
        goal->cavecutscene = cave;
        goal->caveCamera = caveCamera;
        goal->fadePanel = fade;
        goal->mainCamera = mainCamera;
        goal->controlls = offscreen;
        goal->miniMap = minimap;
    };
    play(6);
    confirm_panels();
    frames(10);
    goal->on_trigger_enter(*body);
    gm->Pause();
    goal->on_trigger_enter(*body);
    frames(6 * kFramesPerSecond);
    EXPECT_TRUE(cave->active_self());
    EXPECT_FALSE(player->active_self());
    EXPECT_TRUE(caveCamera->get_component<eng::Camera>()->enabled());
    EXPECT_FALSE(mainView->enabled());
    EXPECT_TRUE(orbit->active_self());  // the win has begun
    EXPECT_FALSE(winPanel->active_self());
    gm->Resume();
    frames(83);
    EXPECT_FALSE(winPanel->active_self());
    frames(1);
    EXPECT_TRUE(winPanel->active_self());
    EXPECT_EQ(coins(), 100);
    EXPECT_EQ(eng::log::count("The level is already won; another win is ignored."), 0u);
}

// The eating ending never plays over an end panel: it does not start once the win panel is up,
// and one started while another win was on its way stops at the panel, its own win ignored.
TEST_F(LevelEndTest, TheEatingEndingNeverRunsOverTheWinPanel) {
    final_trigger* goal = nullptr;
    GameObject *eat = nullptr, *fade = nullptr;
    cast = [&](eng::Scene& s) {
        GameObject& g = s.create("Goal", levels[7]);
        goal = &g.add_component<final_trigger>();
        eat = hidden(s, "EatCutscene", levels[7]);
        fade = hidden(s, "Fade", nullptr);
        goal->eat_cut_8 = eat;
        goal->fadePanel = fade;
    };
    play(7);
    confirm_panels();
    frames(1);
    gm->Level_Win(0);
    frames(kFramesPerSecond);
    ASSERT_TRUE(winPanel->active_self());
    goal->level_8();
    frames(10 * kFramesPerSecond);
    EXPECT_FALSE(eat->active_self());
    EXPECT_FALSE(fade->active_self());
    EXPECT_TRUE(player->active_self());
    EXPECT_TRUE(eng::log::contains("The level is over; the eating ending does not start."));

    // The prey's win (3.3 s to its panel) first, then the ending (0.8 s, 2 s, 3 s, then its win).
    engine.prefs().set_int("Coins", 0);
    eng::log::clear();
    play(7);
    confirm_panels();
    frames(1);
    gm->Level_Win(3);
    goal->level_8();
    frames(kFramesPerSecond);
    EXPECT_TRUE(fade->active_self());
    frames(2 * kFramesPerSecond);
    EXPECT_TRUE(eat->active_self());
    EXPECT_FALSE(player->active_self());
    frames(kFramesPerSecond);
    EXPECT_TRUE(winPanel->active_self());
    eng::Time::set_time_scale(1);
    frames(10 * kFramesPerSecond);
    EXPECT_EQ(coins(), 100);
    EXPECT_EQ(eng::log::count("The level is already won; another win is ignored."), 0u);
}

// The goal by level: the player's entry plays the goal's sound and shows the win effect in every
// level; levels 0, 1, 3 and 8 then start the win (the races hide their rivals at once), 4 and 6
// their scripted endings, and the others nothing more. A rival's entry fails any level.
TEST_F(LevelEndTest, TheGoalActsByLevel) {
    enum class Then { Win, Ending, Nothing };
    const Then by_level[] = {Then::Win,     Then::Win,    Then::Nothing, Then::Win, Then::Ending,
                             Then::Nothing, Then::Ending, Then::Nothing, Then::Win, Then::Nothing};
    final_trigger* goal = nullptr;
    GameObject *effect = nullptr, *fade = nullptr;
    eng::SphereCollider *body = nullptr, *rival_body = nullptr;
    int level = 0;
    cast = [&](eng::Scene& s) {
        body = &player->add_component<eng::SphereCollider>();
        GameObject& g = s.create("Goal", levels[level]);
        g.add_component<eng::AudioSource>().clip = eng::make_clip("goal_chime", 1);
        s.create("Marker", &g);
        goal = &g.add_component<final_trigger>();
        goal->racetiger = racer;
        goal->tiger1 = rival1;
        goal->tiger2 = rival2;
        fade = hidden(s, "Fade", nullptr);
        goal->fadePanel = fade;
        effect = hidden(s, "WinParticles", nullptr);
        gm->winParticles = effect;
        GameObject& rival = s.create("Rival");
        rival.set_tag("race");
        rival_body = &rival.add_component<eng::SphereCollider>();
    };
    for (level = 0; level < 10; ++level) {
        play(level);
        confirm_panels();
        frames(1);
        goal->on_trigger_enter(*body);
        EXPECT_TRUE(goal->get_component<eng::AudioSource>()->is_playing()) << level;
        EXPECT_TRUE(effect->active_self()) << level;
        EXPECT_EQ(orbit->active_self(), by_level[level] == Then::Win) << level;
        if (level == 3) {
            EXPECT_FALSE(racer->active_self());
        }
        if (level == 8) {
            EXPECT_FALSE(rival1->active_self() || rival2->active_self());
        }
        // Both endings have shown their fade 2.6 s in: the cave's from 1.5 s, the partner's
        // from 2.5 s.
        frames(static_cast<int>(2.6 * kFramesPerSecond));
        EXPECT_EQ(fade->active_self(), by_level[level] == Then::Ending) << level;
        EXPECT_FALSE(failPanel->active_self()) << level;
    }
    play(5);
    confirm_panels();
    frames(1);
    goal->on_trigger_enter(*rival_body);
    EXPECT_TRUE(failPanel->active_self());
}

}  // namespace

namespace {

// The runners run while the player is near (the goat only once it came within 20, then up to 50)
// and stand beyond; the cattle turn on a near player and calm down farther off.
TEST_F(KillTest, RunnersRunOnlyWithinTheirDistances) {
    struct Case {
        const char* name;
        eng::Behaviour& (*add)(GameObject&);
        float player_distance;
        bool runs;
    };
    const Case cases[] = {
        {"horse at 20", &add<horse_mover>, 20, true},
        {"horse at 20.01", &add<horse_mover>, 20.01f, false},
        {"sheep at 24.99", &add<sheep_controller_8>, 24.99f, true},
        {"sheep at 25.01", &add<sheep_controller_8>, 25.01f, false},
        {"goat at 30, not yet started", &add<sheep_controller_3>, 30, false},
        {"goat at 19", &add<sheep_controller_3>, 19, true},
    };
    for (const Case& c : cases) {
        build([&](GameObject& o) -> eng::Behaviour& {
            auto& path = o.scene().create("Path").add_component<waypoints>();
            for (float z : {0.0f, 1000.0f})
                o.scene().create("P", &path.game_object()).transform().set_position({0, 0, z});
            auto& r = c.add(o);
            static_cast<story_runner&>(r).waypoints = path;
            return r;
        });
        // The runner has been placed on its path's first point at the origin.
        player->transform().set_position({0, 0, -c.player_distance});
        frames(1);
        const auto& r = static_cast<story_runner&>(*kind);
        EXPECT_EQ(animal->get_component<eng::Animator>()->get_bool("run"), c.runs) << c.name;
        EXPECT_EQ(r.moveSpeed > 0, c.runs) << c.name;
    }
}

// Once started, the goat runs on with the player 45 behind, stands beyond 50 and then waits for
// the player within 20 again.
TEST_F(KillTest, TheGoatKeepsRunningOnceStartedUpToFifty) {
    build([&](GameObject& o) -> eng::Behaviour& {
        auto& path = o.scene().create("Path").add_component<waypoints>();
        for (float z : {0.0f, 1000.0f})
            o.scene().create("P", &path.game_object()).transform().set_position({0, 0, z});
        auto& goat = o.add_component<sheep_controller_3>();
        goat.waypoints = path;
        return goat;
    });
    auto& goat = static_cast<sheep_controller_3&>(*kind);
    auto place_player = [&](float behind) {
        player->transform().set_position(goat.transform().position() - Vec3(0, 0, behind));
        frames(1);
        return goat.moveSpeed > 0;
    };
    EXPECT_TRUE(place_player(19));
    EXPECT_TRUE(place_player(45));
    EXPECT_FALSE(place_player(50.5f));
    EXPECT_FALSE(goat.singleTime);
    EXPECT_FALSE(place_player(30));
    EXPECT_TRUE(place_player(19));
}

TEST_F(KillTest, CattleTurnOnANearPlayerAndCalmDownFarOff) {
    struct Case {
        const char* name;
        eng::Behaviour& (*add)(GameObject&);
        float face, between, calm;
    };
    const Case cases[] = {
        {"cattle_controller", &add<cattle_controller>, 4, 5, 6.5f},
        {"cattle_controller_2", &add<cattle_controller_2>, 7, 12, 16},
    };
    for (const Case& c : cases) {
        build(c.add);
        auto* animator = animal->get_component<eng::Animator>();
        player->transform().set_position({c.face, 0, 0});
        frames(1);
        EXPECT_TRUE(animator->get_bool("attack")) << c.name;
        EXPECT_NEAR(animal->transform().forward().x, 1, 1e-4) << c.name;
        player->transform().set_position({0, 0, c.between});
        frames(1);
        EXPECT_TRUE(animator->get_bool("attack")) << c.name << ": between";
        EXPECT_NEAR(animal->transform().forward().x, 1, 1e-4) << c.name << ": keeps its facing";
        player->transform().set_position({c.calm, 0, 0});
        frames(1);
        EXPECT_FALSE(animator->get_bool("attack")) << c.name;
    }
}

}  // namespace

namespace {

// The attack button reaches the story's wanderers whose own flag is on, an object above them hidden
// or not, on a release as on a press; each wanderer's own gate decides.
TEST_F(LevelEndTest, TheAttackReachesWanderersWhoseOwnFlagIsOn) {
    GameObject* herd = nullptr;
    std::array<Random_Runner_General*, 2> wanderers{};
    std::array<eng::Slider*, 2> health{};
    cast = [&](eng::Scene& s) {
        player->add_component<eng::Animator>().set_integer("Mode", 1001);
        herd = &s.create("Herd");
        for (int i = 0; i < 2; ++i) {
            GameObject& o = s.create("Warthog" + std::to_string(i), herd);
            o.add_component<eng::Animator>();
            wanderers[i] = &o.add_component<Random_Runner_General>();
            wanderers[i]->familyScene = true;
            wanderers[i]->damageRange = 5;
            wanderers[i]->damage = 10;
            health[i] = &s.create("Health", &o).add_component<eng::Slider>();
            health[i]->max_value = 100;
            health[i]->set_value(100);
            wanderers[i]->health = health[i];
        }
    };
    play(7);
    ASSERT_EQ(gm->Random_Runner_General.size(), 2u);
    herd->set_active(false);
    wanderers[1]->game_object().set_active(false);
    for (auto* w : wanderers) {
        w->player = player;
        w->dis = 1;
    }
    gm->AttackController(false);
    EXPECT_EQ(health[0]->value(), 90);
    EXPECT_EQ(health[1]->value(), 100);
}

}  // namespace
