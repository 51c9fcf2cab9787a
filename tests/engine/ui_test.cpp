/*
 * Checks buttons, bindings, sliders, audio sources and pointer blocking by building a small scene
 * per test and stepping the engine by hand. The load callback passes raw component pointers out to
 * the test body, usable only while their objects live. The tests then change state or run frames
 * and read the result back, with 64 frames to the second. A recording component at the far end of
 * the bindings shows which calls arrived and with what argument.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "engine/audio.hpp"
#include "engine/ui.hpp"
#include "support/engine_fixture.hpp"

using namespace test;
using eng::Scene;

namespace {

// Keeps the argument of each call in arrival order, so a test can tell a call that never came from
// one that came with a null clip.
struct Target : eng::Behaviour {
    std::vector<int> got;
    std::vector<eng::ClipRef> clips;
    void take(int v) { got.push_back(v); }
    void sound(eng::ClipRef c) { clips.push_back(std::move(c)); }
    // Bindings name their method by string, so "take" and "sound" have to be listed here. The
    // static table is built once, on the first call.
    const eng::MethodTable& methods() const override {
        static const auto t =
            eng::MethodTable::of<Target>({{"take", &Target::take}, {"sound", &Target::sound}});
        return t;
    }
};

}  // namespace

TEST_F(EngineTest, OnlyAnActiveEnabledInteractableButtonTakesAClick) {
    eng::Button* button = nullptr;
    Target* target = nullptr;
    load([&](Scene& s) {
        target = &s.create("target").add_component<Target>();
        button = &s.create("button").add_component<eng::Button>();
        button->on_click.push_back({eng::Ref<eng::Behaviour>(target), "take", 3});
    });
    int listened = 0;
    button->add_listener(*target, [&] { ++listened; });
    struct Case {
        bool active, enabled, interactable, taken;
    };
    // The first case meets all three conditions and the others drop one each, so a failure shows
    // which condition was ignored.
    for (Case c : {Case{true, true, true, true}, Case{false, true, true, false},
                   Case{true, false, true, false}, Case{true, true, false, false}}) {
        button->game_object().set_active(c.active);
        button->set_enabled(c.enabled);
        button->interactable = c.interactable;
        // Calls pile up in got across the cases, so only the growth from here on counts.
        std::size_t before = target->got.size();
        EXPECT_EQ(button->click(), c.taken);
        EXPECT_EQ(target->got.size() - before, c.taken ? 1u : 0u);
    }
    EXPECT_EQ(listened, 1);
    // A listener whose owner is gone is skipped, not called on a dead object.
    button->game_object().set_active(true);
    // The last case left interactable false; unless the state is put back, the click below would
    // be refused for that reason and prove nothing about the dead owner.
    button->set_enabled(true);
    button->interactable = true;
    engine.destroy(target->game_object());
    frames(1);
    // The click still counts as taken: the result follows the button's state, not whether a
    // binding or listener could run. target dangles by now, so only the counter is read.
    EXPECT_TRUE(button->click());
    EXPECT_EQ(listened, 1);
}

TEST_F(EngineTest, ABindingCarriesAClipAndAnotherArgumentReadsAsNoClip) {
    Target* target = nullptr;
    load([&](Scene& s) { target = &s.create("target").add_component<Target>(); });
    auto roar = eng::make_clip("roar", 1);
    eng::Binding{eng::Ref<eng::Behaviour>(target), "sound", roar}.fire();
    // An int sent to a method that wants a clip still makes the call, with a null clip, which is
    // why two entries are expected.
    eng::Binding{eng::Ref<eng::Behaviour>(target), "sound", 3}.fire();
    ASSERT_EQ(target->clips.size(), 2u);
    EXPECT_EQ(target->clips[0], roar);
    EXPECT_EQ(target->clips[1], nullptr);
}

TEST_F(EngineTest, SliderClampsItsValue) {
    eng::Slider* s = nullptr;
    load([&](Scene& sc) { s = &sc.create("s").add_component<eng::Slider>(); });
    s->min_value = 0;
    s->max_value = 100;
    // -5 is raised to 0 and 130 lowered to 100, while 50 passes through. Each result is a bound or
    // the input itself, so an exact float comparison holds.
    for (auto [in, out] : std::vector<std::pair<float, float>>{{-5, 0}, {50, 50}, {130, 100}}) {
        s->set_value(in);
        EXPECT_EQ(s->value(), out);
    }
}

TEST_F(EngineTest, AudioAdvancesInRealTimeAndHoldsUnderTheGlobalPause) {
    eng::AudioSource* a = nullptr;
    load([&](Scene& s) {
        a = &s.create("a").add_component<eng::AudioSource>();
        a->clip = eng::make_clip("roar", 0.5f);
    });
    frames(1);
    engine.set_time_scale(0);  // audio runs on through a game pause
    a->play();
    frames(16);
    EXPECT_TRUE(a->is_playing());
    eng::Audio::set_paused(true);
    // A full second, twice the clip's length: it still plays only because the pause holds its
    // position. The 16 frames before and the 16 after make up its 0.5 s.
    frames(64);
    EXPECT_TRUE(a->is_playing());
    eng::Audio::set_paused(false);
    frames(16);
    EXPECT_FALSE(a->is_playing());
}

// A mixer keeps its own play head per voice id, so an id must outlive a loop's wrap and change on a
// restart; a one-shot carries its own position and its scaled loudness.
TEST_F(EngineTest, VoicesKeepTheirIdThroughALoopAndGetANewOneOnARestart) {
    eng::AudioSource* a = nullptr;
    load([&](Scene& s) {
        a = &s.create("a").add_component<eng::AudioSource>();
        a->clip = eng::make_clip("wind", 0.25f);
        a->loop = true;
    });
    a->set_volume(0.5f);
    a->play();
    frames(1);
    ASSERT_EQ(a->voices().size(), 1u);
    const auto first = a->voices()[0];
    EXPECT_TRUE(first.loop);
    EXPECT_FLOAT_EQ(first.volume, 0.5f);
    frames(30);  // half a second: two wraps
    ASSERT_EQ(a->voices().size(), 1u);
    EXPECT_EQ(a->voices()[0].id, first.id);
    EXPECT_LT(a->voices()[0].position, 0.25f);
    a->play();
    // No frame runs after play(), so the new id has to come from the call itself.
    EXPECT_NE(a->voices()[0].id, first.id);

    a->play_one_shot(eng::make_clip("coin", 1), 0.5f);
    // 15 frames are 0.234 s, within 0.02 of the 0.25 expected below. The loudness there is the
    // source's 0.5 times the shot's 0.5.
    frames(15);
    ASSERT_EQ(a->voices().size(), 2u);
    const auto shot = a->voices()[1];
    EXPECT_EQ(shot.clip->name, "coin");
    EXPECT_FLOAT_EQ(shot.volume, 0.25f);
    EXPECT_NEAR(shot.position, 0.25f, 0.02f);
    EXPECT_FALSE(shot.loop);
    a->game_object().set_active(false);
    EXPECT_TRUE(a->voices().empty());
}

// The pointer's rule: a blocking image covers what is drawn before it (earlier in hierarchy order,
// the kept objects after the active scene), but not its own ancestors.
TEST_F(EngineTest, BlockingImagesCoverWhatIsDrawnBeforeThem) {
    std::map<std::string, eng::Image*> images;
    std::map<std::string, eng::GameObject*> buttons;
    load([&](Scene& s) {
        auto button = [&](const char* name, eng::GameObject& parent) -> eng::GameObject& {
            eng::GameObject& o = s.create(name, &parent);
            o.add_component<eng::Button>();
            buttons[name] = &o;
            return o;
        };
        // The key is kept apart from the object's name because two of the objects are called
        // "Backdrop".
        auto blocker = [&](const char* key, eng::GameObject& o) {
            auto& i = o.add_component<eng::Image>();
            i.blocks_pointer = true;
            images[key] = &i;
        };
        // Creation order sets the drawing order: A1, A, A2, B, Badge, C, C1, then K1 and the kept
        // backdrop. With A and C enabled, A1 meets A first, while A2 comes after A and so meets C.
        eng::GameObject& canvas = s.create("Canvas");
        eng::GameObject& a = s.create("PanelA", &canvas);
        button("A1", a);
        blocker("A", s.create("Backdrop", &a));
        button("A2", a);
        eng::GameObject& b = s.create("PanelB", &canvas);
        blocker("Badge", s.create("Badge", &button("B", b)));
        eng::GameObject& c = s.create("PanelC", &canvas);
        // The image sits on the panel itself, which makes it an ancestor of C1 and leaves that
        // button free.
        blocker("C", c);
        button("C1", c);
        eng::GameObject& kept = s.create("Kept");
        button("K1", kept);
        blocker("Kept", s.create("Backdrop", &kept));
        engine.dont_destroy_on_load(kept);
    });
    frames(1);
    struct Case {
        std::set<std::string> on;  // the blocking images enabled; the others are disabled
        std::map<std::string, std::string> covered;  // button: the blocker's path
    };
    const std::string a = "Canvas/PanelA/Backdrop", badge = "Canvas/PanelB/B/Badge",
                      c = "Canvas/PanelC", kept = "Kept/Backdrop";
    const std::vector<Case> cases = {
        {{}, {}},
        {{"A"}, {{"A1", a}}},                            // same panel: only what is before it
        {{"Badge"}, {{"A1", badge}, {"A2", badge}}},     // not the button it is part of
        {{"C"}, {{"A1", c}, {"A2", c}, {"B", c}}},       // sibling panels under the backdrop
        {{"A", "C"}, {{"A1", a}, {"A2", c}, {"B", c}}},  // the first one drawn over it
        {{"Kept"}, {{"A1", kept}, {"A2", kept}, {"B", kept}, {"C1", kept}, {"K1", kept}}},
    };
    for (const Case& k : cases) {
        // Sets all the images for each case, so nothing enabled by the case before carries over.
        for (auto& [key, image] : images) image->set_enabled(k.on.count(key) > 0);
        for (auto& [name, button] : buttons) {
            const eng::GameObject* by = eng::pointer_blocker(engine, *button);
            const auto want = k.covered.find(name);
            EXPECT_EQ(by ? by->path() : "", want == k.covered.end() ? "" : want->second)
                << name << " with " << (k.on.empty() ? "none" : *k.on.begin()) << " first";
        }
    }
    // An inactive image blocks nothing; an inactive target is nothing a pointer could reach.
    for (auto& [key, image] : images) image->set_enabled(key == "A");
    images["A"]->game_object().set_active(false);
    EXPECT_EQ(eng::pointer_blocker(engine, *buttons["A1"]), nullptr);
    // Restored before the button is deactivated, or the null below could come from the inactive
    // image instead.
    images["A"]->game_object().set_active(true);
    buttons["A1"]->set_active(false);
    EXPECT_EQ(eng::pointer_blocker(engine, *buttons["A1"]), nullptr);
}
