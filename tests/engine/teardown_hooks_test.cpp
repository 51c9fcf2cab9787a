// Hooks that run while objects die (a destroy, a scene unload) or that misbehave (a scene loaded
// at once inside a frame, a throwing predicate or posted job), and a paused game that restarts its
// waits every frame.
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/engine_fixture.hpp"

using namespace test;
using eng::GameObject;
using eng::Ref;
using eng::Routine;
using eng::Scene;

namespace {

enum class Death { Destroy, Unload };
enum class Hook { OnDisable, OnDestroy };

// Does in its last hooks what a careless component would: starts routines and delayed calls, adds
// components and children.
struct Careless : eng::Behaviour {
    Hook hook = Hook::OnDisable;
    bool add_things = false;
    static inline int resumed = 0, fired = 0;
    Routine forever() {
        for (;;) {
            co_await eng::next_frame();
            ++resumed;
        }
    }
    void ping() { ++fired; }
    const eng::MethodTable& methods() const override {
        static const auto t = eng::MethodTable::of<Careless>({{"ping", &Careless::ping}});
        return t;
    }
    void last_words() {
        start_routine("forever", forever());
        invoke("ping", 0);
        invoke_repeating("ping", 0, 0.01);
        if (add_things) {
            game_object().add_component<Recorder>().label = "added";
            auto& child = eng::Engine::current().create_object("late child", &game_object());
            child.add_component<Recorder>().label = "late child";
        }
    }
    void on_disable() override {
        if (hook == Hook::OnDisable) last_words();
    }
    void on_destroy() override {
        if (hook == Hook::OnDestroy) last_words();
    }
};

class TeardownTest : public EngineTest {
  protected:
    void SetUp() override {
        Careless::resumed = Careless::fired = 0;
        engine.register_scene("other", [](Scene& s) { s.create("elsewhere"); });
    }
    // A scene of a few careless objects (with children, so loops over them have something to
    // walk), then their death.
    void die(Death death, Hook hook, bool add_things) {
        load([=](Scene& s) {
            for (int i = 0; i < 3; ++i) {
                auto& o = s.create("careless" + std::to_string(i));
                for (int j = 0; j < 3; ++j) {
                    auto& c = o.add_component<Careless>();
                    c.hook = hook;
                    c.add_things = add_things;
                }
                s.create("child", &o).add_component<Recorder>();
            }
        });
        frames(1);
        journal().clear();
        if (death == Death::Destroy)
            for (auto* r : engine.active_scene()->roots()) engine.destroy(*r);
        else
            engine.load_scene("other");
        frames(1);
    }
};

}  // namespace

// A dying component starts no routine and schedules no call, and nothing is ever resumed or fired
// for it; what its hooks add to the dying object is never woken and goes with it.
TEST_F(TeardownTest, LastHooksStartNothingThatOutlivesTheirComponent) {
    for (Death death : {Death::Destroy, Death::Unload})
        for (Hook hook : {Hook::OnDisable, Hook::OnDestroy})
            for (bool add_things : {false, true}) {
                SCOPED_TRACE(std::string(death == Death::Destroy ? "destroy" : "unload") +
                             (hook == Hook::OnDisable ? ", on_disable" : ", on_destroy") +
                             (add_things ? ", adding" : ""));
                eng::log::clear();
                die(death, hook, add_things);
                frames(3);
                EXPECT_EQ(Careless::resumed, 0);
                EXPECT_EQ(Careless::fired, 0);
                EXPECT_EQ(engine.routines().live_count(), 0u);
                EXPECT_EQ(engine.invokes().pending_count(), 0u);
                EXPECT_TRUE(
                    eng::log::contains("Routine 'forever' couldn't be started because "
                                       "the object 'careless0' is being destroyed"));
                EXPECT_EQ(journal().count("added.awake"), 0);
                EXPECT_EQ(journal().count("late child.awake"), 0);
                EXPECT_EQ(eng::find_objects_of_type<Recorder>().size(), 0u);
            }
}

// Inside a frame a scene loaded "at once" waits for the frame's end: the behaviours still to be
// updated in this frame are not freed under the loop.
TEST_F(EngineTest, LoadSceneNowInsideAFrameWaitsForItsEnd) {
    engine.register_scene("next", [](Scene& s) { s.create("next").add_component<Recorder>(); });
    load([&](Scene& s) {
        auto& loader = s.create("loader").add_component<Recorder>();
        loader.on_update = [&](Recorder&) { engine.load_scene_now("next"); };
        s.create("after").add_component<Recorder>();
    });
    frames(1);
    EXPECT_EQ(engine.active_scene()->name(), "next");
    EXPECT_EQ(journal().count("after.update"), 1);  // updated in the frame of the call
    EXPECT_EQ(journal().count("next.awake"), 1);
    EXPECT_TRUE(
        eng::log::contains("Scene 'next' is loaded at the end of the frame: load_scene_now was "
                           "called inside a frame"));
}

// An exception of any type from a wait_until predicate ends that routine only; one from a posted
// job is logged and the rest of the frame's jobs still run.
TEST_F(EngineTest, ThrowingPredicatesAndPostedJobsAreContainedAndLogged) {
    struct Host : eng::Behaviour {};
    Host* host = nullptr;
    load([&](Scene& s) { host = &s.create("host").add_component<Host>(); });
    struct Case {
        std::function<void()> thrower;
        std::string logged;
    };
    const std::vector<Case> cases{
        {[] { throw std::runtime_error("boom"); }, "boom"},
        {[] { throw 7; }, "unknown exception"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        eng::log::clear();
        auto body = [](std::function<void()> thrower) -> Routine {
            co_await eng::wait_until([thrower] {
                thrower();
                return true;
            });
        };
        auto h = host->start_routine("picky", body(c.thrower));
        bool later_job_ran = false;
        engine.post(c.thrower);
        engine.post([&] { later_job_ran = true; });
        ASSERT_NO_THROW(frames(2));
        EXPECT_FALSE(host->is_running(h));
        EXPECT_TRUE(later_job_ran);
        EXPECT_TRUE(eng::log::contains("Routine 'picky' failed: " + c.logged));
        EXPECT_TRUE(eng::log::contains("Posted work failed: " + c.logged));
    }
}

// Restarting a wait and a delayed call every frame while paused leaves the stopped ones behind in
// the heaps; they are swept, so memory stays flat however long the pause.
TEST_F(EngineTest, WaitsRestartedEveryFrameWhilePausedKeepMemoryFlat) {
    struct Restarter : eng::Behaviour {
        eng::RoutineHandle h;
        Routine wait() { co_await eng::wait_seconds(1); }
        void noop() {}
        const eng::MethodTable& methods() const override {
            static const auto t = eng::MethodTable::of<Restarter>({{"noop", &Restarter::noop}});
            return t;
        }
        void update() override {
            stop_routine(h);
            h = start_routine("wait", wait());
            cancel_invoke("noop");
            invoke("noop", 1);
        }
    };
    load([](Scene& s) { s.create("r").add_component<Restarter>(); });
    engine.set_time_scale(0);
    std::size_t most = 0;
    for (int i = 0; i < 20000; ++i) {
        frames(1);
        most =
            std::max({most, engine.routines().queued_entries(), engine.invokes().queued_entries()});
    }
    EXPECT_LE(most, 200u);
    EXPECT_EQ(engine.routines().live_count(), 1u);
    EXPECT_EQ(engine.invokes().pending_count(), 1u);
}
