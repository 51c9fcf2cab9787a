/*
 * Keeps the state of what would be heard. A source holds one main clip and a list of one-shots
 * beside it; update() runs them on by unscaled time, so they go on at time scale 0 but stand still
 * while Audio is paused. sounding() and voices() report what is left, and nothing for an inactive
 * source.
 */
#include "engine/audio.hpp"

#include <algorithm>

#include "engine/engine.hpp"

namespace eng {
namespace {

// The listener's state belongs to the engine that runs, so one test's pause never leaks into the
// next one's fresh engine.
struct Listener : EngineModule {
    bool paused = false;
    float volume = 1;
    std::uint64_t voices = 0;  // the last voice id handed out
};

Listener& listener() {
    Engine& e = Engine::current();
    if (auto* l = e.module<Listener>()) return *l;
    return e.add_module(std::make_unique<Listener>());
}

}  // namespace

bool Audio::paused() {
    return listener().paused;
}
void Audio::set_paused(bool p) {
    listener().paused = p;
}
float Audio::volume() {
    return listener().volume;
}
void Audio::set_volume(float v) {
    listener().volume = std::clamp(v, 0.0f, 1.0f);
}

void AudioSource::set_volume(float v) {
    volume_ = std::clamp(v, 0.0f, 1.0f);
}

void AudioSource::play() {
    if (!clip) return;
    playing_ = true;
    position_ = 0;
    // A new id even when the clip is already playing, so a restart reads as another voice. Ids
    // start at 1.
    voice_id_ = ++listener().voices;
}

// A scale outside 0..1 is clamped like a volume: a one-shot can quieten its source, not overdrive
// the mix.
void AudioSource::play_one_shot(ClipRef c, float volume_scale) {
    if (!c || !is_active_and_enabled()) return;
    shots_.push_back({c, c->length, std::clamp(volume_scale, 0.0f, 1.0f), ++listener().voices});
}

// Ends the main clip only: one-shots play on, also when update() calls this at the clip's end.
void AudioSource::stop() {
    playing_ = false;
    position_ = 0;
}

bool AudioSource::is_playing() const {
    return playing_ && is_active_and_enabled();
}

std::vector<std::string> AudioSource::sounding() const {
    std::vector<std::string> out;
    if (!is_active_and_enabled()) return out;
    if (playing_ && clip) out.push_back(clip->name);
    for (const auto& s : shots_)
        if (s.clip) out.push_back(s.clip->name);
    return out;
}

std::vector<Voice> AudioSource::voices() const {
    std::vector<Voice> out;
    if (!is_active_and_enabled()) return out;
    if (playing_ && clip) out.push_back({clip, position_, volume_, loop, voice_id_});
    // A shot stores the time left, so its position is derived: length 3 with 1 left gives 2. The
    // source's volume is multiplied in on reading, so set_volume() reaches shots already started.
    for (const auto& s : shots_)
        if (s.clip)
            out.push_back({s.clip, s.clip->length - s.left, volume_ * s.scale, false, s.id});
    return out;
}

void AudioSource::on_enable() {
    if (play_on_awake) play();
}

void AudioSource::on_disable() {
    playing_ = false;
    shots_.clear();
}

void AudioSource::update() {
    if (Audio::paused()) return;
    float dt = Time::unscaled_delta();
    if (playing_ && clip) {
        position_ += dt;
        if (position_ >= clip->length) {
            // The overshoot carries into the next round: 2.1 in a clip of length 2 becomes 0.1.
            // Subtracting a length of 0 would loop forever, so such a clip stops instead.
            if (loop && clip->length > 0)
                while (position_ >= clip->length) position_ -= clip->length;
            else
                stop();
        }
    }
    for (auto& s : shots_) s.left -= dt;
    std::erase_if(shots_, [](const Shot& s) { return s.left <= 0; });
}

}  // namespace eng
