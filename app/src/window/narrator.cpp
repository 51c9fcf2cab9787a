#include <algorithm>
#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "app/window/sound_output.hpp"
#include "engine/log.hpp"
#include "game/story/gamemanager_porani.hpp"

#ifdef CHEETAH_HAVE_ESPEAK
#include <espeak-ng/speak_lib.h>
#endif

namespace app::win {
namespace {

#ifdef CHEETAH_HAVE_ESPEAK
// espeak-ng keeps its state in globals: one narrator at a time speaks, and only from its worker.
std::mutex& speaker() {
    static std::mutex m;
    return m;
}
std::vector<short>* heard = nullptr;  // under speaker()

int collect(short* wav, int n, espeak_EVENT*) {
    if (wav && n > 0 && heard) heard->insert(heard->end(), wav, wav + n);
    return 0;
}

// Linear interpolation is enough for a voice that is itself made at 22 kHz.
std::vector<float> resample(const std::vector<short>& in, int from, int to) {
    std::vector<float> out;
    if (in.empty() || from <= 0) return out;
    const double step = double(from) / to;
    const auto n = static_cast<std::size_t>(double(in.size()) / step);
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = double(i) * step;
        const auto k = static_cast<std::size_t>(x);
        const double f = x - double(k);
        const double a = in[k], b = k + 1 < in.size() ? in[k + 1] : in[k];
        out.push_back(static_cast<float>((a + (b - a) * f) / 32768.0 * 0.8));
    }
    return out;
}
#endif

}  // namespace

bool Narrator::available() {
#ifdef CHEETAH_HAVE_ESPEAK
    return true;
#else
    return false;
#endif
}

Narrator::Narrator(int rate) {
    if (!available()) {
        done_ = true;
        return;
    }
    worker_ = std::thread([this, rate] { run(rate); });
}

Narrator::~Narrator() {
    stop_ = true;
    if (worker_.joinable()) worker_.join();
}

SoundRef Narrator::speech(int level) const {
    if (level < 0 || level >= static_cast<int>(spoken_.size())) return nullptr;
    std::lock_guard g(lock_);
    const SoundRef& spoken = spoken_[static_cast<std::size_t>(level)];
    if (!spoken) wanted_ = level;
    return spoken;
}

void Narrator::wait() const {
    while (!done_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void Narrator::run([[maybe_unused]] int rate) {
#ifdef CHEETAH_HAVE_ESPEAK
    std::lock_guard one(speaker());
    // Started once for the process and never terminated: espeak-ng started again after
    // espeak_Terminate hangs in its next synchronise (a second window, or a test's second
    // narrator). Without the flag a missing voice data folder would end the whole game.
    static const int voice_rate = [] {
        const int r =
            espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (r > 0) {
            espeak_SetSynthCallback(collect);
            espeak_SetVoiceByName("en");
        }
        return r;
    }();
    if (voice_rate <= 0) {
        eng::log::warn("Narration is silent: espeak-ng could not start (no voice data?)");
        done_ = true;
        return;
    }
    std::array<bool, std::tuple_size_v<decltype(spoken_)>> tried{};
    for (std::size_t left = tried.size(); left > 0 && !stop_; --left) {
        // A narration the game asked for while it was not ready yet is spoken next.
        std::size_t level = 0;
        const int asked = wanted_;
        if (asked >= 0 && !tried[static_cast<std::size_t>(asked)])
            level = static_cast<std::size_t>(asked);
        else
            while (tried[level]) ++level;
        tried[level] = true;
        const std::string text(gamemanager_porani::mission_text(static_cast<int>(level)));
        std::vector<short> pcm;
        heard = &pcm;
        const auto result = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                         espeakCHARS_UTF8, nullptr, nullptr);
        espeak_Synchronize();
        heard = nullptr;
        if (result != EE_OK || pcm.empty()) continue;
        auto sound = std::make_shared<const Sound>(Sound{resample(pcm, voice_rate, rate), false});
        std::lock_guard g(lock_);
        spoken_[level] = std::move(sound);
    }
#endif
    done_ = true;
}

}  // namespace app::win
