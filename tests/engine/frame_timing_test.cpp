// When waits and delayed calls begun in each phase of a frame end, at several frame rates, and
// what the clocks read inside the fixed steps.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics.hpp"
#include "support/engine_fixture.hpp"

using namespace test;
using eng::Routine;
using eng::Scene;

namespace {

enum class Phase { Update, Fixed, Input, Posted, BetweenFrames };
enum class Wait { NextFrame, GameSeconds, RealSeconds, Invoke };

const char* name_of(Phase p) {
    static const char* names[] = {"update", "fixed_update", "input", "posted work", "between"};
    return names[static_cast<int>(p)];
}
const char* name_of(Wait w) {
    static const char* names[] = {"next_frame", "wait_seconds", "wait_real_seconds", "invoke"};
    return names[static_cast<int>(w)];
}

// Begins one wait on request and notes the frame and clock readings where it began and ended.
struct Probe : eng::Behaviour {
    std::function<void()> in_update, in_fixed;
    std::uint64_t began_frame = 0, ended_frame = 0;
    double began = 0, ended = 0, began_real = 0, ended_real = 0;
    bool done = false;

    void update() override { run_once(in_update); }
    void fixed_update() override { run_once(in_fixed); }
    static void run_once(std::function<void()>& f) {
        if (!f) return;
        auto g = std::move(f);
        f = nullptr;
        g();
    }
    void mark_begin() {
        began_frame = eng::Time::frame_count();
        began = eng::Time::time();
        began_real = eng::Time::unscaled_time();
    }
    void mark_end() {
        ended_frame = eng::Time::frame_count();
        ended = eng::Time::time();
        ended_real = eng::Time::unscaled_time();
        done = true;
    }
    Routine waiting(Wait w, double s) {
        if (w == Wait::NextFrame) co_await eng::next_frame();
        if (w == Wait::GameSeconds) co_await eng::wait_seconds(s);
        if (w == Wait::RealSeconds) co_await eng::wait_real_seconds(s);
        mark_end();
    }
    void begin(Wait w, double s) {
        mark_begin();
        if (w == Wait::Invoke)
            invoke("mark_end", s);
        else
            start_routine("waiting", waiting(w, s));
    }
    const eng::MethodTable& methods() const override {
        static const auto t = eng::MethodTable::of<Probe>({{"mark_end", &Probe::mark_end}});
        return t;
    }
};

class FrameTimingTest : public EngineTest {
  protected:
    Probe* probe = nullptr;
    void fresh_probe() {
        load([this](Scene& s) { probe = &s.create("probe").add_component<Probe>(); }, "probe");
        frames(1);
    }
    void begin_in(Phase phase, Wait w, double s) {
        auto go = [this, w, s] { probe->begin(w, s); };
        switch (phase) {
            case Phase::Update:
                probe->in_update = go;
                break;
            case Phase::Fixed:
                probe->in_fixed = go;
                break;
            case Phase::Input:
                engine.queue_input(go);
                break;
            case Phase::Posted:
                engine.post(go);
                break;
            case Phase::BetweenFrames:
                go();
                break;
        }
    }
    int frames_until_done(int limit) {
        int n = 0;
        while (!probe->done && n < limit) {
            frames(1);
            ++n;
        }
        return n;
    }
};

}  // namespace

// Every phase of a frame sees that frame's number and clocks, so a wait of one frame begun in any
// of them ends in the next frame, one frame step later.
TEST_F(FrameTimingTest, AWaitBegunInAnyPhaseIsTimedFromThatFrame) {
    for (Phase phase : {Phase::Update, Phase::Fixed, Phase::Input, Phase::Posted})
        for (Wait w : {Wait::NextFrame, Wait::GameSeconds, Wait::RealSeconds, Wait::Invoke}) {
            SCOPED_TRACE(std::string(name_of(w)) + " begun in " + name_of(phase));
            fresh_probe();
            begin_in(phase, w, kStep);
            frames_until_done(8);
            ASSERT_TRUE(probe->done);
            EXPECT_EQ(probe->began_frame + 1, probe->ended_frame);
            if (w != Wait::RealSeconds) {
                EXPECT_DOUBLE_EQ(probe->ended - probe->began, kStep);
            }
            EXPECT_DOUBLE_EQ(probe->ended_real - probe->began_real, kStep);
        }
}

