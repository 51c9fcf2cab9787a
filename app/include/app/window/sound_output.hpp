#pragma once
// The window's speaker: the engine's audio state, handed each frame to a mixer that SDL's audio
// callback plays. A machine with no audio device plays on silently.
#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/window/mixer.hpp"
#include "engine/engine.hpp"

namespace app::win {

// The story levels' mission texts spoken once each, on a thread of its own (speech takes longer
// than a frame), where espeak-ng was found at build time. Until a text is spoken, and always
// without espeak-ng, its narration is silent and the sound line's caption is all there is.
class Narrator {
  public:
    explicit Narrator(int rate);
    ~Narrator();
    Narrator(const Narrator&) = delete;
    Narrator& operator=(const Narrator&) = delete;

    static bool available();  // built with espeak-ng
    // The level's spoken mission, or null while it is not ready (or cannot be).
    SoundRef speech(int level) const;
    // Blocks until every text is spoken or has failed (tests).
    void wait() const;

  private:
    void run(int rate);

    mutable std::mutex lock_;
    std::array<SoundRef, 10> spoken_;
    std::atomic<bool> stop_{false}, done_{false};
    mutable std::atomic<int> wanted_{-1};  // the level last asked for before it was spoken
    std::thread worker_;
};

class SoundOutput {
  public:
    // Opens the default audio device (SDL's own choice, or the one SDL_AUDIODRIVER names). When
    // none opens, one warning says why and every later call does nothing.
    SoundOutput();
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    bool playing() const { return device_ != 0; }
    // Main thread, once a frame: what the engine's sources play now.
    void hand_over(eng::Engine& engine);
    const Narrator* narrator() const { return narrator_.get(); }

  private:
    static void fill(void* self, unsigned char* stream, int len);
    SoundRef sound_for(const std::string& clip_name);

    std::uint32_t device_ = 0;
    bool subsystem_ = false;
    std::unique_ptr<Mixer> mixer_;
    std::unique_ptr<Narrator> narrator_;
    std::map<ClipKind, SoundRef> made_;
};

}  // namespace app::win
