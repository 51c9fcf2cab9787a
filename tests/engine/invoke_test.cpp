/*
 * Checks delayed and repeating calls by name, which run on game time. Caller's method table turns
 * the strings "ping" and "tick" into member functions, and its counters record when they ran. The
 * fixture loads one Caller and runs a frame, so each test starts with a live component and counts
 * frames of 1/64 s from there.
 */
#include <gtest/gtest.h>

#include "support/engine_fixture.hpp"

using namespace test;
using eng::Scene;

namespace {

struct Caller : eng::Behaviour {
    std::vector<double> fired;
    int ticks = 0;
    bool cancel_inside = false;
    void ping() {
        fired.push_back(eng::Time::time());
        if (cancel_inside) cancel_invoke("ping");
    }
    void tick() { ++ticks; }
    const eng::MethodTable& methods() const override {
        static const auto table =
            eng::MethodTable::of<Caller>({{"ping", &Caller::ping}, {"tick", &Caller::tick}});
        return table;
    }
};

class InvokeTest : public EngineTest {
  protected:
    Caller* c = nullptr;
    void SetUp() override {
        load([this](Scene& s) { c = &s.create("caller").add_component<Caller>(); });
        frames(1);
    }
};

}  // namespace

TEST_F(InvokeTest, FiresAfterItsGameTimeDelayAndStandsStillWhilePaused) {
    double t0 = engine.time();
    c->invoke("ping", 0.25);
    engine.set_time_scale(0);
    frames(32);
    EXPECT_TRUE(c->fired.empty());
    EXPECT_TRUE(c->is_invoking("ping"));
    engine.set_time_scale(1);
    // 0.25 s is 16 frames of 1/64 s. The 32 paused frames add nothing, so 15 leave the call
    // pending and the next one fires it.
    frames(15);
    EXPECT_TRUE(c->fired.empty());
    frames(1);
    ASSERT_EQ(c->fired.size(), 1u);
    EXPECT_DOUBLE_EQ(c->fired[0] - t0, 0.25);
    EXPECT_FALSE(c->is_invoking("ping"));
}

TEST_F(InvokeTest, SeveralOfOneNameCoexistAndCancelTogetherEvenFromInside) {
    c->invoke("ping", 0.25);
    c->invoke("ping", 0.25);
    c->invoke("ping", 0.5);
    c->cancel_inside = true;
    // 40 frames are 0.625 s, past both due times, so a call that survived the cancel would show up
    // in the count.
    frames(40);
    EXPECT_EQ(c->fired.size(), 1u);  // the first one cancelled its twins
    EXPECT_FALSE(c->is_invoking("ping"));
}

TEST_F(InvokeTest, RepeatingFiresAtMostOnceAFrame) {
    c->invoke_repeating("tick", 0, 0.001);
    frames(10);
    EXPECT_EQ(c->ticks, 10);
    c->cancel_invoke();
    frames(3);
    EXPECT_EQ(c->ticks, 10);
}

TEST_F(InvokeTest, RepeatingKeepsItsPeriod) {
    c->invoke_repeating("tick", 0.25, 0.5);
    // Due times are 0.25, 0.75 and 1.25 s, which are frames 16, 48 and 80.
    frames(16);
    EXPECT_EQ(c->ticks, 1);
    frames(32);
    EXPECT_EQ(c->ticks, 2);
    frames(32);
    EXPECT_EQ(c->ticks, 3);
}

TEST_F(InvokeTest, KeepsFiringOnInactiveObjectsAndDropsOnDestroy) {
    c->invoke_repeating("tick", 0, 0.25);
    c->game_object().set_active(false);
    frames(33);
    EXPECT_EQ(c->ticks, 3);
    engine.destroy(c->game_object());
    frames(1);
    EXPECT_EQ(engine.invokes().pending_count(), 0u);
}

TEST_F(InvokeTest, UnknownNameIsLogged) {
    c->invoke("nope", 1);
    EXPECT_TRUE(eng::log::contains("Caller has no method named 'nope' to invoke"));
    EXPECT_EQ(engine.invokes().pending_count(), 0u);
}
