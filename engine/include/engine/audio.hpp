#pragma once
// Audio as state: which clip each source plays and how far it is, advanced in real time. A
// terminal has no speaker, so the front end shows what is playing; the game only needs the
// playing flags, the volumes and the global pause to behave right.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.hpp"

namespace eng {

struct AudioClip {
    std::string name;
    float length = 1;  // seconds
};
using ClipRef = std::shared_ptr<const AudioClip>;
inline ClipRef make_clip(std::string name, float length) {
    return std::make_shared<AudioClip>(AudioClip{std::move(name), length});
}

// One clip a source sounds now, for a front end that makes real sound of it. `id` stays while the
// clip plays on (a loop wrapping included) and is new whenever it starts again, so a mixer keeps
// its own play head for a voice and starts over only for a new one.
struct Voice {
    ClipRef clip;
    float position = 0;  // seconds into the clip
    float volume = 1;    // the source's volume times a one-shot's scale; the listener's is apart
    bool loop = false;
    std::uint64_t id = 0;
};

class AudioSource : public Behaviour {
  public:
    ClipRef clip;
    bool loop = false;
    bool play_on_awake = false;  // plays whenever the source becomes enabled and active
    float volume() const { return volume_; }
    void set_volume(float v);  // 0..1

    void play();
    void play_one_shot(ClipRef c, float volume_scale = 1);
    void stop();
    bool is_playing() const;
    float time() const { return position_; }
    // Clip names heard now (main clip and one-shots), for the front end's caption.
    std::vector<std::string> sounding() const;
    // The same clips with how far each is and how loud.
    std::vector<Voice> voices() const;

    void on_enable() override;
    void on_disable() override;
    void update() override;

  private:
    struct Shot {
        ClipRef clip;
        float left;
        float scale;
        std::uint64_t id;
    };
    float volume_ = 1;
    bool playing_ = false;
    float position_ = 0;
    std::uint64_t voice_id_ = 0;
    std::vector<Shot> shots_;
};

// The global listener: pause holds every source, volume scales them all.
struct Audio {
    static bool paused();
    static void set_paused(bool paused);
    static float volume();
    static void set_volume(float v);
};

}  // namespace eng
