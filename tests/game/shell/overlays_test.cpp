// The diagnostic overlays' texts (render statistics, smoothed frame time, frame rate), paused
// included, and the small helpers: the volume booster and the backdrop swapper.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "engine/audio.hpp"
#include "engine/render_stats.hpp"
#include "game/shell/GameStats.hpp"
#include "game/shell/fpsDisplay.hpp"
#include "game/shell/frameRates.hpp"
#include "game/shell/sound_improver.hpp"
#include "game/shell/sprite_merge_imag.hpp"
#include "support/engine_fixture.hpp"

namespace {

class OverlaysTest : public test::EngineTest {
  protected:
    GameStats* stats = nullptr;
    fpsDisplay* fps = nullptr;
    frameRates* rate = nullptr;
    eng::Text* rate_text = nullptr;

    void load_overlays() {
        load([this](eng::Scene& s) {
            eng::GameObject& o = s.create("Overlays");
            stats = &o.add_component<GameStats>();
            fps = &o.add_component<fpsDisplay>();
            rate_text = &s.create("FrameRate", &o).add_component<eng::Text>();
            rate = &o.add_component<frameRates>();
            rate->fpsText = *rate_text;
        });
    }
    // What one behaviour drew in the immediate-mode pass.
    eng::Gui::Item drawn(const eng::Behaviour& b) {
        eng::Gui gui;
        engine.draw_gui(gui);
        for (const auto& item : gui.items)
            if ((&b == stats) == (item.kind == eng::Gui::Kind::TextArea)) return item;
        ADD_FAILURE() << "nothing drawn";
        return {};
    }
    eng::RenderStatistics& render() { return engine.device().render_statistics(); }
};

}  // namespace

TEST_F(OverlaysTest, StatisticsShowOneLineForEachCounterTheFrontEndOffers) {
    struct Case {
        std::set<std::string_view> offered;
        const char* text;
    };
    using namespace eng::stat;
    const Case cases[] = {
        {{}, ""},
        {{kBatches, kSetPassCalls, kDrawCalls, kVertices},
         "Batches:12\nSetPass Calls: 3\nDraw Calls: 340\nVertices: 9000000000\n"},
        {{kBatches, kSetPassCalls, kDrawCalls}, "Batches:12\nSetPass Calls: 3\nDraw Calls: 340\n"},
        {{kDrawCalls}, "Draw Calls: 340\n"},
    };
    load_overlays();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        render().withdraw_all();
        for (auto name : c.offered) render().offer(name);
        render().report(kBatches, 12);
        render().report(kSetPassCalls, 3);
        render().report(kDrawCalls, 340);
        render().report(kVertices, 9'000'000'000);
        frames(1);
        const eng::Gui::Item item = drawn(*stats);
        EXPECT_EQ(item.text, c.text);
        EXPECT_EQ(item.rect.x, 500);
        EXPECT_EQ(item.rect.y, 30);
        EXPECT_EQ(item.rect.width, 250);
        EXPECT_EQ(item.rect.height, 100);
    }
    // Disabled, the overlay lets go of its recorders and draws nothing.
    stats->set_enabled(false);
    eng::Gui gui;
    engine.draw_gui(gui);
    for (const auto& item : gui.items) EXPECT_NE(item.kind, eng::Gui::Kind::TextArea);
}

TEST_F(OverlaysTest, FrameTimeIsSmoothedAndTheRateReadsZeroWhilePaused) {
    load_overlays();
    // Before any frame there is no frame time to divide by.
    eng::Gui before;
    fps->on_gui(before);
    EXPECT_EQ(before.items.at(0).text, "0.0 ms (0 fps)");
    frames(1);  // 1/64 s: the smoothed time takes a tenth of the way from 0
    const eng::Gui::Item first = drawn(*fps);
    EXPECT_EQ(first.text, "1.6 ms (640 fps)");
    EXPECT_EQ(rate_text->text, "FPS: 64 ");
    EXPECT_EQ(engine.device().target_frame_rate(), 300);
    frames(199);
    EXPECT_EQ(drawn(*fps).text, "15.6 ms (64 fps)");
    // The label spans the screen's width, a fiftieth of its height, in white at a tenth of it.
    engine.device().set_screen_size(1280, 720);
    const eng::Gui::Item label = drawn(*fps);
    EXPECT_EQ(label.rect.width, 1280);
    EXPECT_EQ(label.rect.height, 14);
    EXPECT_EQ(label.style.font_size, 72);
    EXPECT_EQ(label.style.color, eng::Color(1, 1, 1, 1));

    engine.set_time_scale(0);
    frames(1);
    EXPECT_EQ(drawn(*fps).text, "14.1 ms (0 fps)");
    EXPECT_EQ(rate_text->text, "FPS: 0 ");
    frames(2000);  // the smoothed time sinks towards 0 and still divides by nothing
    EXPECT_EQ(drawn(*fps).text, "0.0 ms (0 fps)");
    EXPECT_EQ(rate_text->text, "FPS: 0 ");
    engine.set_time_scale(1);
    frames(1);
    EXPECT_EQ(rate_text->text, "FPS: 64 ");
    EXPECT_EQ(drawn(*fps).text, "1.6 ms (640 fps)");
}

