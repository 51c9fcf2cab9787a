// Render statistics: recorders on counters the front end offers, and the immediate-mode pass.
#include <gtest/gtest.h>

#include "engine/render_stats.hpp"
#include "engine/ui.hpp"
#include "support/engine_fixture.hpp"

namespace {

using eng::StatRecorder;

// Validity follows the counter's current state and is not fixed when a recorder starts: `early`
// turns valid at offer() and invalid again at withdraw_all(), with no call on the recorder itself.
TEST(RenderStatisticsTest, RecorderIsValidOnlyWhileItsCounterIsOffered) {
    eng::RenderStatistics stats;
    StatRecorder early = StatRecorder::start_new(stats, eng::stat::kDrawCalls);
    EXPECT_FALSE(early.valid());
    stats.report(eng::stat::kDrawCalls, 9);  // not offered yet: dropped
    EXPECT_EQ(early.last_value(), 0);

    stats.offer(eng::stat::kDrawCalls);
    StatRecorder late = StatRecorder::start_new(stats, eng::stat::kDrawCalls);
    StatRecorder other = StatRecorder::start_new(stats, eng::stat::kVertices);
    EXPECT_TRUE(early.valid());  // started before the front end opened, valid once it offers
    EXPECT_TRUE(late.valid());
    EXPECT_FALSE(other.valid());
    stats.report(eng::stat::kDrawCalls, 12);
    stats.report(eng::stat::kDrawCalls, 40);  // one sample: the last frame's
    stats.report(eng::stat::kVertices, 5);
    EXPECT_EQ(early.last_value(), 40);
    EXPECT_EQ(late.last_value(), 40);
    EXPECT_EQ(other.last_value(), 0);
    EXPECT_FALSE(stats.offered(eng::stat::kVertices));

    // A disposed recorder reads 0 although its counter is still offered and last reported 40.
    late.dispose();
    EXPECT_FALSE(late.valid());
    EXPECT_EQ(late.last_value(), 0);
    stats.withdraw_all();
    EXPECT_FALSE(early.valid());
    EXPECT_EQ(early.last_value(), 0);
    EXPECT_FALSE(StatRecorder().valid());
}

// Draws one label whose text identifies the component, so the order of labels in a Gui gives the
// order of the on_gui calls.
class Drawer : public eng::Behaviour {
  public:
    std::string text;
    void on_gui(eng::Gui& gui) override { gui.label({1, 2, 3, 4}, text); }
};

class GuiPassTest : public test::EngineTest {};

TEST_F(GuiPassTest, OnlyStartedBehavioursOnActiveObjectsDrawInSceneOrder) {
    Drawer *a = nullptr, *b = nullptr, *c = nullptr;
    load([&](eng::Scene& s) {
        a = &s.create("a").add_component<Drawer>();
        b = &s.create("b").add_component<Drawer>();
        c = &s.create("c").add_component<Drawer>();
    });
    a->text = "a";
    b->text = "b";
    c->text = "c";
    // A fresh Gui for each call keeps labels of earlier passes out; the joined texts show both who
    // drew and in what order.
    auto drawn = [&] {
        eng::Gui gui;
        engine.draw_gui(gui);
        std::string out;
        for (const auto& item : gui.items) out += item.text;
        return out;
    };
    EXPECT_EQ(drawn(), "");  // nothing has started before the first frame
    frames(1);
    EXPECT_EQ(drawn(), "abc");
    // Two ways to be left out: b's component is itself disabled, while c's stays enabled on an
    // inactive object.
    b->set_enabled(false);
    c->game_object().set_active(false);
    EXPECT_EQ(drawn(), "a");
    b->set_enabled(true);
    engine.destroy(a->game_object());
    // After this frame the destroyed `a` must not be used. c is still inactive, which leaves b
    // alone.
    frames(1);
    EXPECT_EQ(drawn(), "b");
}

}  // namespace
