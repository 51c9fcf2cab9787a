/*
 * Starts attack moves on a controller whose effects are plain hidden objects, and counts in frames
 * of 1/64 s when an effect appears and how long it stays. The fixture builds the scene and keeps
 * the controller in fx; shown_frames starts a move by name and samples one effect against a table
 * of delays and times. The last test stops game time and checks that a started move goes no
 * further.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/time.hpp"
#include "game/openworld/Attack_controller_Particles_Character.hpp"
#include "game/openworld/Player_movement_controller_open.hpp"
#include "support/engine_fixture.hpp"

using eng::GameObject;
using eng::Scene;

namespace {

// The player's effects with no animal found yet: each move only shows its effect for its time.
class AttackEffectsTest : public test::EngineTest {
  protected:
    void SetUp() override {
        load([this](Scene& s) {
            GameObject& player = s.create("Player");
            auto& attack = player.add_component<Player_movement_controller_open>();
            fx = &player.add_component<Attack_controller_Particles_Character>();
            fx->otherScript = attack;
            for (auto* slot : {&fx->frontSpikeAttack, &fx->fireStone1, &fx->fireStone2,
                               &fx->swardSplash, &fx->landParticles}) {
                GameObject& o = s.create("Effect", &player);
                o.set_active(false);
                *slot = &o;
            }
        });
        frames(1);
    }
    // The frames (at 1/64 s) during which `effect` was shown in the first four seconds of `move`.
    std::pair<int, int> shown_frames(const char* move, const eng::Ref<GameObject>& effect) {
        fx->call_method(move);
        int first = -1, last = -1;
        // Four seconds outlast the longest move here, FireStone's 3 s, so the next case starts
        // with this one over.
        for (int f = 0; f < 4 * 64; ++f) {
            // Sampled before the frame advances, so an effect shown by the call itself gives first
            // = 0.
            if (effect->active_self()) {
                if (first < 0) first = f;
                last = f;
            }
            frames(1);
        }
        return {first, last};
    }
    Attack_controller_Particles_Character* fx = nullptr;
};

TEST_F(AttackEffectsTest, EachEffectShowsAfterItsDelayForItsTime) {
    struct Case {
        const char* move;
        eng::Ref<GameObject> Attack_controller_Particles_Character::*effect;
        double before, shown;
    };
    using A = Attack_controller_Particles_Character;
    const Case cases[] = {
        {"FrontSpikes", &A::frontSpikeAttack, 0.4, 1.5},
        {"FireStone", &A::fireStone2, 0, 3},  // the glow at once, the flames join it 1 s in
        {"FireStone", &A::fireStone1, 1, 2},
        {"SwardSpash", &A::swardSplash, 0.3, 0.25},
        {"JumpLand", &A::landParticles, 1, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.move) + " after " + std::to_string(c.before));
        const auto [first, last] = shown_frames(c.move, fx->*c.effect);
        // 0.4 s is 25.6 frames, so a whole frame count can only come near it.
        EXPECT_NEAR(first / 64.0, c.before, 1.5 / 64);
        // last is inclusive, hence the 1: frames 26 to 121 are 96 frames, or 1.5 s. An effect
        // never shown leaves both at -1, which counts as 1/64 s and fails here.
        EXPECT_NEAR((last + 1 - first) / 64.0, c.shown, 1.5 / 64);
    }
}

TEST_F(AttackEffectsTest, TheEffectsWaitForAPausedGame) {
    eng::Time::set_time_scale(0);
    fx->FireStone();
    frames(5 * 64);
    EXPECT_TRUE(fx->fireStone2->active_self());
    EXPECT_FALSE(fx->fireStone1->active_self());
}

}  // namespace
