/*
 * Checks the queue that carries posted work to the main thread, where it runs during a frame. One
 * test posts from inside a running job, the other from four threads while frames are being run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/engine_fixture.hpp"

using namespace test;
using MainQueueThreadTest = EngineTest;

TEST_F(EngineTest, WorkPostedWhileDrainingWaitsForTheNextFrame) {
    load([](eng::Scene& s) { s.create("x"); });
    std::vector<int> ran;
    engine.post([&] {
        ran.push_back(1);
        engine.post([&] { ran.push_back(3); });
    });
    engine.post([&] { ran.push_back(2); });
    frames(1);
    // Job 2 was queued before the drain began and runs in it, while job 3, posted by job 1, waits.
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    frames(1);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

// Posts from several threads: each thread's work runs in the order it was posted, all of it on
// the main thread, none of it lost.
TEST_F(MainQueueThreadTest, KeepsEachPostersOrder) {
    load([](eng::Scene& s) { s.create("x"); });
    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::vector<int>> seen(kThreads);
    auto main_id = std::this_thread::get_id();
    std::atomic<bool> off_main{false};
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                engine.post([&, t, i] {
                    if (std::this_thread::get_id() != main_id) off_main = true;
                    seen[t].push_back(i);
                });
        });
    // These frames overlap with the posting. Joining first and then running one more frame picks
    // up whatever arrived late.
    for (int f = 0; f < 50; ++f) frames(1);
    for (auto& p : posters) p.join();
    frames(1);
    EXPECT_FALSE(off_main);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kEach));
        for (int i = 0; i < kEach; ++i) EXPECT_EQ(seen[t][i], i);
    }
}
