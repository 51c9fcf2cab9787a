// The window's sound without a device: which sound each scene clip gets, and the mixer's rules
// for volume, one-shots, loops, restarts, stops and the global pause; then the mixer fed from one
// thread while another renders, as SDL's callback does.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numeric>
#include <thread>

#include "app/window/mixer.hpp"

namespace app::win {
namespace {

constexpr int kRate = 1000;  // small numbers: a second is a thousand samples

// Sample i of the sound is i + 1, so a rendered sample tells where the play head stood.
SoundRef counting(int n) {
    Sound s;
    for (int i = 0; i < n; ++i) s.samples.push_back(float(i + 1) / 10000);
    return std::make_shared<const Sound>(std::move(s));
}
SoundRef steady(float level) {
    return std::make_shared<const Sound>(Sound{std::vector<float>(100, level), true});
}

std::vector<float> render(Mixer& m, int n) {
    std::vector<float> out(static_cast<std::size_t>(n), 99.0f);
    m.render(out.data(), n);
    return out;
}
float peak(const std::vector<float>& v, std::size_t from = 0) {
    float p = 0;
    for (std::size_t i = from; i < v.size(); ++i) p = std::max(p, std::abs(v[i]));
    return p;
}
// The play head the last sample shows for a `counting` sound played at full gain.
int head_of(const std::vector<float>& v) {
    return static_cast<int>(std::lround(v.back() * 10000)) - 1;
}

TEST(MixerTest, EverySceneClipNameGetsItsKind) {
    const std::pair<const char*, ClipKind> cases[] = {
        {"click", ClipKind::Click},
        {"typing", ClipKind::Click},
        {"count_3", ClipKind::Beep},
        {"goal_chime", ClipKind::Coin},
        {"checkpoint_chime", ClipKind::Coin},
        {"water_splash", ClipKind::Splash},
        {"birds_at_the_water", ClipKind::Birds},
        {"savanna_wind", ClipKind::Wind},
        {"jungle_ambience", ClipKind::Wind},
        {"savanna_theme", ClipKind::Wind},
        {"cheetah_roar", ClipKind::Attack},
        {"cheetah_growl", ClipKind::Attack},
        {"prey_death", ClipKind::Death},
        {"Sheep_cry", ClipKind::Death},
        {"rhino_groan", ClipKind::Death},
        {"growing_heartbeat", ClipKind::Hit},
        {"footsteps_grass", ClipKind::Footsteps},
        {"mission_4", ClipKind::Narration},
        {"age_2_months", ClipKind::Tone},
        {"", ClipKind::Tone},
    };
    for (auto [name, kind] : cases) EXPECT_EQ(clip_kind(name), kind) << name;

    const std::pair<const char*, int> levels[] = {
        {"mission_1", 0}, {"mission_10", 9},  {"mission_0", -1},  {"mission_11", -1},
        {"mission_", -1}, {"mission_2x", -1}, {"mission_-1", -1}, {"click", -1},
    };
    for (auto [name, level] : levels) EXPECT_EQ(narration_level(name), level) << name;
}

TEST(MixerTest, EveryMadeSoundIsHeardWithoutClipping) {
    for (int k = 0; k <= static_cast<int>(ClipKind::Tone); ++k) {
        const auto kind = static_cast<ClipKind>(k);
        if (kind == ClipKind::Narration) continue;
        const SoundRef s = synthesise(kind, 48000);
        ASSERT_FALSE(s->samples.empty()) << k;
        EXPECT_GT(peak(s->samples), 0.05f) << k;
        EXPECT_LE(peak(s->samples), 1.0f) << k;
        EXPECT_EQ(synthesise(kind, 48000)->samples, s->samples) << "the same every time: " << k;
    }
    for (auto kind : {ClipKind::Wind, ClipKind::Birds, ClipKind::Footsteps})
        EXPECT_TRUE(synthesise(kind, 48000)->repeats);
}

TEST(MixerTest, AVoiceStartsWhereTheEngineIsAndPlaysOnAtItsOwnHead) {
    Mixer m(kRate);
    m.hand_over({{{1, counting(2000), 0.5, 2.0, 1.0f, false}}, false});
    EXPECT_EQ(head_of(render(m, 100)), 599);  // started half a second in
    // A later frame's position does not move a voice that plays on.
    m.hand_over({{{1, counting(2000), 0.52, 2.0, 1.0f, false}}, false});
    EXPECT_EQ(head_of(render(m, 100)), 699);
    // A new id is the clip started again: from the position given.
    m.hand_over({{{2, counting(2000), 0.0, 2.0, 1.0f, false}}, false});
    EXPECT_EQ(head_of(render(m, 100)), 99);
}

TEST(MixerTest, GainsLengthsLoopsAndStops) {
    struct Case {
        const char* what;
        MixVoice voice;
        int frames;
        float peak_after_100;  // the loudest sample from the 100th on
    };
    const Case cases[] = {
        {"full", {1, steady(0.5f), 0, 10, 1.0f, false}, 300, 0.5f},
        {"half the volume", {1, steady(0.5f), 0, 10, 0.5f, false}, 300, 0.25f},
        {"a one-shot ends at its clip's length", {1, steady(0.5f), 0, 0.05, 1.0f, false}, 300, 0},
        {"a loop wraps at its length", {1, steady(0.5f), 0, 0.05, 1.0f, true}, 300, 0.5f},
        {"past its end: silent", {1, steady(0.5f), 20, 10, 1.0f, false}, 300, 0},
        {"a sound not ready is silent", {1, nullptr, 0, 10, 1.0f, false}, 300, 0},
        {"a gain out of range is clamped", {1, steady(0.5f), 0, 10, 7.0f, false}, 300, 0.5f},
        {"a length that is no number plays nothing", {1, steady(0.5f), 0, NAN, 1, false}, 300, 0},
    };
    for (const auto& c : cases) {
        Mixer m(kRate);
        m.hand_over({{c.voice}, false});
        EXPECT_NEAR(peak(render(m, c.frames), 100), c.peak_after_100, 1e-5f) << c.what;
    }
    // A stopped voice fades within a few ms and is gone.
    Mixer m(kRate);
    m.hand_over({{{1, steady(0.5f), 0, 10, 1.0f, true}}, false});
    render(m, 100);
    m.hand_over({});
    const auto after = render(m, 100);
    EXPECT_GT(after[0], 0.0f);
    EXPECT_EQ(peak(after, 10), 0.0f);
}

TEST(MixerTest, TheGlobalPauseSilencesAndHoldsEveryHead) {
    Mixer m(kRate);
    m.hand_over({{{1, counting(2000), 0, 2.0, 1.0f, false}}, false});
    render(m, 100);
    m.hand_over({{{1, counting(2000), 0.1, 2.0, 1.0f, false}}, true});
    EXPECT_EQ(peak(render(m, 500), 10), 0.0f);
    m.hand_over({{{1, counting(2000), 0.1, 2.0, 1.0f, false}}, false});
    // On from where the pause found it (the few ms of fading out moved it a little).
    const int head = head_of(render(m, 100));
    EXPECT_GE(head, 199);
    EXPECT_LE(head, 199 + 10);
}

// SDL calls the callback on its own thread while the main thread hands a new state over every
// frame: the hand-over must neither tear a state nor race on the voices (tsan runs this).
TEST(MixerThreadTest, HandOversFromOneThreadWhileAnotherRenders) {
    Mixer m(48000);
    std::atomic<bool> feeding{true};
    std::atomic<int> loud_blocks{0};
    std::thread callback([&] {
        std::vector<float> out(256);
        while (feeding) {
            m.render(out.data(), static_cast<int>(out.size()));
            if (peak(out) > 0.1f) ++loud_blocks;
        }
    });
    const SoundRef wind = synthesise(ClipKind::Wind, 48000);
    for (int frame = 0; frame < 400; ++frame) {
        MixState s;
        for (std::uint64_t v = 0; v < static_cast<std::uint64_t>(frame % 5); ++v)
            s.voices.push_back({v + frame / 50 * 10, wind, 0, 5, 1.0f, true});
        s.paused = frame % 100 > 90;
        m.hand_over(std::move(s));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // A loaded machine may starve the callback through the whole churn above: wait for it to
    // play one steady loop handed over alone, so the check is about the hand-over, not the timing.
    m.hand_over({{{9999, steady(0.5f), 0, 5, 1.0f, true}}, false});
    for (int waited = 0; loud_blocks == 0 && waited < 30000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m.hand_over({});
    feeding = false;
    callback.join();
    EXPECT_GT(loud_blocks.load(), 0);
    std::vector<float> out(2000);
    m.render(out.data(), static_cast<int>(out.size()));
    EXPECT_EQ(peak(out, 1000), 0.0f) << "nothing handed over: silence";
}

}  // namespace
}  // namespace app::win
