#pragma once
// An open-world animal whose part two flags choose: a `runner` bolts to random points of the
// navigation mesh when the player comes close, tilting to the ground on a schedule while it flees;
// an `attacker` plays its attack and faces the player without moving or hurting. Either applies the
// player's attacks to itself while the player is within its radius, and at health 0 it only falls
// dead: no coins, no blood, no removal.
#include "engine/navigation.hpp"
#include "game/openworld/HuntedAnimal.hpp"

class Horse_controller_general : public HuntedAnimal {
  public:
    Horse_controller_general()
        : HuntedAnimal({.has_attack_pose = true, .leaves = false, .falls_out = false}) {}

    bool check = true;
    bool isrunAway = false;
    bool isChasing = false;
    eng::Ref<eng::NavMeshAgent> navmash;
    eng::Vec3 runawayDestination{0};
    float runawayDistance = 50;
    bool runner = false;
    bool attacker = false;
    float damageRange = 0;
    int Radius = 0;
    int radiusBack = 0;
    float lookSpeed = 0;
    eng::Ref<eng::GameObject> terrain;

    const eng::MethodTable& methods() const override;
    void awake() override;
    void update() override;

  private:
    float hit_range() const override { return damageRange; }

    void movement_controller();
    void run_manager();
    void StopRunaway();
    void direction_manager();
    eng::Vec3 GetRandomRunawayDestination();
    void AlignPlayerWithTerrain();
};
