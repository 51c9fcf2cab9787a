#include "app/window/sound_output.hpp"

#include <SDL.h>

#include "engine/audio.hpp"
#include "engine/log.hpp"

namespace app::win {
namespace {

constexpr int kRate = 48000;
constexpr Uint16 kBlock = 1024;  // about 21 ms a callback: late enough to be safe, early enough

}  // namespace

SoundOutput::SoundOutput() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        eng::log::warn(std::string("No sound: ") + SDL_GetError());
        return;
    }
    subsystem_ = true;
    mixer_ = std::make_unique<Mixer>(kRate);
    SDL_AudioSpec want{}, got{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = kBlock;
    want.callback = &SoundOutput::fill;
    want.userdata = this;
    // No changes allowed: SDL converts to whatever the device takes, so the mixer has one format.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (device_ == 0) {
        eng::log::warn(std::string("No sound: cannot open an audio device: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
        mixer_.reset();
        return;
    }
    narrator_ = std::make_unique<Narrator>(kRate);
    SDL_PauseAudioDevice(device_, 0);
}

SoundOutput::~SoundOutput() {
    // Closing waits for a callback in flight, so the mixer outlives every use of it.
    if (device_) SDL_CloseAudioDevice(device_);
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SoundOutput::fill(void* self, unsigned char* stream, int len) {
    auto* out = reinterpret_cast<float*>(stream);
    static_cast<SoundOutput*>(self)->mixer_->render(out, len / static_cast<int>(sizeof(float)));
}

SoundRef SoundOutput::sound_for(const std::string& clip_name) {
    const ClipKind kind = clip_kind(clip_name);
    if (kind == ClipKind::Narration) {
        // A narration number that is no level is a sound nobody wrote: silent, as without speech.
        const int level = narration_level(clip_name);
        return level >= 0 && narrator_ ? narrator_->speech(level) : nullptr;
    }
    auto& made = made_[kind];
    if (!made) made = synthesise(kind, kRate);
    return made;
}

void SoundOutput::hand_over(eng::Engine& engine) {
    if (!device_) return;
    MixState state;
    state.paused = eng::Audio::paused();
    const float listener = eng::Audio::volume();
    for (auto* source : engine.find_objects_of_type<eng::AudioSource>())
        for (auto& v : source->voices()) {
            if (!v.clip) continue;
            state.voices.push_back({v.id, sound_for(v.clip->name), v.position, v.clip->length,
                                    v.volume * listener, v.loop});
        }
    mixer_->hand_over(std::move(state));
}

}  // namespace app::win
