/*
 * Checks when coroutine routines start, resume and stop, by having them append to a shared list of
 * marks that the tests count or compare. A routine runs inside start_routine up to its first
 * co_await, and later segments run as frames() advances the engine. The expected counts fit frames
 * of 1/64 s, a length binary floating point holds exactly, so 16 frames add up to 0.25 without
 * rounding. The fixture puts the component under a parent object, so that a test can deactivate an
 * ancestor.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/engine_fixture.hpp"

using namespace test;
using eng::GameObject;
using eng::Ref;
using eng::Routine;
using eng::Scene;

namespace {

struct Timed : eng::Behaviour {
    std::vector<double> marks;  // game time at each resume
    Routine wait_game(double s) {
        marks.push_back(eng::Time::time());
        co_await eng::wait_seconds(s);
        marks.push_back(eng::Time::time());
    }
    Routine wait_real(double s) {
        co_await eng::wait_real_seconds(s);
        marks.push_back(eng::Time::unscaled_time());
    }
    // Leaves one mark at the start and one at each resume until n are made, so a count of marks
    // tells how many frames resumed it.
    Routine ticks(int n) {
        for (int i = 0; i < n; ++i) {
            marks.push_back(static_cast<double>(eng::Time::frame_count()));
            co_await eng::next_frame();
        }
    }
    Routine hide_self() {
        game_object().set_active(false);
        marks.push_back(1);  // the segment runs on after hiding
        co_await eng::next_frame();
        marks.push_back(2);  // never reached
    }
    // Waits one frame first, so the exception leaves a resume inside a frame and not the
    // start_routine call.
    Routine throws() {
        co_await eng::next_frame();
        throw std::runtime_error("boom");
    }
};

class RoutineTest : public EngineTest {
  protected:
    Timed* t = nullptr;
    GameObject* parent = nullptr;
    void SetUp() override {
        load([this](Scene& s) {
            parent = &s.create("parent");
            t = &s.create("timed", parent).add_component<Timed>();
        });
        // One frame lets the loaded scene start before a test starts routines on it.
        frames(1);
    }
};

}  // namespace

TEST_F(RoutineTest, RunsToFirstWaitAtOnce) {
    t->start_routine("w", t->wait_game(0.25));
    EXPECT_EQ(t->marks.size(), 1u);
}

// A wait of s ends on the first frame whose elapsed time since the wait began is >= s.
TEST_F(RoutineTest, GameWaitEndsAtFirstFrameWithElapsedAtLeastLength) {
    struct Case {
        double wait;
        int frames_until_done;
    };
    // With 1/64 s frames, 16 of them give 0.25, which ends the first wait but falls short of 0.26,
    // hence 17. A wait of 0 still gives up control until the next frame.
    for (Case c : {Case{0.25, 16}, Case{1.0 / 64, 1}, Case{0.0, 1}, Case{0.26, 17}}) {
        t->marks.clear();
        t->start_routine("w", t->wait_game(c.wait));
        // Stopping one frame short also catches a wait that ends too early.
        frames(c.frames_until_done - 1);
        EXPECT_EQ(t->marks.size(), 1u) << c.wait;
        frames(1);
        ASSERT_EQ(t->marks.size(), 2u) << c.wait;
        EXPECT_GE(t->marks[1] - t->marks[0], c.wait);
    }
}

TEST_F(RoutineTest, GameWaitsStandStillWhilePausedRealWaitsDoNot) {
    engine.set_time_scale(0);
    t->start_routine("g", t->wait_game(0.25));
    t->start_routine("r", t->wait_real(0.25));
    frames(64);
    ASSERT_EQ(t->marks.size(), 2u);  // the game wait's start mark and the real wait's end
    engine.set_time_scale(1);
    // These 16 frames make up the whole 0.25 of the game wait, so the 64 paused ones added nothing
    // to it.
    frames(16);
    EXPECT_EQ(t->marks.size(), 3u);
}

TEST_F(RoutineTest, StoppedByDeactivatingAnAncestorAndNotResumedByReactivation) {
    auto h = t->start_routine("ticks", t->ticks(100));
    frames(2);
    parent->set_active(false);
    // Checked before another frame runs: the routine is stopped within set_active itself.
    EXPECT_FALSE(t->is_running(h));
    parent->set_active(true);
    std::size_t before = t->marks.size();
    frames(3);
    EXPECT_EQ(t->marks.size(), before);
}

TEST_F(RoutineTest, DisablingTheComponentDoesNotStopIt) {
    auto h = t->start_routine("ticks", t->ticks(100));
    t->set_enabled(false);
    frames(2);
    EXPECT_TRUE(t->is_running(h));
    EXPECT_EQ(t->marks.size(), 3u);
}

TEST_F(RoutineTest, HidingItsOwnObjectFinishesTheSegment) {
    t->start_routine("hide", t->hide_self());
    frames(2);
    EXPECT_EQ(t->marks, (std::vector<double>{1}));
}

TEST_F(RoutineTest, RefusedOnAnInactiveObject) {
    parent->set_active(false);
    EXPECT_FALSE(t->start_routine("ticks", t->ticks(1)));
    // Calling ticks() only creates the coroutine; its body would run once start_routine accepts
    // it, so a refusal leaves no mark.
    EXPECT_TRUE(t->marks.empty());
    EXPECT_TRUE(eng::log::contains(
        "Routine 'ticks' couldn't be started because the object 'timed' is inactive"));
}

TEST_F(RoutineTest, ExceptionIsLoggedAndEndsOnlyThatRoutine) {
    auto bad = t->start_routine("bad", t->throws());
    auto good = t->start_routine("ticks", t->ticks(5));
    frames(2);
    EXPECT_FALSE(t->is_running(bad));
    EXPECT_TRUE(t->is_running(good));
    EXPECT_TRUE(eng::log::contains("Routine 'bad' failed: boom"));
}

TEST_F(RoutineTest, CopiesOfOneRoutineRunSideBySideAndStopOneByOne) {
    auto a = t->start_routine("ticks", t->ticks(10));
    auto b = t->start_routine("ticks", t->ticks(10));
    frames(1);
    t->stop_routine(a);
    frames(1);
    EXPECT_FALSE(t->is_running(a));
    EXPECT_TRUE(t->is_running(b));
    EXPECT_EQ(t->marks.size(), 5u);  // 2 at start, 2 after the first frame, 1 after the second
}

TEST_F(RoutineTest, DestroyDropsRoutines) {
    auto h = t->start_routine("ticks", t->ticks(10));
    engine.destroy(t->game_object());
    frames(1);
    // Asked of the engine, since `t` is gone along with its object.
    EXPECT_FALSE(engine.routines().running(h));
    EXPECT_EQ(engine.routines().live_count(), 0u);
}

TEST_F(RoutineTest, AwaitsAnAsyncResultCompletedLater) {
    eng::Async<int> result;
    int got = 0;
    struct Awaiting : eng::Behaviour {};
    // The inputs are parameters and not captures, so the coroutine keeps them across its waits.
    // The copied Async shares its result with the original: completing `result` below reaches it.
    auto body = [](eng::Async<int> r, int& out) -> Routine { out = co_await r; };
    t->start_routine("async", body(result, got));
    frames(2);
    EXPECT_EQ(got, 0);
    result.complete(42);
    frames(1);
    EXPECT_EQ(got, 42);
}
