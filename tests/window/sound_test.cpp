// The window's sound as a player hears it: SDL's disk audio driver writes the mix to a file while
// a small scene plays in real time through the window, and the file shows silence before the
// first clip, sound while it plays, silence under the global pause, and a story level's narration
// (spoken where espeak-ng is built in, silent otherwise).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "app/window/sound_output.hpp"
#include "app/window/window_frontend.hpp"
#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/time.hpp"

namespace {

namespace fs = std::filesystem;

// 20 ms windows of the mono 48 kHz float file, each loud or quiet.
std::vector<bool> loudness(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<float> pcm;
    float v;
    while (in.read(reinterpret_cast<char*>(&v), sizeof v)) pcm.push_back(v);
    std::vector<bool> loud;
    constexpr std::size_t kWindow = 960;
    for (std::size_t a = 0; a + kWindow <= pcm.size(); a += kWindow) {
        double sum = 0;
        for (std::size_t i = a; i < a + kWindow; ++i) sum += double(pcm[i]) * pcm[i];
        loud.push_back(std::sqrt(sum / kWindow) > 0.01);
    }
    return loud;
}

// Runs of loud and quiet windows, with quiet gaps under `gap` windows (between words) folded into
// the sound around them. "Q12 L40 ..." reads as twelve quiet windows, then forty loud.
struct Run {
    bool loud;
    int windows;
};
std::vector<Run> runs(const std::vector<bool>& loud, int gap) {
    std::vector<Run> out;
    for (bool l : loud) {
        if (!out.empty() && out.back().loud == l)
            ++out.back().windows;
        else
            out.push_back({l, 1});
    }
    std::vector<Run> merged;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const bool inner_gap = !out[i].loud && out[i].windows < gap && i > 0 && i + 1 < out.size();
        if (inner_gap || (!merged.empty() && merged.back().loud == out[i].loud)) {
            merged.back().windows += out[i].windows;
            merged.back().loud = true;
            continue;
        }
        merged.push_back(out[i]);
    }
    return merged;
}
std::string show(const std::vector<Run>& r) {
    std::string s;
    for (auto run : r) s += (run.loud ? "L" : "Q") + std::to_string(run.windows) + " ";
    return s;
}

// Each level speaks its own mission: a longer text is a longer speech, and a level the game asks
// for while the others wait is spoken before them.
TEST(WindowSoundTest, TheNarratorSpeaksEachLevelsMissionTheAskedOneFirst) {
    if (!app::win::Narrator::available()) GTEST_SKIP() << "built without espeak-ng";
    app::win::Narrator narrator(48000);
    EXPECT_EQ(narrator.speech(-1), nullptr);
    EXPECT_EQ(narrator.speech(10), nullptr);
    app::win::SoundRef last;
    while (!(last = narrator.speech(9))) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(narrator.speech(8), nullptr) << "the asked-for level went first";
    narrator.wait();
    auto seconds = [&](int level) {
        const auto s = narrator.speech(level);
        return s ? double(s->samples.size()) / 48000 : 0.0;
    };
    // "Race with other cheetah" against "Hunt wild animals in jungle to feed your herd".
    EXPECT_GT(seconds(3), 0.5);
    EXPECT_GT(seconds(7), seconds(3) + 0.5);
    for (int level = 0; level < 10; ++level) EXPECT_GT(seconds(level), 0.5) << level;
}

// A scene with one clip playing from the start, for the window to play.
void one_clip(eng::Engine& engine) {
    engine.register_scene("sound", [](eng::Scene& s) {
        auto& a = s.create("Ambient").add_component<eng::AudioSource>();
        a.clip = eng::make_clip("jungle_ambience", 60);
        a.loop = true;
        a.play_on_awake = true;
    });
    engine.load_scene_now("sound");
}

TEST(WindowSoundTest, NoAudioDeviceIsOneWarningAndTheGamePlaysOnSilently) {
    eng::log::clear();
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    eng::Engine engine(std::make_unique<eng::ManualFrameClock>(1.0 / 60));
    one_clip(engine);
    app::win::WindowFrontend window(
        app::FrontendChoice{app::FrontendMode::Watch, app::Screen::Window, 640, 400});
    window.open(engine);
    ::unsetenv("SDL_AUDIODRIVER");
    ASSERT_NE(window.sound(), nullptr);
    EXPECT_FALSE(window.sound()->playing());
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(window.poll_input(engine));
        engine.step();
        window.draw(engine);
    }
    window.close(engine);
    int warnings = 0;
    for (const auto& line : eng::log::history())
        warnings += line.text.rfind("No sound: ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(warnings, 1);
}

TEST(WindowSoundTest, TheDiskDriverHearsSilenceAClipThePauseAndANarration) {
    const fs::path dir =
        fs::temp_directory_path() / ("cheetah-sound-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "mix.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);

    eng::Engine engine(std::make_unique<eng::ManualFrameClock>(1.0 / 60));
    eng::AudioSource *wind = nullptr, *voice = nullptr;
    engine.register_scene("sound", [&](eng::Scene& s) {
        wind = &s.create("Wind").add_component<eng::AudioSource>();
        wind->clip = eng::make_clip("savanna_wind", 45);
        wind->loop = true;
        // As the story's objective panel carries its level's narration.
        voice = &s.create("Objective").add_component<eng::AudioSource>();
        voice->clip = eng::make_clip("mission_1", 5);
    });
    engine.load_scene_now("sound");
    auto window = std::make_unique<app::win::WindowFrontend>(
        app::FrontendChoice{app::FrontendMode::Watch, app::Screen::Window, 640, 400});
    window->open(engine);
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");
    if (!window->sound() || !window->sound()->playing()) {
        window->close(engine);
        GTEST_SKIP() << "SDL cannot open its disk audio driver here";
    }
    const bool speaks = app::win::Narrator::available();
    window->sound()->narrator()->wait();

    // Frames at the wall clock's pace, since the disk driver writes in real time.
    using clock = std::chrono::steady_clock;
    auto next = clock::now();
    auto frames = [&](double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            ASSERT_TRUE(window->poll_input(engine));
            engine.step();
            window->draw(engine);
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
    };
    frames(0.6);
    wind->play();
    frames(0.8);
    eng::Audio::set_paused(true);
    frames(0.8);
    eng::Audio::set_paused(false);
    wind->stop();
    frames(0.2);
    voice->play();
    frames(3.0);
    window->close(engine);

    const auto heard = runs(loudness(file), 15);
    ASSERT_GE(heard.size(), 3u) << show(heard);
    EXPECT_FALSE(heard[0].loud) << show(heard);
    EXPECT_GE(heard[0].windows, 20) << "silence before the first clip: " << show(heard);
    EXPECT_TRUE(heard[1].loud) << show(heard);
    EXPECT_GE(heard[1].windows, 25) << "the wind while it plays: " << show(heard);
    EXPECT_FALSE(heard[2].loud) << show(heard);
    EXPECT_GE(heard[2].windows, 35)
        << "the pause, then nothing until the narration: " << show(heard);
    if (speaks) {
        ASSERT_GE(heard.size(), 4u) << show(heard);
        EXPECT_TRUE(heard[3].loud);
        EXPECT_GE(heard[3].windows, 40) << "a spoken mission: " << show(heard);
    } else {
        EXPECT_EQ(heard.size(), 3u) << "narration without speech is silent: " << show(heard);
    }
    fs::remove_all(dir);
}

}  // namespace
