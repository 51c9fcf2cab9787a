#pragma once
// Stand-in for the animal character-controller package on the player: it reads the controls,
// moves and turns the player over the terrain at walk and run speed, jumps, plays the attacks, and
// keeps the player's animator integers "State" and "Mode" as the package does. The game only
// reads those two integers.
//
// Controls come from the engine's PlayerInput (front end, runner script, random play) and from
// scene bindings to the listed methods (on-screen buttons). Movement goes through the player's
// rigid body, so frozen position axes hold the player still; without a body the controller moves
// the transform and keeps it on the ground itself.
//
// "State": 0 standing, 1 moving on the ground, 2 rising in a jump, 3 falling (from a jump, or off
// an edge for longer than a moment); back to 0 or 1 on landing.
// "Mode": 1001 while the first attack clip plays, 1002 while the second plays (a press during the
// first one chains it), 0 otherwise. A press sets it at once, so game code that reacts to the same
// press sees the attack already under way; the clips' events fire through the player's Animation.
#include <string>

#include "engine/animation.hpp"
#include "engine/component.hpp"
#include "engine/game_object.hpp"

namespace eng {
class Animator;
class Rigidbody;
}  // namespace eng

namespace svc {

class AnimalController : public eng::Behaviour {
  public:
    static constexpr int kStateIdle = 0, kStateMove = 1, kStateJump = 2, kStateFall = 3;
    static constexpr int kModeNone = 0, kModeAttack1 = 1001, kModeAttack2 = 1002;

    float walk_speed = 5.0f;  // units per second
    float run_speed = 11.0f;
    float turn_speed = 540.0f;      // degrees per second
    float jump_speed = 7.0f;        // upward speed a jump starts with
    float arrive_distance = 0.05f;  // a steering target counts as reached this near (ground plane)
    // The attack clips, played on the player's Animation (added when the player has none). Their
    // events are the scene's; without clips set, plain ones of 0.8 s and 0.9 s are used.
    eng::AnimationClipRef attack_clip;
    eng::AnimationClipRef second_attack_clip;
    // Played when a jump starts, if set (a landing effect can hang on its events).
    eng::AnimationClipRef jump_clip;

    // Scene-bindable controls (also listed by name): the attack button's press and release,
    // an attack by number (1 or 2) for buttons that start one directly, and a jump.
    void attack_press();
    void attack_release();
    void attack(int which);
    void jump();

    int state() const { return state_; }
    int mode() const { return mode_; }

    void awake() override;
    void update() override;
    void fixed_update() override;
    const eng::MethodTable& methods() const override;

  private:
    void start_attack(int which);
    void set_state(int state);
    void set_mode(int mode);
    void turn_towards(eng::Vec3 direction, float dt);

    eng::Ref<eng::Animator> animator_;
    eng::Ref<eng::Rigidbody> body_;
    eng::Ref<eng::Animation> animation_;
    int state_ = kStateIdle;
    int mode_ = kModeNone;
    bool chained_ = false;      // a second attack waits for the first to end
    bool attack_held_ = false;  // last seen level of the input's attack control
    bool jumping_ = false;
    bool jump_requested_ = false;
    float airborne_ = 0.0f;    // seconds off the ground
    float fall_speed_ = 0.0f;  // vertical speed when there is no body
};

// A camera rig that keeps behind the target and looks at it.
class FollowCamera : public eng::Behaviour {
  public:
    eng::Ref<eng::GameObject> target;
    eng::Vec3 offset{0, 4, -8};  // in the target's heading frame: up and behind
    float look_height = 1.5f;
    void late_update() override;
};

}  // namespace svc
