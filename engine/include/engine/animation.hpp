#pragma once
// Animation as state. An Animator is a parameter store for a state machine the scene would drive;
// the game only sets and reads parameters and switches animators on and off. The legacy Animation
// plays named clips with lengths, in game time, and fires their events by method name on the
// behaviours of its own object, as a clip's events do in a mature engine.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.hpp"

namespace eng {

// A recorded flight of an animator's object, as a camera's clip moves it: where it stands (local
// to its parent) and the point it looks at (in the parent's space too), keyed by seconds of game
// time since the flight began. Between keys both are interpolated; after the last key the object
// holds there, or the flight starts over when it loops.
struct MotionKey {
    float time = 0;
    glm::vec3 position{0};
    glm::vec3 look_at{0, 0, 1};
};
struct Motion {
    std::vector<MotionKey> keys;  // in time order
    bool loop = false;
};
using MotionRef = std::shared_ptr<const Motion>;

class Animator : public Behaviour {
  public:
    // Setting a parameter works whether or not the animator or its object is active, as the game
    // relies on; the values simply wait there.
    void set_bool(const std::string& name, bool v) { bools_[name] = v; }
    bool get_bool(const std::string& name) const;
    void set_integer(const std::string& name, int v) { ints_[name] = v; }
    int get_integer(const std::string& name) const;
    void set_float(const std::string& name, float v) { floats_[name] = v; }
    float get_float(const std::string& name) const;
    void set_trigger(const std::string& name) { bools_[name] = true; }
    void reset_trigger(const std::string& name) { bools_[name] = false; }
    // Playback speed; 0 freezes the state machine.
    float speed = 1;
    // The name of the state on show, for the front end (scenes may set it to describe the rig).
    std::string state;
    // The flight its state plays, when it moves its object (an intro camera's): advanced in game
    // time at `speed` while the animator is enabled on an active object, so a pause holds it and
    // switching the animator off stops it where it is.
    MotionRef motion;
    void update() override;

    const std::map<std::string, bool>& bools() const { return bools_; }
    const std::map<std::string, int>& integers() const { return ints_; }

  private:
    std::map<std::string, bool> bools_;
    std::map<std::string, int> ints_;
    std::map<std::string, float> floats_;
    float motion_time_ = 0;
};

struct AnimationEvent {
    float time = 0;        // seconds into the clip
    std::string function;  // method name on a behaviour of the same object
    Arg arg;
};

struct AnimationClip {
    std::string name;
    float length = 1;
    bool loop = false;
    std::vector<AnimationEvent> events;
};
using AnimationClipRef = std::shared_ptr<const AnimationClip>;
inline AnimationClipRef make_animation_clip(std::string name, float length, bool loop = false,
                                            std::vector<AnimationEvent> events = {}) {
    return std::make_shared<AnimationClip>(
        AnimationClip{std::move(name), length, loop, std::move(events)});
}

class Animation : public Behaviour {
  public:
    AnimationClipRef clip;  // the default clip
    bool play_automatically = false;

    void add_clip(AnimationClipRef c);
    AnimationClipRef get_clip(const std::string& name) const;
    // Plays the default clip, or the named one; false when there is no such clip.
    bool play();
    bool play(const std::string& name);
    void stop();
    bool is_playing() const { return playing_ && is_active_and_enabled(); }
    bool is_playing(const std::string& name) const;
    float time() const { return time_; }
    const std::string& current() const { return current_; }

    void on_enable() override;
    void on_disable() override;
    void update() override;

  private:
    bool start_clip(const AnimationClipRef& c);
    std::vector<AnimationClipRef> clips_;
    AnimationClipRef playing_clip_;
    std::string current_;
    bool playing_ = false;
    float time_ = 0;
};

}  // namespace eng