// The frame-time overlay holds the cap at 300 only while it runs: hidden, switched off or
// unloaded with its scene, it gives back the cap the game had, the platform's default included.
TEST_F(OverlaysTest, FrameRateCapIsGivenBackWhenTheFrameTimeOverlayStops) {
    enum class Stop { Component, Object, Scene };
    for (int before : {-1, 30}) {
        for (Stop stop : {Stop::Component, Stop::Object, Stop::Scene}) {
            SCOPED_TRACE(std::to_string(before) + " " + std::to_string(static_cast<int>(stop)));
            engine.device().set_target_frame_rate(before);
            load_overlays();
            frames(2);
            EXPECT_EQ(engine.device().target_frame_rate(), 300);
            if (stop == Stop::Component) fps->set_enabled(false);
            if (stop == Stop::Object) fps->game_object().set_active(false);
            if (stop == Stop::Scene) load([](eng::Scene& s) { s.create("Empty"); }, "empty");
            frames(1);
            EXPECT_EQ(engine.device().target_frame_rate(), before);
            if (stop == Stop::Scene) continue;
            // Shown again, it raises the cap again, and gives it back again.
            if (stop == Stop::Component) fps->set_enabled(true);
            if (stop == Stop::Object) fps->game_object().set_active(true);
            frames(1);
            EXPECT_EQ(engine.device().target_frame_rate(), 300);
            fps->set_enabled(false);
            EXPECT_EQ(engine.device().target_frame_rate(), before);
        }
    }
}

TEST_F(OverlaysTest, VolumeIsRaisedOnceWhenTheBoosterStarts) {
    struct Case {
        float volume, multiplier, after;
    };
    const Case cases[] = {{0.25f, 2, 0.5f}, {0.8f, 2, 1}, {0.6f, 0.5f, 0.3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        eng::AudioSource* source = nullptr;
        sound_improver* booster = nullptr;
        load(
            [&](eng::Scene& s) {
                eng::GameObject& o = s.create("Music");
                source = &o.add_component<eng::AudioSource>();
                source->set_volume(c.volume);
                booster = &o.add_component<sound_improver>();
                booster->intensityMultiplier = c.multiplier;
            },
            "music " + std::to_string(c.volume));
        EXPECT_EQ(sound_improver().intensityMultiplier, 2);
        frames(1);
        EXPECT_FLOAT_EQ(source->volume(), c.after);
        EXPECT_EQ(booster->audioSource.get(), source);
        booster->game_object().set_active(false);
        booster->game_object().set_active(true);
        frames(1);
        EXPECT_FLOAT_EQ(source->volume(), c.after);
    }
    // Without a source on its object the booster does nothing.
    load([](eng::Scene& s) { s.create("Silent").add_component<sound_improver>(); }, "silent");
    frames(1);
}

TEST_F(OverlaysTest, BackdropTakesTheSpriteOfThePanelThatIsUp) {
    sprite_merge_imag* merge = nullptr;
    eng::Image* backdrop = nullptr;
    load([&](eng::Scene& s) {
        merge = &s.create("Merge").add_component<sprite_merge_imag>();
        backdrop = &s.create("Backdrop").add_component<eng::Image>();
        merge->imagecomponent = *backdrop;
        merge->gunselection = eng::make_sprite("characters");
        merge->levelselection = eng::make_sprite("levels");
        merge->gunpanel = s.create("Characters");
        merge->levelpanel = s.create("Levels");
    });
    EXPECT_EQ(sprite_merge_imag::instance.get(), merge);
    struct Case {
        bool characters, levels;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {true, true, "start", "levels"},  // both up: the level panel's sprite stays
        {true, false, "start", "characters"},
        {false, true, "start", "levels"},
        {false, false, "start", "start"},  // neither: the image keeps its sprite
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.characters) + std::to_string(c.levels));
        backdrop->sprite = eng::make_sprite(c.before);
        merge->gunpanel->set_active(c.characters);
        merge->levelpanel->set_active(c.levels);
        ASSERT_TRUE(merge->call_method("change"));
        EXPECT_EQ(backdrop->sprite->name, c.after);
    }
}
