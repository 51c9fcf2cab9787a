// The hunted animals the scenes stand, checked against the rules that keep the hunt fair: prey
// flee slower than a running cheetah and stay within a hit's reach of one that keeps up, attackers
// follow faster than a walk and slower than a run and die in a few hits, every animal stands on
// the navigation mesh with its rig complete; the story's wanderers pay nothing.
#include <gtest/gtest.h>

#include <string>

#include "engine/navigation.hpp"
#include "engine/physics.hpp"
#include "engine/ui.hpp"
#include "game/openworld/Attacker_general.hpp"
#include "game/openworld/Horse_controller_general.hpp"
#include "game/openworld/Random_Runner_General.hpp"
#include "game/openworld/Runner_general.hpp"
#include "scenes/scenes.hpp"
#include "services/animal_controller.hpp"
#include "support/engine_fixture.hpp"

namespace {

class AnimalsSceneTest : public test::EngineTest {
  protected:
    void SetUp() override { scenes::register_all(engine); }
};

}  // namespace

TEST_F(AnimalsSceneTest, OpenWorldHerdsAreCatchableBeatableAndStandOnTheMesh) {
    engine.load_scene_now(scenes::kOpenWorldScene);
    frames(1);
    auto* controller = engine.find_path("Player")->get_component<svc::AnimalController>();
    ASSERT_NE(controller, nullptr);
    eng::GameObject* herds = engine.find_path("Animals");
    ASSERT_NE(herds, nullptr);
    int prey = 0, wanderers = 0, attackers = 0, dinos = 0, horses = 0;
    for (eng::GameObject* o : herds->children()) {
        SCOPED_TRACE(o->name());
        ASSERT_NE(o->transform().find("Health"), nullptr);
        EXPECT_NE(o->get_component<eng::Rigidbody>(), nullptr);
        EXPECT_NE(o->get_component<eng::Collider>(), nullptr);
        auto* agent = o->get_component<eng::NavMeshAgent>();
        if (agent) {
            EXPECT_TRUE(agent->is_on_nav_mesh());
        }
        if (auto* p = o->get_component<Runner_general>()) {
            ++prey;
            EXPECT_EQ(o->tag(), "random");
            ASSERT_NE(agent, nullptr);
            EXPECT_LT(agent->speed, controller->run_speed);
            EXPECT_GE(p->damageRange, 2.0f);  // a cheetah at its heels is within reach
            EXPECT_GT(p->killReward, 0);
            EXPECT_LE(p->Radius, p->radiusBack);
        } else if (auto* w = o->get_component<Random_Runner_General>()) {
            ++wanderers;
            EXPECT_EQ(o->tag(), "random");
            EXPECT_FALSE(w->familyScene);
            EXPECT_LT(w->runSpeed, controller->run_speed);
        } else if (auto* a = o->get_component<Attacker_general>()) {
            ++attackers;
            dinos += a->isDino;
            EXPECT_EQ(o->tag(), "random");
            EXPECT_GT(a->followSpeed, controller->walk_speed);
            EXPECT_LT(a->followSpeed, controller->run_speed);
            EXPECT_GE(a->damageRangeenemy, a->attackRadius);  // it can be hit where it bites
            EXPECT_LE((100 + a->damage - 1) / a->damage, 4);  // a few hits kill it
            if (a->isDino) {
                EXPECT_TRUE(a->dinoParticles);
            }
        } else if (o->get_component<Horse_controller_general>()) {
            ++horses;
            EXPECT_NE(o->tag(), "random");  // the attack button does not reach it
        } else {
            ADD_FAILURE() << "an animal of no kind";
        }
    }
    EXPECT_GE(prey, 10);
    EXPECT_GE(wanderers, 3);
    EXPECT_GE(attackers, 3);
    EXPECT_GE(dinos, 1);
    EXPECT_GE(horses, 2);
}

TEST_F(AnimalsSceneTest, ScaledPopulationKeepsItsKindsInProportion) {
    engine.register_scene("big",
                          [](eng::Scene& s) { scenes::build_openworld_with_population(s, 300); });
    engine.load_scene_now("big");
    frames(1);
    EXPECT_NEAR(static_cast<int>(engine.find_path("Animals")->children().size()), 300, 1);
    EXPECT_GE(engine.find_objects_of_type<Attacker_general>().size(), 40u);
}

TEST_F(AnimalsSceneTest, StoryWanderersPayNothingAndWalkTheHuntingLevelsMesh) {
    engine.prefs().set_int("nowlevel", 7);
    engine.load_scene_now(scenes::kStoryScene);
    frames(2);
    auto wanderers = engine.find_objects_of_type<Random_Runner_General>();
    ASSERT_FALSE(wanderers.empty());
    for (auto* w : wanderers) {
        EXPECT_TRUE(w->familyScene);
        EXPECT_TRUE(w->get_component<eng::Rigidbody>()->is_kinematic());
        EXPECT_FALSE(w->coinmoverimage);
        auto* agent = w->get_component<eng::NavMeshAgent>();
        ASSERT_NE(agent, nullptr);
        EXPECT_TRUE(agent->is_on_nav_mesh());
    }
}
