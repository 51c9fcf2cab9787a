#pragma once
// The rhino of the family level, the one story animal that hurts the player: it turns to a player
// within 10, strikes the player's damage meter every 4 s of real time while the player stays
// within 9, and dies after two counted hits of the attack button at least 2 s apart. And the story
// player's hold: the attack button freezes the player's body while it is held.
#include "engine/animation.hpp"
#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/physics.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"

class rinocontroller : public eng::Behaviour {
  public:
    bool damage = true;  // ready to start a blow
    eng::Ref<eng::Slider> slider;
    eng::Ref<eng::Animator> animator;
    eng::Ref<eng::GameObject> particles;
    eng::Ref<eng::AudioSource> au;
    eng::ClipRef clip;
    eng::Ref<eng::GameObject> player;
    eng::Ref<eng::Slider> player_Health;
    bool isSounded = false;
    float lastDamageTime = 0;

    void awake() override;
    void update() override;
    // The attack button's state, true on a press.
    void checkbool(bool check);
    void Sound();

  private:
    eng::Routine damage_player();
    eng::Routine destroy(bool unused);
};

class Player_movement_controller : public eng::Behaviour {
  public:
    eng::Ref<eng::Animator> animator;
    eng::Ref<eng::Rigidbody> rb;

    // True on the attack button's press, false on its release.
    void Attack(bool pressed);
    const eng::MethodTable& methods() const override;

  private:
    void attack_binding(int pressed) { Attack(pressed != 0); }
    eng::Routine attack();
};
