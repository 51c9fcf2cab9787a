// The open world's hunted animals on a small scene built in code: the player (tagged "Animal", its
// animator's "Mode" set by hand), the open-world manager with its coin label, damage meter and coin
// image, and the animal under test standing at the origin.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "engine/animation.hpp"
#include "engine/height_field.hpp"
#include "engine/log.hpp"
#include "engine/math.hpp"
#include "engine/physics.hpp"
#include "engine/ui.hpp"
#include "game/openworld/Attack_controller_Particles_Character.hpp"
#include "game/openworld/Attacker_general.hpp"
#include "game/openworld/Gamemanager_open.hpp"
#include "game/openworld/Horse_controller_general.hpp"
#include "game/openworld/Player_movement_controller_open.hpp"
#include "game/openworld/Random_Runner_General.hpp"
#include "game/openworld/Runner_general.hpp"
#include "support/engine_fixture.hpp"

using eng::GameObject;
using eng::Scene;
using eng::Vec3;

namespace {

// The "Mode" value that attack_mode() writes while an attack is playing. With 0 in its place the
// hit test takes no health.
constexpr int kAttack = 1001;

// Raw pointers into the loaded scene. They are good only until the next load, which is why start()
// fills the struct anew for each case.
struct World {
    GameObject* player = nullptr;
    eng::Animator* player_animator = nullptr;
    Gamemanager_open* gm = nullptr;
    eng::Slider* meter = nullptr;
    eng::Text* coins = nullptr;
    GameObject* cash = nullptr;
    GameObject* animals = nullptr;
};

// The manager, the player at `player_at` and a root for the animals.
World build_world(Scene& s, Vec3 player_at) {
    World w;
    auto& manager = s.create("Gamemanager");
    auto& canvas = s.create("Canvas");
    w.meter = &s.create("Meter", &canvas).add_component<eng::Slider>();
    w.meter->max_value = 100;
    w.coins = &s.create("Coins", &canvas).add_component<eng::Text>();
    w.cash = &s.create("cashHolder", &canvas);
    // The coin image starts hidden, so the death test can see the moment the reward shows it and
    // the moment the payment hides it again.
    w.cash->set_active(false);
    w.player = &s.create("Player");
    w.player->set_tag("Animal");
    w.player->transform().set_position(player_at);
    w.player_animator = &w.player->add_component<eng::Animator>();
    w.gm = &manager.add_component<Gamemanager_open>();
    w.gm->playerHealth = w.meter;
    w.gm->coinText = w.coins;
    w.gm->cashHolder = w.cash;
    w.animals = &s.create("Animals");
    return w;
}

// The parts every hunted animal carries: animator, health bar and blood.
template <class T>
T& hunted(Scene& s, GameObject& parent, const std::string& name, Vec3 at) {
    auto& o = s.create(name, &parent);
    o.set_tag("random");
    o.transform().set_position(at);
    o.add_component<eng::Animator>();
    auto& bar = s.create("Health", &o).add_component<eng::Slider>();
    bar.max_value = 100;
    auto& blood = s.create("Blood", &o);
    blood.set_active(false);
    // The bar and the blood are assigned after the component is added but before a frame has run,
    // since start() steps its frame only when the whole scene is built. Only the bar's maximum is
    // set here; the tests count on a full 100 after that frame.
    auto& a = o.template add_component<T>();
    a.health = &bar;
    a.bloodParticles = &blood;
    return a;
}

// Flat ground 40 units square from the origin, carrying a navigation mesh.
GameObject& flat_ground(Scene& s) {
    auto& ground = s.create("Ground");
    // 21 samples a side make 20 steps of 2 units, hence 40. The tests that use this ground put the
    // animal at its centre, (20, 0, 20), which leaves room for points behind it and for flight.
    ground.add_component<eng::Terrain>().data = std::make_shared<eng::HeightField>(
        eng::HeightField::from_function(21, 21, 2.0f, [](float, float) { return 0.0f; }));
    ground.add_component<eng::TerrainCollider>();
    return ground;
}

// A test sets `player_at` and `populate`, then calls start(), which builds the world first because
// `populate` hangs its animals under `w.animals`. The frame at the end lets the animals measure
// their distance to the player, which DamageApply() relies on. Table tests call start() once for
// each case, so pointers from the case before must not be used again.
class AnimalTest : public test::EngineTest {
  protected:
    World w;
    std::function<void(Scene&, World&)> populate;
    Vec3 player_at{4, 0, 0};

    void start() {
        load([this](Scene& s) {
            w = build_world(s, player_at);
            populate(s, w);
        });
        frames(1);
    }
    void attack_mode(bool on) { w.player_animator->set_integer("Mode", on ? kAttack : 0); }
    int stored_coins() { return engine.prefs().get_int("Coins", 0); }
    // Degrees of yaw between two rotations.
    static float turned(eng::Quat a, eng::Quat b) {
        // The dot product of two unit quaternions is the cosine of half the angle. fabs makes q
        // and -q, which are the same rotation, give the same result, and min keeps a rounding
        // error above 1 from turning acos into NaN.
        return glm::degrees(2.0f * std::acos(std::min(1.0f, std::fabs(glm::dot(a, b)))));
    }
};

// A prey that never flees (radius 0) and whose hits reach 4.
Runner_general& still_prey(Scene& s, World& w) {
    auto& p = hunted<Runner_general>(s, *w.animals, "Gazelle", {0, 0, 0});
    // `damage` is what a hit takes from this animal's own health, so the bar goes 100, 60, 20 and
    // the third hit kills.
    p.damage = 40;
    p.damageRange = 4;
    p.killReward = 50;
    return p;
}

}  // namespace

