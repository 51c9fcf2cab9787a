#pragma once
// The open world's fleeing prey: watches the player, bolts to random points of the navigation mesh
// while the player is close, settles once the player has gone, tilts to the slope of the ground,
// and dies and pays by the shared sequence.
#include "engine/navigation.hpp"
#include "game/openworld/HuntedAnimal.hpp"

class Runner_general : public HuntedAnimal {
  public:
    Runner_general() : HuntedAnimal({.has_attack_pose = true, .leaves = true, .falls_out = true}) {}

    eng::Ref<eng::NavMeshAgent> navmash;
    eng::Vec3 runawayDestination{0};
    float runawayDistance = 0;
    bool check = true;
    bool isChasing = false;
    bool isrunAway = false;
    int Radius = 0;
    int radiusBack = 0;
    eng::Ref<eng::GameObject> terrain;
    float array_offset = 0;
    float damageRange = 0;
    float looktowardrange = 0;
    int lookToward = 0;
    bool looktowardbool = true;

    const eng::MethodTable& methods() const override;
    void awake() override;
    void start() override;
    void update() override;

  private:
    float hit_range() const override { return damageRange; }
    void on_killed() override;

    void movement_controller();
    void direction_manager(float speed);
    void AlignPlayerWithTerrain(bool call);
    eng::Vec3 GetRandomRunawayDestination();
    void StopRunaway();
};
