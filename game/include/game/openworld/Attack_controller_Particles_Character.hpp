#pragma once
// The player's effects for the special attacks and two other moves. The front spikes and the fire
// stone also strengthen the blow on the animal the player's attack last found nearest, so the
// special attack kills it.
#include "engine/component.hpp"
#include "engine/game_object.hpp"
#include "engine/routine.hpp"

class Player_movement_controller_open;

class Attack_controller_Particles_Character : public eng::Behaviour {
  public:
    eng::Ref<Player_movement_controller_open> otherScript;
    eng::Ref<eng::GameObject> landParticles;
    eng::Ref<eng::GameObject> frontSpikeAttack;
    eng::Ref<eng::GameObject> swardSplash;
    eng::Ref<eng::GameObject> fireStone1, fireStone2;

    void FrontSpikes();
    void FireStone();
    void SwardSpash();
    void JumpLand();

    const eng::MethodTable& methods() const override;

  private:
    void increaseDamagetoclosestAnimal();
    eng::Routine firestone();
    // Shows `effect` after `before` seconds of game time, for `shown` seconds.
    eng::Routine flash(eng::Ref<eng::GameObject> effect, double before, double shown);
};
