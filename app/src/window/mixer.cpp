#include "app/window/mixer.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <utility>

namespace app::win {
namespace {

// Clip names come from the scenes: the first rule whose word is in the name wins, so the more
// particular words stand first ("birds_at_the_water" is birds, not a splash).
constexpr std::array<std::pair<std::string_view, ClipKind>, 22> kRules{{
    {"mission_", ClipKind::Narration},
    {"count", ClipKind::Beep},
    {"beep", ClipKind::Beep},
    {"click", ClipKind::Click},
    {"typing", ClipKind::Click},
    {"coin", ClipKind::Coin},
    {"chime", ClipKind::Coin},
    {"splash", ClipKind::Splash},
    {"bird", ClipKind::Birds},
    {"wind", ClipKind::Wind},
    {"ambience", ClipKind::Wind},
    {"theme", ClipKind::Wind},
    {"roar", ClipKind::Attack},
    {"growl", ClipKind::Attack},
    {"attack", ClipKind::Attack},
    {"death", ClipKind::Death},
    {"cry", ClipKind::Death},
    {"groan", ClipKind::Death},
    {"hit", ClipKind::Hit},
    {"heartbeat", ClipKind::Hit},
    {"step", ClipKind::Footsteps},
    {"foot", ClipKind::Footsteps},
}};

constexpr double kTau = 2 * std::numbers::pi;

// A small fixed-seed generator: the same sound every run, no shared state between threads.
struct Noise {
    std::uint32_t s;
    float next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return static_cast<float>(s) / 2147483648.0f - 1.0f;
    }
};

struct Builder {
    int rate;
    std::vector<float> out;

    std::size_t at(double t) const { return static_cast<std::size_t>(std::max(0.0, t) * rate); }
    void length(double seconds) { out.assign(at(seconds), 0.0f); }
    // A tone from `start` for `dur` seconds sweeping f0 to f1, with a fast attack and an
    // exponential decay (`decay` seconds to fall to 1/e; 0 holds it flat).
    void tone(double start, double dur, double f0, double f1, float amp, double decay,
              double vibrato = 0) {
        double phase = 0;
        const std::size_t a = at(start), n = at(dur);
        for (std::size_t i = 0; i < n && a + i < out.size(); ++i) {
            const double t = double(i) / rate, u = t / dur;
            const double f = f0 + (f1 - f0) * u;
            phase += kTau * f * (1 + vibrato * std::sin(kTau * 6 * t)) / rate;
            out[a + i] += amp * envelope(t, dur, decay) * static_cast<float>(std::sin(phase));
        }
    }
    // Noise through a one-pole low-pass (`smooth` 0..1, higher is darker).
    void noise(double start, double dur, float amp, double decay, float smooth,
               std::uint32_t seed) {
        Noise r{seed};
        float y = 0;
        const std::size_t a = at(start), n = at(dur);
        for (std::size_t i = 0; i < n && a + i < out.size(); ++i) {
            const double t = double(i) / rate;
            y = smooth * y + (1 - smooth) * r.next();
            out[a + i] += amp * envelope(t, dur, decay) * y;
        }
    }
    static float envelope(double t, double dur, double decay) {
        const double attack = std::min(0.005, dur / 4), release = std::min(0.01, dur / 4);
        double e = decay > 0 ? std::exp(-t / decay) : 1.0;
        if (t < attack) e *= t / attack;
        if (t > dur - release) e *= std::max(0.0, (dur - t) / release);
        return static_cast<float>(e);
    }
    // Folds the tail back over the head so the buffer repeats without a click.
    void make_loop(double fade) {
        const std::size_t f = std::min(at(fade), out.size() / 2);
        const std::size_t keep = out.size() - f;
        for (std::size_t i = 0; i < f; ++i) {
            const float w = float(i) / float(f);
            out[i] = out[i] * w + out[keep + i] * (1 - w);
        }
        out.resize(keep);
    }
};

}  // namespace

ClipKind clip_kind(std::string_view name) {
    for (const auto& [word, kind] : kRules)
        if (name.find(word) != std::string_view::npos) return kind;
    return ClipKind::Tone;
}

int narration_level(std::string_view name) {
    constexpr std::string_view prefix = "mission_";
    if (!name.starts_with(prefix)) return -1;
    name.remove_prefix(prefix.size());
    int n = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), n);
    if (ec != std::errc{} || end != name.data() + name.size()) return -1;
    return n >= 1 && n <= 10 ? n - 1 : -1;
}

float Sound::at(std::int64_t i) const {
    if (i < 0 || samples.empty()) return 0;
    const auto n = static_cast<std::int64_t>(samples.size());
    if (repeats) return samples[static_cast<std::size_t>(i % n)];
    return i < n ? samples[static_cast<std::size_t>(i)] : 0.0f;
}

