#include <gtest/gtest.h>

#include "engine/audio.hpp"
#include "engine/ui.hpp"
#include "support/engine_fixture.hpp"

using namespace test;
using eng::Scene;

namespace {

struct Target : eng::Behaviour {
    std::vector<int> got;
    std::vector<eng::ClipRef> clips;
    void take(int v) { got.push_back(v); }
    void sound(eng::ClipRef c) { clips.push_back(std::move(c)); }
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
    for (Case c : {Case{true, true, true, true}, Case{false, true, true, false},
                   Case{true, false, true, false}, Case{true, true, false, false}}) {
        button->game_object().set_active(c.active);
        button->set_enabled(c.enabled);
        button->interactable = c.interactable;
        std::size_t before = target->got.size();
        EXPECT_EQ(button->click(), c.taken);
        EXPECT_EQ(target->got.size() - before, c.taken ? 1u : 0u);
    }
    EXPECT_EQ(listened, 1);
    // A listener whose owner is gone is skipped, not called on a dead object.
    button->game_object().set_active(true);
    button->set_enabled(true);
    button->interactable = true;
    engine.destroy(target->game_object());
    frames(1);
    EXPECT_TRUE(button->click());
    EXPECT_EQ(listened, 1);
}

TEST_F(EngineTest, ABindingCarriesAClipAndAnotherArgumentReadsAsNoClip) {
    Target* target = nullptr;
    load([&](Scene& s) { target = &s.create("target").add_component<Target>(); });
    auto roar = eng::make_clip("roar", 1);
    eng::Binding{eng::Ref<eng::Behaviour>(target), "sound", roar}.fire();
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
    frames(64);
    EXPECT_TRUE(a->is_playing());
    eng::Audio::set_paused(false);
    frames(16);
    EXPECT_FALSE(a->is_playing());
}
