/*
 * Turns the player's input into an animal's walking, jumps and attacks, and keeps a camera behind
 * it. awake() finds the components first; update() then handles buttons and picks the animation
 * state, while fixed_update() does the steering. A rigid body is optional: without one,
 * fixed_update() works out height itself and leaves the result in fall_speed_ and airborne_, which
 * jump() and update() read in place of the body's velocity and ground contact.
 */
#include "services/animal_controller.hpp"

#include <algorithm>
#include <cmath>

#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "engine/math.hpp"
#include "engine/physics.hpp"
#include "engine/time.hpp"

namespace svc {
namespace {

constexpr float kFallAfter = 0.15f;  // seconds off the ground before a walk becomes a fall
// A body drifting at or below this speed, with no input, counts as standing still.
constexpr float kMovingSpeed = 0.1f;
constexpr float kGravity = 9.81f;

}  // namespace

const eng::MethodTable& AnimalController::methods() const {
    static const auto t = eng::MethodTable::of<AnimalController>({
        {"attack_press", &AnimalController::attack_press},
        {"attack_release", &AnimalController::attack_release},
        {"attack", &AnimalController::attack},
        {"jump", &AnimalController::jump},
    });
    return t;
}

void AnimalController::awake() {
    animator_ = game_object().get_component_in_children<eng::Animator>(true);
    body_ = get_component<eng::Rigidbody>();
    auto* anim = get_component<eng::Animation>();
    if (!anim) anim = &game_object().add_component<eng::Animation>();
    animation_ = anim;
    // Clips set beforehand are kept. An attack needs one, because update() ends an attack whose
    // clip is missing or no longer playing.
    if (!attack_clip) attack_clip = eng::make_animation_clip("Attack1", 0.8f);
    if (!second_attack_clip) second_attack_clip = eng::make_animation_clip("Attack2", 0.9f);
    set_state(kStateIdle);
    set_mode(kModeNone);
}

void AnimalController::set_state(int state) {
    state_ = state;
    if (auto* a = animator_.get()) a->set_integer("State", state);
}

void AnimalController::set_mode(int mode) {
    mode_ = mode;
    if (auto* a = animator_.get()) a->set_integer("Mode", mode);
}

void AnimalController::start_attack(int which) {
    const eng::AnimationClipRef& clip = which == 2 ? second_attack_clip : attack_clip;
    set_mode(which == 2 ? kModeAttack2 : kModeAttack1);
    if (auto* anim = animation_.get(); anim && clip) {
        anim->add_clip(clip);
        anim->play(clip->name);
    }
}

// A press during the first attack only books the second, which update() starts when the first clip
// ends. Presses during the second attack are ignored.
void AnimalController::attack_press() {
    if (mode_ == kModeNone)
        start_attack(1);
    else if (mode_ == kModeAttack1)
        chained_ = true;
}

void AnimalController::attack_release() {
    // An attack runs its clip to the end whatever the button does; the release is listed so the
    // button's binding has a target, as the package's own button has.
}

// Starts at once, even in the middle of another attack, and drops a booked follow-up. Any value
// other than 2 means the first attack.
void AnimalController::attack(int which) {
    chained_ = false;
    start_attack(which == 2 ? 2 : 1);
}

void AnimalController::jump() {
    if (jumping_) return;
    auto* body = body_.get();
    // With no body, airborne_ is above zero only when the last fixed step ended in the air.
    if (body ? !body->grounded() : airborne_ > 0.0f) return;
    jumping_ = true;
    if (body) {
        eng::Vec3 v = body->velocity();
        body->set_velocity({v.x, jump_speed, v.z});
    } else {
        // Upward speed is positive here; fixed_update() wears it down with gravity.
        fall_speed_ = jump_speed;
    }
    set_state(kStateJump);
    if (auto* anim = animation_.get(); anim && jump_clip) {
        anim->add_clip(jump_clip);
        anim->play(jump_clip->name);
    }
}

void AnimalController::update() {
    auto& in = eng::PlayerInput::of(eng::Engine::current());
    if (in.jump_pressed) {
        // The press is used up even if jump() refuses it, so a press in mid-air does not cause a
        // jump on landing.
        in.jump_pressed = false;
        jump();
    }
    // Turns the held state into single press and release calls, made only in the frame where it
    // changes.
    if (in.attack_held != attack_held_) {
        attack_held_ = in.attack_held;
        if (attack_held_)
            attack_press();
        else
            attack_release();
    }

    // An attack lasts as long as its clip plays; a chained one follows the first.
    if (mode_ != kModeNone) {
        const eng::AnimationClipRef& clip =
            mode_ == kModeAttack2 ? second_attack_clip : attack_clip;
        auto* anim = animation_.get();
        if (!anim || !clip || !anim->is_playing(clip->name)) {
            if (mode_ == kModeAttack1 && chained_)
                start_attack(2);
            else
                set_mode(kModeNone);
            // Cleared on both paths, so one booking gives one second attack.
            chained_ = false;
        }
    }

    auto* body = body_.get();
    float vy = body ? body->velocity().y : fall_speed_;
    // Comparing with exactly zero works because fixed_update() assigns 0.0f on landing.
    bool grounded = body ? body->grounded() : airborne_ == 0.0f;
    eng::Vec3 v = body ? body->velocity() : eng::Vec3(0);
    bool moving = std::hypot(v.x, v.z) > kMovingSpeed || glm::length(in.move) > 0.0f ||
                  in.goto_target.has_value();
    if (jumping_) {
        // Rising is tested before ground contact. Right after a jump without a body, airborne_ is
        // still zero until the next fixed step, and testing contact first would end the jump in
        // the frame it began.
        if (vy > 0.0f) {
            set_state(kStateJump);
        } else if (grounded) {
            jumping_ = false;
            set_state(moving ? kStateMove : kStateIdle);
        } else {
            set_state(kStateFall);
        }
        return;
    }
    // Only the body's air time is counted here; without a body fixed_update() counts it. Short
    // gaps under the feet stay below kFallAfter and keep the walk state.
    if (body) airborne_ = grounded ? 0.0f : airborne_ + eng::Time::delta();
    if (airborne_ > kFallAfter)
        set_state(kStateFall);
    else
        set_state(moving ? kStateMove : kStateIdle);
}

void AnimalController::turn_towards(eng::Vec3 direction, float dt) {
    eng::Transform& t = transform();
    t.set_rotation(
        eng::rotate_towards(t.rotation(), eng::look_rotation(direction), turn_speed * dt));
}

void AnimalController::fixed_update() {
    auto& in = eng::PlayerInput::of(eng::Engine::current());
    const float dt = eng::Time::fixed_delta();
    eng::Transform& t = transform();
    eng::Vec3 pos = t.position();
    glm::vec2 dir{0.0f};
    float speed = 0.0f;
    float top = in.run ? run_speed : walk_speed;
    // A goto target takes precedence over the move input until it is reached.
    if (in.goto_target) {
        glm::vec2 to = *in.goto_target - glm::vec2(pos.x, pos.z);
        float d = glm::length(to);
        if (d <= arrive_distance) {
            in.goto_target.reset();  // arrived: the steering lets go
        } else {
            dir = to / d;
            // With top 4, a step of 0.02 s and 0.05 left, d / dt gives 2.5, and 2.5 * 0.02 covers
            // exactly 0.05 instead of overshooting by 0.03.
            speed = std::min(top, d / dt);  // the last step lands on the point
        }
    } else if (float len = glm::length(in.move); len > 0.0f) {
        dir = in.move / len;
        // A half-pushed stick gives half speed, while a diagonal (1, 1) of length 1.41 is capped
        // at full speed.
        speed = top * std::min(len, 1.0f);
    }
    if (speed > 0.0f) turn_towards({dir.x, 0.0f, dir.y}, dt);

    if (auto* body = body_.get()) {
        eng::Vec3 v{dir.x * speed, body->velocity().y, dir.y * speed};
        // On the ground, walk along it: up and down slopes without hopping off them.
        if (body->grounded() && !jumping_) {
            eng::Vec3 n = body->ground_normal();
            // Makes the velocity perpendicular to the ground normal. With normal (-0.6, 0.8, 0)
            // and v.x = 2, v.y becomes 1.2 / 0.8 = 1.5, a climb. The floor of 0.1 limits the
            // vertical speed on near-vertical ground.
            v.y = -(n.x * v.x + n.z * v.z) / std::max(n.y, 0.1f);
        }
        body->set_velocity(v);
        return;
    }
    // No body: walk the transform and keep it on the ground found under it. With no ground under
    // it at all the player keeps its height: there is nothing to fall onto.
    pos += eng::Vec3(dir.x, 0.0f, dir.y) * speed * dt;
    eng::RaycastHit hit;
    // The ray starts 2 units above the new position, so ground that rises by less than that is
    // still found and the player is lifted onto it.
    if (eng::Physics::raycast(pos + eng::Vec3(0, 2.0f, 0), {0, -1, 0}, hit, eng::Physics::kInfinity,
                              eng::Physics::kDefaultRaycastLayers, &game_object())) {
        // Gravity acts even at rest: the small drop puts the player below the hit point, and the
        // landing branch snaps it back and clears the speed.
        fall_speed_ -= kGravity * dt;
        pos.y += fall_speed_ * dt;
        if (pos.y <= hit.point.y) {
            pos.y = hit.point.y;
            fall_speed_ = 0.0f;
            airborne_ = 0.0f;
        } else {
            airborne_ += dt;
        }
    } else {
        fall_speed_ = 0.0f;
        airborne_ = 0.0f;
    }
    t.set_position(pos);
}

void FollowCamera::late_update() {
    auto* o = target.get();
    if (!o) return;
    const eng::Transform& t = o->transform();
    eng::Vec3 f = t.forward();
    f.y = 0.0f;
    // A target facing straight up or down has no horizontal heading, so the offset is then applied
    // unturned.
    eng::Quat heading = glm::length(f) > 1e-4f ? eng::look_rotation(f) : eng::Quat(1, 0, 0, 0);
    eng::Vec3 focus = t.position() + eng::Vec3(0, look_height, 0);
    transform().set_position(t.position() + heading * offset);
    transform().look_at(focus);
}

}  // namespace svc