// ------------------------------------------------------------------ the hit test and cool-down

TEST_F(AnimalTest, HitTestReadsTheLastMeasuredDistanceTheAttackModeAndTheGameTimeCoolDown) {
    // Each case strikes, waits and strikes again. With 40 a hit, 100 means that neither counted,
    // 60 that only the first did and 20 that both did. The waits straddle the 1.5 s cool-down: 90
    // frames are about 1.41 s and 96 are exactly 1.5 s, so the limit itself already lets the next
    // hit through.
    struct Case {
        const char* name;
        float player_x;
        int frames_between;  // after the first hit (1/64 s each)
        bool pause_between;
        bool mode;
        float health_after;  // after the first hit and a second one
    };
    const Case cases[] = {
        {"a hit at exactly the range counts, a second at once is stopped", 4, 0, false, true, 60},
        {"just beyond the range nothing counts", 4.01f, 96, false, true, 100},
        {"1.4 s after the last hit does nothing", 4, 90, false, true, 60},
        {"after 1.5 s of game time the next hit counts", 4, 96, false, true, 20},
        {"the cool-down stands still while paused", 4, 200, true, true, 60},
        {"no attack playing, no hit", 4, 96, false, false, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player_at = {c.player_x, 0, 0};
        Runner_general* prey = nullptr;
        populate = [&](Scene& s, World& w) { prey = &still_prey(s, w); };
        start();
        attack_mode(c.mode);
        prey->DamageApply();
        // 200 paused frames are over 3 s of real time, twice the cool-down. The second hit is
        // still refused, so the wait must run on game time.
        if (c.pause_between) engine.set_time_scale(0);
        frames(c.frames_between);
        prey->DamageApply();
        EXPECT_FLOAT_EQ(prey->health->value(), c.health_after);
        // The engine is shared by the cases, so a time scale left at 0 would leave the next one
        // standing still.
        engine.set_time_scale(1);
    }
}

// ------------------------------------------------------------------ death and reward, shared

TEST_F(AnimalTest, ThirdHitKillsAndPaysOnceFourSecondsOfRealTimeLaterWhileTheGameIsPaused) {
    struct Case {
        const char* name;
        // Returning the base class lets one table drive three kinds of animal through the same
        // DamageApply() and the same death.
        std::function<HuntedAnimal&(Scene&, World&)> make;
        int reward_paid;
        int gone_frame;  // frames of 1/64 s of real time after the killing hit
    };
    // The written return type matters: without it the lambda would return a copy of the component
    // instead of a reference to the one in the scene.
    auto prey = [](Scene& s, World& w) -> HuntedAnimal& { return still_prey(s, w); };
    auto attacker = [](Scene& s, World& w) -> HuntedAnimal& {
        auto& a = hunted<Attacker_general>(s, *w.animals, "Hyena", {0, 0, 0});
        a.damage = 40;
        a.damageRangeenemy = 4;
        a.killReward = 100;
        return a;
    };
    auto wanderer = [](bool story) {
        // The inner lambda copies `story`, because the parameter is gone by the time the case is
        // built.
        return [story](Scene& s, World& w) -> HuntedAnimal& {
            auto& r = hunted<Random_Runner_General>(s, *w.animals, "Warthog", {0, 0, 0});
            r.familyScene = story;
            r.damage = 40;
            r.damageRange = 4;
            r.killReward = 30;
            return r;
        };
    };
    // The frames follow from the waits. 2.2 s is 140.8 frames, so it ends on frame 141; 1.8 s is
    // 115.2 frames, so 116 more lead to 257; 1.5 s is 96 frames and leads to 353. The wanderer of
    // the story scene goes after the first wait and skips the other two.
    const Case cases[] = {
        {"fleeing prey", prey, 50, 353},
        {"attacker", attacker, 100, 353},
        {"wanderer in the open world", wanderer(false), 30, 353},
        {"wanderer in the story scene pays nothing and goes early", wanderer(true), 0, 141},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from 7 shows that the reward is added to the stored coins and does not replace
        // them. It is set again for each case, since the payment of the case before would
        // otherwise be counted in.
        engine.prefs().set_int("Coins", 7);
        HuntedAnimal* animal = nullptr;
        populate = [&](Scene& s, World& w) { animal = &c.make(s, w); };
        start();
        // The reference turns false once the object is destroyed. `animal` is a plain pointer that
        // does not, so nothing may be read through it after that.
        eng::Ref<GameObject> object(&animal->game_object());
        attack_mode(true);
        for (int hit = 0; hit < 3; ++hit) {
            EXPECT_FALSE(animal->dying());
            animal->DamageApply();
            // 96 frames bring the cool-down to its end. There is no wait after the third hit, so
            // the frames counted further down start at the killing blow.
            if (hit < 2) frames(96);
        }
        ASSERT_TRUE(animal->dying());
        EXPECT_TRUE(animal->animator->get_bool("die"));
        EXPECT_FALSE(animal->scriptCalled);
        EXPECT_FALSE(animal->health->game_object().active_self());
        EXPECT_TRUE(animal->bloodParticles->active_self());

        // Paused by a panel; struck again as a special attack would, lifting the cool-down.
        engine.set_time_scale(0);
        // With the cool-down still on, the blow would be refused for that reason alone. Lifting it
        // shows that a dying animal takes the strike without starting a second death or a second
        // payment.
        animal->applyDamage = true;
        animal->DamageApply();
        EXPECT_FLOAT_EQ(animal->health->value(), 0);

        // Frames of 1/64 s since the killing hit: the waits of 2.2, 1.8 and 1.5 s each end on
        // the first frame that reaches them.
        int at = 0;
        // Takes frame numbers counted from the killing hit and steps only the difference, so the
        // numbers passed to it have to rise.
        auto until = [&](int frame) {
            frames(frame - at);
            at = frame;
        };
        until(140);
        EXPECT_FALSE(w.cash->active_self());
        EXPECT_TRUE(object);
        if (c.reward_paid) {
            until(141);
            EXPECT_TRUE(w.cash->active_self());
            until(255);  // 3.98 s
            EXPECT_EQ(stored_coins(), 7);
            until(257);  // 4.02 s
            EXPECT_EQ(stored_coins(), 7 + c.reward_paid);
            EXPECT_EQ(w.coins->text, std::to_string(7 + c.reward_paid));
            EXPECT_FALSE(w.cash->active_self());
            until(352);
            EXPECT_TRUE(object);
        }
        until(c.gone_frame);
        EXPECT_FALSE(object);
        // Over 3 s more, enough for a second payment set off by the extra strike above to show up.
        frames(200);
        EXPECT_EQ(stored_coins(), 7 + c.reward_paid);
        engine.set_time_scale(1);
    }
}

// The fall is a way out of its own: the prey is gone within two frames, where a killed one stays
// for 353, and neither the kill reward nor its waits come into play.
TEST_F(AnimalTest, PreyFallenToMinusThreeHundredGoesWithoutPaying) {
    Runner_general* prey = nullptr;
    populate = [&](Scene& s, World& w) { prey = &still_prey(s, w); };
    start();
    eng::Ref<GameObject> object(&prey->game_object());
    prey->transform().set_position({0, -300, 0});
    frames(2);
    EXPECT_FALSE(object);
    EXPECT_EQ(stored_coins(), 0);
}

// ------------------------------------------------------------------ turning

TEST_F(AnimalTest, WatchAttackAndFollowTurnAtTheirOwnSpeeds) {
    // The player stands square to the animal's side, so one frame's turn is 90 degrees times the
    // slerp factor: delta (1/64 s) times the speed.
    struct Case {
        const char* name;
        bool attacker;
        int lookToward;
        float watch_range;
        float expected_speed;
    };
    // In these cases the watching speed is half of `lookToward`, rounded up: 5 gives 3, 7 gives 4
    // and 6 gives 3. Attacking uses `lookToward` itself. At speed 3 a frame turns the animal 90 *
    // 3 / 64, about 4.2 degrees, and at speed 6 about 8.4.
    const Case cases[] = {
        {"prey 5 watches at 3", false, 5, 30, 3},
        {"prey 7 watches at 4", false, 7, 30, 4},
        {"attacker 6 watches at 3", true, 6, 30, 3},
        {"attacker 6 attacks at 6", true, 6, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player_at = {c.attacker ? 2.0f : 20.0f, 0, 0};
        HuntedAnimal* animal = nullptr;
        populate = [&](Scene& s, World& w) {
            if (c.attacker) {
                auto& a = hunted<Attacker_general>(s, *w.animals, "Hyena", {0, 0, 0});
                a.lookToward = c.lookToward;
                a.looktowardrange = c.watch_range;
                // The attacker's player stands at 2. A radius of 1 leaves him outside the attack
                // but within the watch range of 30, while a radius of 3 takes him into the attack.
                // The follow range of 0 keeps following out of both cases.
                a.attackRadius = c.watch_range > 0 ? 1 : 3;
                a.attackRadiusBack = 100;
                a.followRange = 0;
                animal = &a;
            } else {
                auto& p = hunted<Runner_general>(s, *w.animals, "Gazelle", {0, 0, 0});
                p.lookToward = c.lookToward;
                p.looktowardrange = c.watch_range;
                animal = &p;
            }
        };
        start();
        // The frame inside start() has already turned the animal a little, so it is set back to
        // face +z and the next frame is measured alone.
        animal->transform().set_rotation(eng::Quat(1, 0, 0, 0));
        frames(1);
        EXPECT_NEAR(turned(eng::Quat(1, 0, 0, 0), animal->transform().rotation()),
                    90.0f * c.expected_speed / 64.0f, 1e-3f);
    }
}

// ------------------------------------------------------------------ the prey's flee

TEST_F(AnimalTest, FleeEndsAtExactlyHalfAUnitFromItsPoint) {
    struct Case {
        float away;
        bool still_fleeing;
    };
    for (Case c : {Case{0.5f, false}, Case{0.51f, true}}) {
        SCOPED_TRACE(c.away);
        Runner_general* prey = nullptr;
        // With its radius of 0 the prey starts no flee by itself, and it has no agent to move it.
        // The flee set by hand below therefore ends, or goes on, by the distance alone.
        populate = [&](Scene& s, World& w) { prey = &still_prey(s, w); };
        start();
        prey->isrunAway = true;
        prey->runawayDestination = prey->transform().position() + Vec3(c.away, 0, 0);
        frames(1);
        EXPECT_EQ(prey->isrunAway, c.still_fleeing);
    }
}

// The player at 3 is within `Radius` 5, so a flee begins and a point is searched for. With no mesh
// to find one on, the destination becomes the prey's own position. That lies 0 away, within the
// half unit that ends a flee, so the flee is over in the frame it began and the next frame tries
// again. The prey must not move or stay stuck in the fleeing state.
TEST_F(AnimalTest, FleePointOffTheMeshIsTheAnimalsOwnPlaceSoTheFleeEndsAndIsTriedAgain) {
    // No ground here, so no navigation mesh: every search finds nothing.
    player_at = {3, 0, 0};
    Runner_general* prey = nullptr;
    populate = [&](Scene& s, World& w) {
        prey = &still_prey(s, w);
        prey->Radius = 5;
        prey->radiusBack = 10;
        prey->runawayDistance = 20;
    };
    start();
    const Vec3 home = prey->transform().position();
    for (int frame = 0; frame < 3; ++frame) {
        // Each frame starts a flee (the player is close) for its own place, and ends it at once.
        frames(1);
        EXPECT_FALSE(prey->check);
        EXPECT_EQ(prey->runawayDestination, home);
        EXPECT_FALSE(prey->isrunAway);
        EXPECT_EQ(prey->transform().position(), home);
    }
}

// ------------------------------------------------------------------ the attacker

namespace {

// The ranges nest around the animal: it attacks within 3, can follow between 4 and 10 once it has
// attacked, and watches up to 20. `damage` and `damageRangeenemy` describe the hits it takes, two
// of which kill it, while `damageToPlayer` and `playerDamageRange` describe the blows it gives.
Attacker_general& hyena(Scene& s, World& w) {
    auto& a = hunted<Attacker_general>(s, *w.animals, "Hyena", {0, 0, 0});
    a.attackRadius = 3;
    a.attackRadiusBack = 30;
    a.followRange = 10;
    a.followSpeed = 4;
    a.lookToward = 6;
    a.looktowardrange = 20;
    a.damageToPlayer = 10;
    a.playerDamageRange = 4;
    a.damage = 50;
    a.damageRangeenemy = 5;
    return a;
}

}  // namespace

TEST_F(AnimalTest, AttackerFollowsOnlyAfterItsFirstAttackAndNotFromItsDeadBand) {
    struct Case {
        const char* name;
        bool attacked_first;
        float player_x;
        bool follows;
    };
    const Case cases[] = {
        {"never attacked: a player at 5 is only watched", false, 5, false},
        {"after an attack, 3.5 lies in the dead band", true, 3.5f, false},
        {"after an attack, 4 starts the follow", true, 4, true},
        {"beyond the follow range nothing starts", true, 10.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A player at 2 is inside the attack radius of 3, so the frame in start() makes the first
        // attack. He is then moved to the distance under test, and one more frame decides whether
        // a follow starts.
        player_at = {c.attacked_first ? 2.0f : c.player_x, 0, 0};
        Attacker_general* a = nullptr;
        populate = [&](Scene& s, World& w) { a = &hyena(s, w); };
        start();
        EXPECT_EQ(a->animator->get_bool("attack"), c.attacked_first);
        w.player->transform().set_position({c.player_x, 0, 0});
        frames(1);
        // The first step of a follow comes 0.1 s after its start, so the pending call is checked
        // here and not a change of place.
        EXPECT_EQ(a->is_invoking("Follow_Player"), c.follows);
        EXPECT_EQ(a->animator->get_bool("run"), c.follows);
    }
}

// Frame 0 is the one that start() runs. The first blow comes 2 s later, on frame 128. The rest
// follow at 5 * 64 + 1 = 321 frames, on 449 and 770; the next would be on 1091, past the 832
// frames run here. Three blows of 10 leave the meter at 30.
TEST_F(AnimalTest, AttackerBlowsLandTwoSecondsInThenEveryFiveSecondsAndAFrame) {
    player_at = {2, 0, 0};
    Attacker_general* a = nullptr;
    populate = [&](Scene& s, World& w) { a = &hyena(s, w); };
    start();  // the first attack frame
    std::vector<int> blows;
    for (int f = 1; f <= 64 * 13; ++f) {
        // The meter rises as the player is hurt, so comparing it on both sides of a single frame
        // gives the exact frame of the blow.
        const float before = w.meter->value();
        frames(1);
        if (w.meter->value() > before) blows.push_back(f);
    }
    EXPECT_EQ(blows, (std::vector<int>{128, 128 + 321, 128 + 2 * 321}));
    EXPECT_FLOAT_EQ(w.meter->value(), 30);
}

// The kill comes 1 s into the 2 s wind-up, with `damage` raised to 100 so that one hit is enough.
// The 128 frames after it run well past the moment when the blow was due, so an untouched meter
// shows that dying calls it off.
TEST_F(AnimalTest, AttackerKilledDuringItsWindUpLandsNoBlow) {
    player_at = {2, 0, 0};
    Attacker_general* a = nullptr;
    populate = [&](Scene& s, World& w) { a = &hyena(s, w); };
    start();
    frames(64);
    attack_mode(true);
    a->damage = 100;
    a->DamageApply();
    ASSERT_TRUE(a->dying());
    frames(128);
    EXPECT_FLOAT_EQ(w.meter->value(), 0);
}

// The speed is 6 + 50 = 56, so one step turns 56/64 of the 90 degrees, which is 78.75. The
// rotation is set back after the follow has started. Of the 7 frames that come next, the sixth
// ends at 0.094 s and the seventh at 0.109 s, so exactly one step falls due and the measured angle
// is that step alone.
TEST_F(AnimalTest, FollowingAttackerTurnsAtLookTowardPlusFifty) {
    player_at = {2, 0, 0};
    Attacker_general* a = nullptr;
    populate = [&](Scene& s, World& w) { a = &hyena(s, w); };
    start();
    w.player->transform().set_position({5, 0, 0});
    frames(1);
    ASSERT_TRUE(a->is_invoking("Follow_Player"));
    a->transform().set_rotation(eng::Quat(1, 0, 0, 0));
    frames(7);  // its first step comes 0.1 s later
    EXPECT_NEAR(turned(eng::Quat(1, 0, 0, 0), a->transform().rotation()), 90.0f * 56 / 64, 1e-2f);
}

// The follow moves `followSpeed` units a second of game time: two frame rates follow alike.
TEST(AttackerFollowTest, FollowCoversTheSameGroundAtThirtyAndAtOneHundredTwentyFramesASecond) {
    eng::log::set_echo(false);
    std::vector<float> left;
    for (double fps : {30.0, 120.0}) {
        // A fresh engine for each rate, because the length of a frame is fixed by the clock it is
        // built with. The fixture's own step of 1/64 s would not do here.
        eng::Engine engine(std::make_unique<eng::ManualFrameClock>(1.0 / fps));
        World w;
        Attacker_general* a = nullptr;
        engine.register_scene("test", [&](Scene& s) {
            w = build_world(s, {0.5f, 0, 0});
            a = &hyena(s, w);
            a->attackRadius = 1;
            // The follow range has to cover the 40 units the player draws back to, or no follow
            // would start. Before that he stands at 0.5, inside the attack radius of 1, since a
            // follow needs a first attack.
            a->followRange = 50;
            a->attackRadiusBack = 100;
            a->playerDamageRange = 0;
        });
        engine.load_scene_now("test");
        engine.step();                                   // attacks
        w.player->transform().set_position({40, 0, 0});  // draws back: the follow starts
        // 45 frames at 30 a second and 180 at 120, the same 1.5 s of game time.
        const int frames = static_cast<int>(std::lround(1.5 * fps));
        for (int i = 0; i < frames; ++i) engine.step();
        left.push_back(40 - a->transform().position().x);
    }
    // 1.5 s at 4 a second, less the first 0.1 s before the first step.
    EXPECT_NEAR(left[0], 40 - 5.6f, 0.05f);
    EXPECT_NEAR(left[1], left[0], 0.05f);
    eng::log::set_echo(true);
}

// ------------------------------------------------------------------ the horse

TEST_F(AnimalTest, HorseHurtsItselfFromWithinItsRadiusAndOnlyFallsDead) {
    player_at = {3, 0, 0};
    Horse_controller_general* h = nullptr;
    populate = [&](Scene& s, World& w) {
        // Built by hand and not through hunted(), so this animal has neither a blood object nor
        // the "random" tag.
        auto& o = s.create("Zebra", w.animals);
        o.add_component<eng::Animator>();
        auto& bar = s.create("Health", &o).add_component<eng::Slider>();
        bar.max_value = 100;
        h = &o.add_component<Horse_controller_general>();
        h->attacker = true;
        h->runner = true;  // both parts: two hit tests a frame, the cool-down stops the second
        h->Radius = 5;
        h->radiusBack = 10;
        h->damage = 50;
        h->damageRange = 4;
        h->health = &bar;
    };
    start();
    eng::Ref<GameObject> object(&h->game_object());
    // Nothing in this test calls DamageApply(): the horse runs its own hit test each frame while
    // the player is near and attacking. It is therefore struck on the 97th frame after the last
    // hit, where a call made from outside after 96 frames would already count.
    attack_mode(true);
    frames(1);
    EXPECT_FLOAT_EQ(h->health->value(), 50);
    frames(96);
    EXPECT_FLOAT_EQ(h->health->value(), 50);
    frames(1);
    EXPECT_FLOAT_EQ(h->health->value(), 0);
    EXPECT_TRUE(h->animator->get_bool("die"));
    EXPECT_FALSE(h->scriptCalled);
    // 7 s is longer than the 353 frames, about 5.5 s, after which other killed animals are gone.
    // The horse stays where it fell, keeps its bar and pays nothing.
    frames(64 * 7);
    EXPECT_TRUE(object);
    EXPECT_TRUE(h->health->game_object().active_self());
    EXPECT_EQ(stored_coins(), 0);
}

// ------------------------------------------------------------------ the player's attack

TEST_F(AnimalTest, PlayerAttackFacesAndHitsTheNearestLiveTarget) {
    struct Case {
        const char* name;
        float near_x;     // the nearest prey, straight ahead along x
        bool near_dying;  // killed before the press
        bool hit;         // the nearest lost health
    };
    // Two limits are tried, and both leave out the limit itself: the player turns to a target
    // nearer than 12 and strikes one nearer than 10. In the last case the nearest prey is already
    // dying, so the search settles on the other one at 12.5, which is too far to be faced or hit.
    const Case cases[] = {
        {"exactly 12 is neither faced nor hit", 12, false, false},
        {"11 is faced, not hit", 11, false, false},
        {"exactly 10 is faced, not hit", 10, false, false},
        {"9.99 is faced and hit", 9.99f, false, true},
        {"a dying prey is passed over for the next, 12.5 off", 5, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player_at = {0, 0, 0};
        Runner_general *near = nullptr, *other = nullptr;
        Player_movement_controller_open* attack = nullptr;
        eng::Rigidbody* body = nullptr;
        populate = [&](Scene& s, World& w) {
            near = &hunted<Runner_general>(s, *w.animals, "Near", {c.near_x, 0, 0});
            other = &hunted<Runner_general>(s, *w.animals, "Other", {0, 0, -12.5f});
            // A reach of 20 on the prey's side covers both distances, so a missing hit can come
            // only from the player's own limit of 10.
            for (auto* p : {near, other}) {
                p->damage = 100;
                p->damageRange = 20;
            }
            // One hit has to kill in the dying case. In the others 10 leaves the prey alive at 90,
            // which tells a hit from a miss.
            near->damage = c.near_dying ? 100 : 10;
            body = &w.player->add_component<eng::Rigidbody>();
            body->set_use_gravity(false);
            attack = &w.player->add_component<Player_movement_controller_open>();
            attack->rb = body;
            attack->animator = w.player_animator;
        };
        start();
        attack_mode(true);
        if (c.near_dying) near->DamageApply();
        // A yaw of 45 points at neither prey, so a turn toward one of them can be told from no
        // turn at all.
        w.player->transform().set_rotation(eng::from_euler_degrees({0, 45, 0}));
        attack->Attack(true);
        GameObject* expected = c.near_dying ? &other->game_object() : &near->game_object();
        // The nearest live animal is remembered even when it is too far to be faced or hit. The
        // special attacks strike this same target.
        EXPECT_EQ(attack->closestAnimal.get(), expected);
        if (eng::distance(expected->transform().position(), Vec3(0)) >= 12) {
            EXPECT_NEAR(eng::euler_degrees(w.player->transform().rotation()).y, 45, 1e-3f);
        } else {
            Vec3 f = w.player->transform().forward();
            Vec3 to = glm::normalize(expected->transform().position());
            EXPECT_NEAR(glm::dot(f, to), 1, 1e-4f);
        }
        EXPECT_FLOAT_EQ(near->health->value(), c.near_dying ? 0 : (c.hit ? 90 : 100));
        EXPECT_FLOAT_EQ(other->health->value(), 100);
        EXPECT_EQ(body->constraints(), eng::kFreezeAll);
        // Letting go does not free the body at once. It stays frozen for 60 more frames, about
        // 0.94 s, and on the next one keeps only its rotation locked.
        attack->Attack(false);
        frames(60);
        EXPECT_EQ(body->constraints(), eng::kFreezeAll);
        frames(1);
        EXPECT_EQ(body->constraints(), eng::kFreezeRotation);
    }
}

// After the first press the first prey is moved to 50, which leaves the second, at 8, as the
// nearest and within reach. A new search would choose it and strike it. That the target stays the
// first and the second keeps its 100 shows that in states 2 and 3 a press does neither.
TEST_F(AnimalTest, PressWhileJumpingOrFallingKeepsTheLastTargetAndHitsNothing) {
    for (int state : {2, 3}) {
        SCOPED_TRACE(state);
        player_at = {0, 0, 0};
        Runner_general *first = nullptr, *second = nullptr;
        Player_movement_controller_open* attack = nullptr;
        populate = [&](Scene& s, World& w) {
            first = &hunted<Runner_general>(s, *w.animals, "First", {5, 0, 0});
            second = &hunted<Runner_general>(s, *w.animals, "Second", {0, 0, 8});
            for (auto* p : {first, second}) {
                p->damage = 10;
                p->damageRange = 20;
            }
            attack = &w.player->add_component<Player_movement_controller_open>();
            attack->animator = w.player_animator;
        };
        start();
        attack_mode(true);
        attack->Attack(true);
        ASSERT_EQ(attack->closestAnimal.get(), &first->game_object());
        first->transform().set_position({50, 0, 0});
        frames(97);  // past the hit cool-down
        w.player_animator->set_integer("State", state);
        attack->Attack(true);
        EXPECT_EQ(attack->closestAnimal.get(), &first->game_object());
        EXPECT_FLOAT_EQ(second->health->value(), 100);
    }
}

// The limit is strict here: at exactly 0.5 the wanderer keeps its point, whereas a fleeing prey at
// 0.5 counts as arrived.
TEST_F(AnimalTest, WandererTakesANewPointOnlyWithinHalfAUnitOfItsOwn) {
    struct Case {
        float away;
        bool new_point;
    };
    for (Case c : {Case{0.5f, false}, Case{0.49f, true}}) {
        SCOPED_TRACE(c.away);
        player_at = {50, 0, 0};
        // This `w` hides the fixture's World of the same name, so the builder below takes its
        // world as `world`.
        Random_Runner_General* w = nullptr;
        populate = [&](Scene& s, World& world) {
            w = &hunted<Random_Runner_General>(s, *world.animals, "Warthog", {0, 0, 0});
            w->runawayDistance = 10;
        };
        start();
        const Vec3 point = w->transform().position() + Vec3(c.away, 0, 0);
        // The wanderer may have chosen a point during start(), so the one under test is written
        // over it afterwards.
        w->runawayDestination = point;
        frames(1);
        // No mesh here: a new point is the wanderer's own place.
        EXPECT_EQ(w->runawayDestination, c.new_point ? w->transform().position() : point);
    }
}

// The health left after the hit decides: 12 - 10 = 2 sends the attacker back, 12.5 - 10 = 2.5 does
// not, and 5 falls to nothing, so even a killing hit sends it back. The player stands 2 units in
// front of it on +z, and the point 5 units behind, (20, 15), is well inside the ground, where the
// agent can find a path.
TEST_F(AnimalTest, AttackerLeftWithTwoOrLessIsSentBackFiveUnitsBehindItself) {
    struct Case {
        float health_before;  // the hit takes 10
        bool backs_off;
    };
    for (Case c : {Case{12, true}, Case{12.5f, false}, Case{5, true}}) {
        SCOPED_TRACE(c.health_before);
        player_at = {20, 0, 22};
        Attacker_general* a = nullptr;
        eng::NavMeshAgent* agent = nullptr;
        Player_movement_controller_open* attack = nullptr;
        populate = [&](Scene& s, World& w) {
            flat_ground(s);
            a = &hunted<Attacker_general>(s, *w.animals, "Hyena", {20, 0, 20});
            a->damage = 10;
            a->damageRangeenemy = 5;
            // With a radius of 0 it does not start an attack of its own, so the path seen below
            // comes from being hit.
            a->attackRadius = 0;
            agent = &a->game_object().add_component<eng::NavMeshAgent>();
            attack = &w.player->add_component<Player_movement_controller_open>();
            attack->animator = w.player_animator;
        };
        start();
        a->transform().set_rotation(eng::Quat(1, 0, 0, 0));  // facing +z: behind it lies -z
        // Set only after the first frame, by which time the bar has been filled.
        a->health->set_value(c.health_before);
        attack_mode(true);
        attack->Attack(true);
        EXPECT_EQ(agent->has_path(), c.backs_off);
        // The agent stops steering the rotation, so the animal backs away still facing the player
        // instead of turning to follow its path.
        EXPECT_EQ(agent->update_rotation, !c.backs_off);
        if (c.backs_off) {
            EXPECT_NEAR(agent->destination().x, 20, 0.1f);
            EXPECT_NEAR(agent->destination().z, 15, 0.1f);
        }
    }
}

// ------------------------------------------------------------------ the special attacks' blow

TEST_F(AnimalTest, SpecialAttackStrikesTheLastTargetForAHundredWithinItsNewReach) {
    enum class Kind { Prey, Wanderer, Attacker };
    struct Case {
        const char* name;
        Kind kind;
        float distance;
        float health_before;
        bool dies;
        bool backs_off;
    };
    // The special attack sets the target's `damage` to 100 and widens its reach to 8, or to 15 for
    // an attacker, before striking. In the first case the button has just taken 40 and started the
    // cool-down, yet the blow still kills, so it does not wait for it. An attacker left with 5 or
    // less is sent back even when the blow misses: at 15.5 units, 5 retreats and 6 stays.
    const Case cases[] = {
        {"prey the attack button struck a moment ago", Kind::Prey, 3, 100, true, false},
        {"prey within 8", Kind::Prey, 7.9f, 100, true, false},
        {"prey beyond 8", Kind::Prey, 8.5f, 100, false, false},
        {"wanderer within 8", Kind::Wanderer, 7.9f, 100, true, false},
        {"wanderer beyond 8", Kind::Wanderer, 8.5f, 100, false, false},
        {"attacker within 15, killed and sent back", Kind::Attacker, 14.9f, 100, true, true},
        {"attacker beyond 15 at 5 is sent back", Kind::Attacker, 15.5f, 5, false, true},
        {"attacker beyond 15 at 6 stays", Kind::Attacker, 15.5f, 6, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player_at = {20 - c.distance, 0, 20};
        HuntedAnimal* animal = nullptr;
        eng::NavMeshAgent* agent = nullptr;
        Player_movement_controller_open* attack = nullptr;
        Attack_controller_Particles_Character* fx = nullptr;
        populate = [&](Scene& s, World& w) {
            flat_ground(s);
            const Vec3 at{20, 0, 20};
            if (c.kind == Kind::Prey) {
                animal = &hunted<Runner_general>(s, *w.animals, "Gazelle", at);
                static_cast<Runner_general*>(animal)->damageRange = 4;
            } else if (c.kind == Kind::Wanderer) {
                animal = &hunted<Random_Runner_General>(s, *w.animals, "Warthog", at);
                static_cast<Random_Runner_General*>(animal)->damageRange = 4;
            } else {
                auto& a = hunted<Attacker_general>(s, *w.animals, "Hyena", at);
                a.damageRangeenemy = 5;
                agent = &a.game_object().add_component<eng::NavMeshAgent>();
                animal = &a;
            }
            animal->damage = 40;
            attack = &w.player->add_component<Player_movement_controller_open>();
            attack->animator = w.player_animator;
            fx = &w.player->add_component<Attack_controller_Particles_Character>();
            // The special attack takes its target from this component, so Attack() has to run once
            // before FrontSpikes() for there to be one.
            fx->otherScript = attack;
        };
        start();
        animal->transform().set_rotation(eng::Quat(1, 0, 0, 0));  // facing +z: behind it lies -z
        animal->health->set_value(c.health_before);
        frames(1);  // the animal measures its distance
        attack_mode(true);
        attack->Attack(true);  // finds the target; within its own 4 the button's hit lands too
        ASSERT_EQ(attack->closestAnimal.get(), &animal->game_object());
        // No frame runs between this call and the checks, so the new values, the blow and the
        // retreat must all be done when it returns.
        fx->FrontSpikes();
        // Holds for the misses as well: the target keeps the raised values even when it was out of
        // reach.
        EXPECT_EQ(animal->damage, 100);
        EXPECT_EQ(animal->dying(), c.dies);
        EXPECT_EQ(animal->health->value() <= 0, c.dies);
        // The reach has a different home in each concrete type, so `c.kind` picks the cast and
        // must agree with the type created in `populate`.
        if (c.kind == Kind::Attacker) {
            EXPECT_FLOAT_EQ(static_cast<Attacker_general*>(animal)->damageRangeenemy, 15);
            EXPECT_EQ(agent->has_path(), c.backs_off);
            EXPECT_EQ(agent->update_rotation, !c.backs_off);
        } else if (c.kind == Kind::Prey) {
            EXPECT_FLOAT_EQ(static_cast<Runner_general*>(animal)->damageRange, 8);
        } else {
            EXPECT_FLOAT_EQ(static_cast<Random_Runner_General*>(animal)->damageRange, 8);
        }
    }
}

// The player is 3 units away on the -x side, within `Radius` 5, so the horse flees in the frame
// that start() runs and logs its point then. The patterns must match a whole line, which fixes the
// format as well: two decimals for the point and the normal, five for the rotation.
TEST_F(AnimalTest, FleeingHorseLogsItsPointItsGroundAndItsStop) {
    player_at = {17, 0, 20};
    Horse_controller_general* h = nullptr;
    populate = [&](Scene& s, World& w) {
        auto& ground = flat_ground(s);
        auto& o = s.create("Zebra", w.animals);
        o.transform().set_position({20, 0, 20});
        o.add_component<eng::Animator>();
        o.add_component<eng::NavMeshAgent>().speed = 8;
        auto& bar = s.create("Health", &o).add_component<eng::Slider>();
        bar.max_value = 100;
        h = &o.add_component<Horse_controller_general>();
        h->runner = true;
        h->Radius = 5;
        h->radiusBack = 10;
        h->runawayDistance = 15;
        h->terrain = &ground;
        h->health = &bar;
    };
    start();
    const std::regex point(R"(run away \((-?\d+\.\d\d), (-?\d+\.\d\d), (-?\d+\.\d\d)\))");
    const std::regex normal(R"(Terrain normal: \(0\.00, 1\.00, 0\.00\))");
    const std::regex rotation(
        R"(\((-?\d+\.\d{5}), (-?\d+\.\d{5}), (-?\d+\.\d{5}), (-?\d+\.\d{5})\))");
    auto count = [](const std::regex& re) {
        int n = 0;
        for (const auto& line : eng::log::history())
            if (std::regex_match(line.text, re)) ++n;
        return n;
    };
    std::smatch m;
    std::string first;
    for (const auto& line : eng::log::history())
        if (std::regex_match(line.text, point)) first = line.text;
    // Matched again on `first`, because the match results refer into the string they came from and
    // that string has to outlive them.
    ASSERT_TRUE(std::regex_match(first, m, point)) << "no run-away line";
    // Two decimals can be off by 0.005; the rest of the tolerance is room for float error.
    EXPECT_NEAR(std::stof(m[1]), h->runawayDestination.x, 0.0051f);
    EXPECT_NEAR(std::stof(m[3]), h->runawayDestination.z, 0.0051f);
    EXPECT_EQ(count(normal), 0);
    // 8 frames are 0.125 s, just past the 0.1 s mark. The 32 frames further down bring the total
    // to 0.625 s, just past the second alignment at 0.6 s.
    frames(8);  // the first alignment, 0.1 s in
    EXPECT_EQ(count(normal), 1);
    EXPECT_EQ(count(rotation), 1);
    frames(32);  // and every 0.5 s after it
    EXPECT_EQ(count(normal), 2);
    // At speed 8 the flight of about 15 units takes some 2 s, so 30 s leave ample time to arrive
    // and log the stop.
    frames(64 * 30);  // long enough to arrive
    ASSERT_FALSE(h->isrunAway);
    int stops = 0;
    for (const auto& line : eng::log::history()) stops += line.text == "stop runaway";
    EXPECT_GE(stops, 1);
}
