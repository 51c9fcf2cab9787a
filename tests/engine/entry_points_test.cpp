// The free functions and Behaviour members game code reaches the engine through.
#include <gtest/gtest.h>

#include "support/engine_fixture.hpp"

using namespace test;
using eng::GameObject;
using eng::Ref;
using eng::Routine;
using eng::Scene;
using Lines = std::vector<std::string>;

namespace {

// Supplies the two names that Derived inherits or replaces. The table is a function-local static,
// built on the first call and shared by all instances.
struct Base : eng::Behaviour {
    void hello() { journal().add("base.hello"); }
    void greet() { journal().add("base.greet"); }
    const eng::MethodTable& methods() const override {
        static const auto t =
            eng::MethodTable::of<Base>({{"hello", &Base::hello}, {"greet", &Base::greet}});
        return t;
    }
};

// Adds "bye" and binds the name "greet" to greet2, so a call by name reaches a member with a
// different C++ name.
struct Derived : Base {
    void greet2() { journal().add("derived.greet"); }
    void bye() { journal().add("derived.bye"); }
    const eng::MethodTable& methods() const override {
        // The qualified Base::methods() is not a virtual call. Unqualified, it would come back
        // into this function while the static is still being initialised.
        static const auto t = eng::MethodTable::of<Derived>(
            Base::methods(), {{"greet", &Derived::greet2}, {"bye", &Derived::bye}});
        return t;
    }
    // Never ends by itself; it must be stopped or die with its owner. The tag is taken by value so
    // that it is stored in the coroutine frame and outlives the call that started it.
    Routine ticking(std::string tag) {
        for (;;) {
            journal().add(tag);
            co_await eng::next_frame();
        }
    }
    Routine short_one() {
        co_await eng::next_frame();
        co_await eng::next_frame();
        journal().add("short.done");
    }
    // Finishes after the routine behind the handle has ended, which the journal shows by the order
    // of "short.done" and "waiter.done".
    Routine waits_for(eng::RoutineHandle other) {
        co_await eng::wait_for(other);
        journal().add("waiter.done");
    }
};

}  // namespace

TEST_F(EngineTest, FindersReturnRefsThatReadNullOnceTheTargetIsGone) {
    load([](Scene& s) {
        auto& a = s.create("a");
        a.set_tag("prey");
        a.add_component<Derived>();
        auto& b = s.create("b");
        b.set_tag("prey");
        b.add_component<Derived>();
    });
    Ref<Derived> first = eng::find_ref<Derived>();
    auto all = eng::find_refs<Derived>();
    Ref<GameObject> tagged = eng::find_tagged("prey");
    ASSERT_TRUE(first);
    ASSERT_EQ(all.size(), 2u);
    ASSERT_EQ(eng::find_all_tagged("prey").size(), 2u);
    // Compared before the destroy, while both refs can still be followed: the tag lookup and the
    // component lookup lead to the same object.
    EXPECT_EQ(tagged.get(), &first->game_object());
    engine.destroy(first->game_object());
    // Destruction takes effect at the end of a frame, so the refs read null only after this one.
    frames(1);
    EXPECT_FALSE(first);
    EXPECT_FALSE(all[0]);
    EXPECT_TRUE(all[1]);
    EXPECT_FALSE(tagged);
    // The component left on b is a Derived, so this also shows that a lookup by base class finds
    // derived components.
    EXPECT_FALSE(eng::find_ref<Base>() == nullptr);
}

TEST_F(EngineTest, WorkPostedToATargetRunsOnlyWhileItLives) {
    Derived* d = nullptr;
    load([&](Scene& s) { d = &s.create("d").add_component<Derived>(); });
    int ran = 0;
    eng::post_to(Ref<Derived>(d), [&](Derived&) { ++ran; });
    frames(1);
    // Taken while the object is alive. After the next frame the raw pointer d dangles, and only
    // the Ref may be used.
    Ref<Derived> target(d);
    eng::post_to(target, [&](Derived&) { ++ran; });  // runs: the object works until the frame's end
    engine.destroy(d->game_object());
    frames(1);
    eng::post_to(target, [&](Derived&) { ++ran; });  // gone by the time the queue is drained
    frames(1);
    // The first two posts run and the third is dropped, which gives 2.
    EXPECT_EQ(ran, 2);
}

TEST_F(EngineTest, MethodTablesChainToTheBaseClass) {
    Derived* d = nullptr;
    load([&](Scene& s) { d = &s.create("d").add_component<Derived>(); });
    for (const char* name : {"hello", "greet", "bye"}) EXPECT_TRUE(d->call_method(name));
    EXPECT_EQ(journal().lines, (Lines{"base.hello", "derived.greet", "derived.bye"}));
    // Base has hello and greet, Derived has greet and bye. The shared name replaces the inherited
    // entry, leaving 3 and not 4.
    EXPECT_EQ(d->methods().all().size(), 3u);
}

TEST_F(EngineTest, RoutinesStopByNameAndAreAwaitedFromAnother) {
    Derived* d = nullptr;
    load([&](Scene& s) { d = &s.create("d").add_component<Derived>(); });
    frames(1);
    d->start_routine("tick", d->ticking("a"));
    // Starting a second routine under a name already in use is allowed, and the single
    // stop_routine("tick") below has to end whatever runs under it.
    d->start_routine("tick", d->ticking("b"));
    auto keep = d->start_routine("other", d->ticking("c"));
    auto short_one = d->start_routine("short", d->short_one());
    d->start_routine("waiter", d->waits_for(short_one));
    frames(1);
    d->stop_routine("tick");
    // Drops the lines written before the stop, so that the counts below cover just the next three
    // frames.
    journal().clear();
    frames(3);
    EXPECT_EQ(journal().count("a"), 0);
    EXPECT_EQ(journal().count("b"), 0);
    EXPECT_EQ(journal().count("c"), 3);
    EXPECT_TRUE(d->is_running(keep));
    // The waiter sees the short routine end and goes on in a later frame's routine phase.
    auto at = [&](const std::string& s) {
        // A line that is absent maps to the journal's size. A missing "short.done" therefore fails
        // the comparison below, but a missing "waiter.done" could pass it, which is why its count
        // is checked too.
        return std::find(journal().lines.begin(), journal().lines.end(), s) -
               journal().lines.begin();
    };
    EXPECT_LT(at("short.done"), at("waiter.done"));
    EXPECT_EQ(journal().count("waiter.done"), 1);
}

TEST_F(EngineTest, TeardownCleanupsRunOnceWhenTheOwnerDiesOrItsSceneUnloads) {
    engine.register_scene("other", [](Scene& s) { s.create("x"); });
    for (bool unload : {false, true}) {
        SCOPED_TRACE(unload ? "unload" : "destroy");
        Derived* d = nullptr;
        load([&](Scene& s) { d = &s.create("d").add_component<Derived>(); });
        int cleaned = 0;
        d->on_teardown([&] { ++cleaned; });
        frames(1);
        EXPECT_EQ(cleaned, 0);
        if (unload)
            engine.load_scene("other");
        else
            engine.destroy(d->game_object());
        // The second frame gives a repeated cleanup the chance to show, as the count must be
        // exactly 1.
        frames(2);
        EXPECT_EQ(cleaned, 1);
    }
}
