#pragma once
// The open world's hostile animal: watches the player, attacks within its attack radius (a blow
// lands 2 s into each 5 s round while the player is within reach), follows a player who draws back
// after its first attack, gives up when the player is far, can show an effect of its own while it
// attacks, and dies and pays by the shared sequence.
#include "game/openworld/HuntedAnimal.hpp"

class Attacker_general : public HuntedAnimal {
  public:
    Attacker_general()
        : HuntedAnimal({.has_attack_pose = true, .leaves = true, .falls_out = true}) {}

    int damageToPlayer = 0;
    float playerDamageRange = 0;
    bool playerDamage = true;
    float startWait = 0;
    float life = 0;
    eng::Ref<eng::GameObject> dinoParticles;
    bool isDino = false;
    bool dinoManage = true;
    bool check = true;
    bool moverBool = false;
    float attackRadius = 0;
    float attackRadiusBack = 0;
    int lookToward = 0;
    int followRange = 0;
    // Units a second of game time, whatever the frame rate.
    int followSpeed = 0;
    float damageRangeenemy = 0;
    float looktowardrange = 0;
    bool looktowardbool = true;

    const eng::MethodTable& methods() const override;
    void awake() override;
    void start() override;
    void update() override;

  private:
    float hit_range() const override { return damageRangeenemy; }
    void on_killed() override;

    void Attack_Controller();
    void direction_manager(float speed);
    void Follow_Player();
    void ApplyDamageToPlayer();
    void DinoParticles();
    eng::Routine applydamagetoplayer();
    eng::Routine dinoparticleswait();

    double last_follow_ = 0;  // game time of the follow's start or its last step
};