// A wait ends in the first frame whose elapsed time reaches its length, also where the sum of
// frame steps rounds a hair below it (three steps of 1/50 s against 0.06 s).
TEST_F(FrameTimingTest, AWaitOfWholeFramesEndsOnTimeAtAnyFrameRate) {
    for (int fps : {50, 60, 30, 64, 25, 100})
        for (int ms : {20, 60, 100, 500, 1000})
            for (Wait w : {Wait::GameSeconds, Wait::RealSeconds, Wait::Invoke}) {
                SCOPED_TRACE(std::to_string(fps) + " fps, " + std::to_string(ms) + " ms, " +
                             name_of(w));
                engine.set_clock(std::make_unique<eng::ManualFrameClock>(1.0 / fps));
                fresh_probe();
                begin_in(Phase::BetweenFrames, w, ms / 1000.0);
                const int expected = (ms * fps + 999) / 1000;  // ceil(ms * fps / 1000)
                EXPECT_EQ(frames_until_done(expected + 5), expected);
            }
}

TEST_F(FrameTimingTest, DeltaInsideFixedStepsIsTheFixedStep) {
    struct Clocks : eng::Behaviour {
        std::vector<float> fixed, frame;
        void fixed_update() override { fixed.push_back(eng::Time::delta()); }
        void update() override { frame.push_back(eng::Time::delta()); }
    };
    Clocks* c = nullptr;
    load([&](Scene& s) { c = &s.create("clocks").add_component<Clocks>(); });
    engine.set_clock(std::make_unique<eng::ManualFrameClock>(0.25));
    engine.set_time_scale(0.5f);
    frames(2);
    ASSERT_GE(c->fixed.size(), 6u);  // 0.125 s of game time a frame
    for (float d : c->fixed) EXPECT_EQ(d, eng::Time::fixed_delta());
    EXPECT_EQ(c->frame, (std::vector<float>{0.125f, 0.125f}));
}

// The first frame of a loaded scene runs its starts before its first fixed step, so neither a
// fixed_update nor a trigger event reaches a component that has not started.
TEST_F(FrameTimingTest, StartsRunBeforeTheFirstFixedStepAndTriggerEvent) {
    struct Order : eng::Behaviour {
        void start() override { journal().add(game_object().name() + ".start"); }
        void fixed_update() override { journal().add(game_object().name() + ".fixed"); }
        void on_trigger_enter(eng::Collider&) override {
            journal().add(game_object().name() + ".enter");
        }
    };
    engine.set_clock(std::make_unique<eng::ManualFrameClock>(1.0 / 32));  // a fixed step a frame
    load([](Scene& s) {
        auto& zone = s.create("zone");
        zone.add_component<eng::BoxCollider>().set_trigger(true);
        zone.add_component<Order>();
        auto& body = s.create("body");
        body.add_component<eng::Rigidbody>().set_is_kinematic(true);
        body.add_component<eng::SphereCollider>();
        body.add_component<Order>();
    });
    frames(1);
    const auto& l = journal().lines;
    ASSERT_FALSE(l.empty());
    auto at = [&](const std::string& s) { return std::find(l.begin(), l.end(), s) - l.begin(); };
    for (const char* who : {"zone", "body"}) {
        SCOPED_TRACE(who);
        const std::string name(who);
        EXPECT_LT(at(name + ".start"), at(name + ".fixed"));
        EXPECT_LT(at(name + ".start"), at(name + ".enter"));
        EXPECT_LT(at(name + ".enter"), static_cast<long>(l.size()));
    }
}
