/*
 * Exercises the manual and the system wall clock. The manual clock keeps the instant and offset it
 * was given until a call changes them, and its local time is UTC plus the offset. The system clock
 * is bracketed by two direct readings of system_clock, and the last test reads a manual clock on
 * one thread while another advances it.
 */
#include "engine/clock.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono;
using eng::ManualWallClock;

// 2024-03-01 00:00:00 UTC.
const sys_seconds kStart{seconds(1709251200)};

TEST(WallClockTest, ManualClockMovesOnlyWhenTold) {
    ManualWallClock clock(kStart, minutes(-90));
    EXPECT_EQ(clock.utc_now(), kStart);
    EXPECT_EQ(clock.utc_now(), kStart);
    EXPECT_EQ(clock.local_now(), kStart - minutes(90));

    clock.advance(hours(25));
    EXPECT_EQ(clock.utc_now(), kStart + hours(25));
    clock.advance(seconds(-3600));
    EXPECT_EQ(clock.utc_now(), kStart + hours(24));
    // 25 h less 1 h is midnight on 2 March in UTC; at -90 minutes the local time is 22:30 on 1
    // March, so the local date is a day behind.
    EXPECT_EQ(floor<days>(clock.local_now()), floor<days>(kStart + hours(24) - minutes(90)));

    clock.set_utc_offset(minutes(330));
    EXPECT_EQ(clock.local_now(), kStart + hours(24) + minutes(330));
    clock.set_utc(kStart);
    EXPECT_EQ(clock.utc_now(), kStart);
}

TEST(WallClockTest, SystemClockFollowsTheMachine) {
    eng::SystemWallClock clock;
    const auto before = system_clock::now();
    const auto now = clock.utc_now();
    EXPECT_LE(before, now);
    EXPECT_LE(now, system_clock::now());
    EXPECT_LE(abs(clock.utc_offset()), hours(14));
}

TEST(WallClockThreadTest, ReadWhileAdvancedFromAnotherThread) {
    ManualWallClock clock(kStart);
    std::thread reader([&] {
        auto last = clock.utc_now();
        for (int i = 0; i < 10000; ++i) {
            const auto now = clock.local_now();
            // Equal readings are allowed because the reader may loop several times between two
            // advances.
            EXPECT_GE(now, last);
            last = now;
        }
    });
    for (int i = 0; i < 10000; ++i) clock.advance(seconds(1));
    reader.join();
    EXPECT_EQ(clock.utc_now(), kStart + seconds(10000));
}

}  // namespace
