#pragma once
// A wandering animal, in the open world and in the story scene: walks from one random point of the
// navigation mesh to the next, runs while the player is near, and dies by the shared sequence. In
// the story scene (`familyScene`) it pays nothing and its going has the story manager gather its
// attack targets again.
#include "engine/navigation.hpp"
#include "game/openworld/HuntedAnimal.hpp"

class Random_Runner_General : public HuntedAnimal {
  public:
    Random_Runner_General()
        : HuntedAnimal({.has_attack_pose = false, .leaves = true, .falls_out = false}) {}

    bool familyScene = false;
    float walkSpeed = 0;
    float runSpeed = 0;
    eng::Ref<eng::NavMeshAgent> agent;
    eng::Vec3 runawayDestination{0};
    float runawayDistance = 0;
    float lookingSpeed = 0;
    int animalRange = 0;
    int animalRangeBack = 0;
    float damageRange = 0;

    const eng::MethodTable& methods() const override;
    void awake() override;
    void start() override;
    void update() override;
    void on_destroy() override;

  private:
    float hit_range() const override { return damageRange; }
    void on_killed() override;
    bool pays_reward() const override { return !familyScene; }

    void MovingtheObjectRandomly();
    eng::Vec3 randomNavmeshPoints();
    void direction_manager(eng::Vec3 whereTolook);
};