SoundRef synthesise(ClipKind kind, int rate) {
    Builder b{rate, {}};
    bool repeats = false;
    switch (kind) {
        case ClipKind::Footsteps:  // two soft pad falls, the pair repeating while the clip plays
            b.length(0.5);
            b.noise(0, 0.06, 0.5f, 0.015, 0.9f, 11);
            b.noise(0.25, 0.06, 0.45f, 0.015, 0.9f, 12);
            repeats = true;
            break;
        case ClipKind::Attack:  // a roar: a low falling tone under rough breath
            b.length(1.0);
            b.tone(0, 1.0, 140, 80, 0.35f, 0.45, 0.04);
            b.tone(0, 1.0, 280, 160, 0.12f, 0.35, 0.05);
            b.noise(0, 1.0, 0.25f, 0.4, 0.6f, 21);
            break;
        case ClipKind::Hit:  // a thump
            b.length(0.25);
            b.tone(0, 0.25, 120, 50, 0.6f, 0.06);
            b.noise(0, 0.03, 0.3f, 0.01, 0.3f, 31);
            break;
        case ClipKind::Death:  // a cry falling away
            b.length(1.2);
            b.tone(0, 1.2, 420, 110, 0.35f, 0.5, 0.03);
            b.tone(0, 1.2, 840, 220, 0.08f, 0.4, 0.03);
            break;
        case ClipKind::Coin:  // two bright bells, the second higher
            b.length(0.45);
            b.tone(0, 0.12, 988, 988, 0.3f, 0.08);
            b.tone(0.08, 0.37, 1319, 1319, 0.3f, 0.12);
            break;
        case ClipKind::Click:
            b.length(0.03);
            b.tone(0, 0.03, 2000, 1500, 0.3f, 0.006);
            b.noise(0, 0.01, 0.2f, 0.003, 0.1f, 41);
            break;
        case ClipKind::Beep:
            b.length(0.2);
            b.tone(0, 0.2, 880, 880, 0.3f, 0);
            break;
        case ClipKind::Wind:  // dark noise rising and falling twice in each repeat
            b.length(4.2);
            b.noise(0, 4.2, 1.2f, 0, 0.985f, 51);
            for (std::size_t i = 0; i < b.out.size(); ++i)
                b.out[i] *= 0.6f + 0.4f * static_cast<float>(std::sin(kTau * 0.5 * i / rate));
            b.make_loop(0.2);
            repeats = true;
            break;
        case ClipKind::Birds: {  // chirps over a breath of wind
            b.length(3.2);
            b.noise(0, 3.2, 0.2f, 0, 0.985f, 61);
            Noise r{62};
            for (int c = 0; c < 9; ++c) {
                const double start = 0.1 + 2.7 * (r.next() * 0.5 + 0.5);
                const double f = 2500 + 1200 * r.next();
                b.tone(start, 0.08, f, f * 1.3, 0.15f, 0.04);
                b.tone(start + 0.1, 0.07, f * 1.1, f * 0.9, 0.12f, 0.03);
            }
            b.make_loop(0.2);
            repeats = true;
            break;
        }
        case ClipKind::Splash:  // a burst of water and a few drops
            b.length(0.7);
            b.noise(0, 0.7, 0.5f, 0.15, 0.5f, 71);
            b.tone(0.15, 0.05, 1400, 2200, 0.12f, 0.02);
            b.tone(0.3, 0.05, 1700, 2600, 0.1f, 0.02);
            break;
        case ClipKind::Tone:
        case ClipKind::Narration:  // never made here; a tone if asked all the same
            b.length(0.3);
            b.tone(0, 0.3, 523, 523, 0.2f, 0.1);
            break;
    }
    return std::make_shared<const Sound>(Sound{std::move(b.out), repeats});
}

Mixer::Mixer(int rate) : rate_(std::max(1, rate)), ramp_(1.0f / (0.005f * rate_)) {}

void Mixer::hand_over(MixState state) {
    std::lock_guard g(lock_);
    pending_ = std::move(state);
    fresh_ = true;
}

void Mixer::take_pending() {
    MixState s;
    {
        std::lock_guard g(lock_);
        if (!fresh_) return;
        std::swap(s, pending_);
        fresh_ = false;
    }
    for (auto& p : playing_) p.gone = true;
    auto finite = [](double v, double fallback) { return std::isfinite(v) ? v : fallback; };
    for (auto& v : s.voices) {
        const double length = finite(v.length, 0);
        if (length <= 0) continue;
        const auto end = static_cast<std::int64_t>(std::min(length, 86400.0) * rate_);
        const float gain = std::isfinite(v.gain) ? std::clamp(v.gain, 0.0f, 1.0f) : 0.0f;
        auto it = std::find_if(playing_.begin(), playing_.end(),
                               [&](const Playing& p) { return p.id == v.id && p.gone; });
        if (it != playing_.end()) {
            // The voice plays on at the mixer's own head: the engine's position moves in frame
            // steps, and following it would make every frame jump.
            it->gone = false;
            it->sound = std::move(v.sound);
            it->target = gain;
            it->loop = v.loop;
            it->end = end;
            continue;
        }
        const double at = std::clamp(finite(v.position, 0), 0.0, length);
        playing_.push_back({v.id, std::move(v.sound), static_cast<std::int64_t>(at * rate_), end,
                            0.0f, gain, v.loop, false});
    }
    paused_ = s.paused;
    // `s` still holds the sounds of voices that did not start; they are released here, on the
    // audio thread, only when the main thread's cache no longer has them either (rare).
}

void Mixer::render(float* out, int frames) {
    take_pending();
    std::fill(out, out + std::max(0, frames), 0.0f);
    for (int i = 0; i < frames; ++i) {
        pause_gain_ =
            paused_ ? std::max(0.0f, pause_gain_ - ramp_) : std::min(1.0f, pause_gain_ + ramp_);
        if (pause_gain_ <= 0) break;  // held: no head moves under the pause
        float sum = 0;
        for (auto& p : playing_) {
            const float target = p.gone ? 0.0f : p.target;
            if (p.gain < target)
                p.gain = std::min(target, p.gain + ramp_);
            else
                p.gain = std::max(target, p.gain - ramp_);
            if (p.head >= p.end) {
                if (!p.loop) continue;
                p.head = 0;
            }
            if (p.sound) sum += p.gain * p.sound->at(p.head);
            ++p.head;
        }
        out[i] = std::clamp(sum * pause_gain_, -1.0f, 1.0f);
    }
    const bool held = pause_gain_ <= 0;
    std::erase_if(playing_, [held](const Playing& p) { return p.gone && (held || p.gain <= 0); });
}

}  // namespace app::win
