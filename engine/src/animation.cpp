/*
 * Moves two kinds of playback on once a frame. An Animator blends its object's position and look
 * target between timed motion keys; an Animation runs a clip's clock and calls methods by name on
 * the object's behaviours as events come due. Both play() forms go through start_clip(), whose
 * state update() then follows.
 */
#include "engine/animation.hpp"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "engine/engine.hpp"
#include "engine/game_object.hpp"
#include "engine/time.hpp"

namespace eng {

bool Animator::get_bool(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

int Animator::get_integer(const std::string& name) const {
    auto it = ints_.find(name);
    return it == ints_.end() ? 0 : it->second;
}

float Animator::get_float(const std::string& name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.0f : it->second;
}

void Animator::update() {
    if (!motion || motion->keys.empty()) return;
    const auto& keys = motion->keys;
    motion_time_ += Time::delta() * speed;
    const float end = keys.back().time;
    float t = motion_time_;
    // motion_time_ itself is not wrapped, only the local t: with the last key at 4, a time of 9
    // gives 1. The test on end keeps fmod from dividing by 0, which would give NaN.
    if (motion->loop && end > 0) t = std::fmod(t, end);
    t = std::clamp(t, keys.front().time, end);
    // The segment holding t; past the last key the last one holds.
    std::size_t i = 0;
    while (i + 1 < keys.size() && keys[i + 1].time < t) ++i;
    const MotionKey& a = keys[i];
    const MotionKey& b = keys[std::min(i + 1, keys.size() - 1)];
    const float span = b.time - a.time;
    // Keys at 1 and 3 with t at 1.5 give k = 0.25. A zero span, as with a single key where a and b
    // are the same, takes b whole instead of dividing by 0.
    const float k = span > 0 ? (t - a.time) / span : 1.0f;
    Transform& tr = transform();
    tr.set_local_position(glm::mix(a.position, b.position, k));
    const glm::vec3 target = glm::mix(a.look_at, b.look_at, k);
    const Transform* parent = tr.parent();
    // The blended target is in the parent's space, so it is brought into world space before
    // look_at() gets it.
    const glm::vec3 world = parent ? parent->transform_point(target) : target;
    if (glm::length(world - tr.position()) > 1e-4f) tr.look_at(world);
}

void Animation::add_clip(AnimationClipRef c) {
    if (!c) return;
    for (auto& existing : clips_)
        if (existing->name == c->name) {
            existing = c;
            return;
        }
    clips_.push_back(std::move(c));
}

AnimationClipRef Animation::get_clip(const std::string& name) const {
    for (const auto& c : clips_)
        if (c->name == name) return c;
    // Reached only when no added clip has the name, so an added clip hides a default one called
    // the same.
    if (clip && clip->name == name) return clip;
    return nullptr;
}

bool Animation::start_clip(const AnimationClipRef& c) {
    if (!c) return false;
    playing_clip_ = c;
    current_ = c->name;
    playing_ = true;
    time_ = 0;
    return true;
}

bool Animation::play() {
    return start_clip(clip);
}

bool Animation::play(const std::string& name) {
    return start_clip(get_clip(name));
}

void Animation::stop() {
    playing_ = false;
    time_ = 0;
}

bool Animation::is_playing(const std::string& name) const {
    return is_playing() && current_ == name;
}

void Animation::on_enable() {
    if (play_automatically) play();
}

void Animation::on_disable() {
    playing_ = false;
}

void Animation::update() {
    if (!playing_ || !playing_clip_) return;
    float before = time_;
    time_ += Time::delta();
    // Events between the last frame's time and this one's, on this object's behaviours. The clip
    // is held by value: an event may start another clip.
    AnimationClipRef c = playing_clip_;
    Ref<GameObject> self(&game_object());
    for (const auto& ev : c->events) {
        // The window holds its start but not its end: going from 0.9 to 1.0 runs an event at 0.9,
        // not one at 1.0.
        if (ev.time < before || ev.time >= time_) continue;
        if (!self) return;
        for (auto* b : self->get_components<Behaviour>())
            if (b->methods().find(ev.function)) b->call_method(ev.function, ev.arg);
    }
    // An event that started another clip has reset time_ for that one, so it must not be measured
    // against this clip's length.
    if (playing_clip_ != c) return;
    if (time_ >= c->length) {
        if (c->loop && c->length > 0)
            while (time_ >= c->length) time_ -= c->length;
        else
            playing_ = false;
    }
}

}  // namespace eng
