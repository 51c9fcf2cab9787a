// Service events subscribed to by a behaviour: handed over to the main thread, never delivered
// to a dead owner, and unsubscribed when the owner goes.
#include <gtest/gtest.h>

#include <thread>

#include "services/event.hpp"
#include "support/engine_fixture.hpp"

using namespace test;

namespace {
struct Listener : eng::Behaviour {
    std::vector<int> got;
    std::vector<bool> on_main;
    void on_value(int v) {
        got.push_back(v);
        on_main.push_back(eng::Engine::current().is_main_thread());
    }
};
using EventSubscriptionThreadTest = EngineTest;
}  // namespace

TEST_F(EventSubscriptionThreadTest, HandlersRunOnTheMainThreadWhileTheOwnerLives) {
    svc::Event<int> event;
    Listener* l = nullptr;
    load([&](eng::Scene& s) { l = &s.create("l").add_component<Listener>(); });
    event.listen_to(*l, &Listener::on_value);
    event.raise(1);  // on the main thread: at once
    std::thread([&] { event.raise(2); }).join();
    EXPECT_EQ(l->got, (std::vector<int>{1}));
    frames(1);  // the other thread's raise is handed over
    EXPECT_EQ(l->got, (std::vector<int>{1, 2}));
    EXPECT_EQ(l->on_main, (std::vector<bool>{true, true}));

    std::thread([&] { event.raise(3); }).join();  // queued, then the owner dies
    engine.destroy(l->game_object());
    frames(2);
    EXPECT_EQ(event.size(), 0u);
    event.raise(4);
    frames(1);
}

TEST_F(EngineTest, AnEventGoneBeforeItsSubscriberIsLeftAlone) {
    Listener* l = nullptr;
    load([&](eng::Scene& s) { l = &s.create("l").add_component<Listener>(); });
    {
        svc::Event<int> event;
        event.listen_to(*l, &Listener::on_value);
    }
    engine.destroy(l->game_object());
    frames(1);  // its teardown must not reach the dead event
}
