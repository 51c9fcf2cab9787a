#pragma once
// The window's sound: the game ships no recordings, so every clip is heard as a sound made here
// for its kind, chosen from the clip's name. The main thread hands the mixer what plays each frame;
// the audio device's thread mixes from the latest hand-over and never sees an engine object.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace app::win {

enum class ClipKind {
    Footsteps,
    Attack,
    Hit,
    Death,
    Coin,
    Click,
    Beep,
    Wind,
    Birds,
    Splash,
    Narration,  // spoken from a story level's mission text
    Tone,       // a name no rule knows: a soft short tone, so a new clip is heard at all
};

ClipKind clip_kind(std::string_view clip_name);

// The story level (0..9) whose mission a narration clip speaks ("mission_1" is level 0), or -1
// for any other name, a number out of range included.
int narration_level(std::string_view clip_name);

// Mono samples at the mixer's rate. A repeating sound tiles the clip's whole length (the ambient
// loops, footsteps); any other plays once from the clip's start and is silent after its end.
struct Sound {
    std::vector<float> samples;
    bool repeats = false;
    float at(std::int64_t i) const;
};
using SoundRef = std::shared_ptr<const Sound>;

// Every kind but Narration; the same kind and rate give the same samples.
SoundRef synthesise(ClipKind kind, int rate);

struct MixVoice {
    std::uint64_t id = 0;  // the engine's voice id: a new one starts the voice over
    SoundRef sound;        // null: silent (a narration not spoken yet, or never)
    double position = 0;   // seconds into the clip at the hand-over
    double length = 0;     // the clip's length in seconds: a voice ends or wraps there
    float gain = 1;        // 0..1, the source's and the listener's volumes together
    bool loop = false;
};

struct MixState {
    std::vector<MixVoice> voices;
    bool paused = false;  // the listener's global pause: silence, every play head held
};

class Mixer {
  public:
    explicit Mixer(int rate);
    int rate() const { return rate_; }

    // From the main thread, once a frame. Only the latest hand-over counts.
    void hand_over(MixState state);
    // From the audio thread: `frames` mono samples, overwriting `out`.
    void render(float* out, int frames);

  private:
    struct Playing {
        std::uint64_t id;
        SoundRef sound;
        std::int64_t head, end;  // in samples
        float gain, target;
        bool loop, gone;
    };
    void take_pending();

    const int rate_;
    const float ramp_;  // gain change a sample: volume steps and stops fade over a few ms

    std::mutex lock_;  // guards pending_ and fresh_ only
    MixState pending_;
    bool fresh_ = false;

    // The audio thread's own.
    std::vector<Playing> playing_;
    bool paused_ = false;
    float pause_gain_ = 1;
};

}  // namespace app::win
