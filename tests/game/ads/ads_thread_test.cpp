// Events the mediation SDK keeps on its own thread: the manager hands their work to the next frame,
// in the order the events arrived.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "ads_fixture.hpp"

using test::AdsTest;
using test::RewardOffer;

namespace {
// Lines of the given texts, in the order they were logged.
std::vector<std::string> only(const std::vector<std::string>& wanted) {
    std::vector<std::string> out;
    for (auto& l : eng::log::history())
        if (std::find(wanted.begin(), wanted.end(), l.text) != wanted.end()) out.push_back(l.text);
    return out;
}
}  // namespace

class AdsEventThreadTest : public AdsTest {};

TEST_F(AdsEventThreadTest, RewardFromTheSdkThreadPaysInTheNextFrameOnTheMainThread) {
    sdk->settings().background_events = {"*"};
    start_ads();
    settle();
    ASSERT_TRUE(ads->events_subscribed());

    std::mutex m;
    std::thread::id raised_on;
    sdk->rewarded_events.received_reward.subscribe([&](std::string, svc::AdReward, svc::AdInfo) {
        std::lock_guard lock(m);
        raised_on = std::this_thread::get_id();
    });
    RewardOffer& o = engine.create_object("offer").add_component<RewardOffer>();
    std::thread::id paid_on;
    o.also = [&] { paid_on = std::this_thread::get_id(); };
    ads->ShowRewardedVideo(o.delegate());
    engine.set_time_scale(0);
    sdk->complete_shown_ad();

    frames(1);  // the SDK raised both events on its thread at the end of this frame
    {
        std::lock_guard lock(m);
        EXPECT_NE(raised_on, std::thread::id());
        EXPECT_NE(raised_on, std::this_thread::get_id());
    }
    EXPECT_EQ(o.paid, 0);
    EXPECT_EQ(engine.time_scale(), 0);
    EXPECT_FALSE(eng::log::contains("Rewarded ad received reward"));

    frames(1);
    EXPECT_EQ(o.paid, 1);
    EXPECT_EQ(paid_on, std::this_thread::get_id());
    EXPECT_EQ(o.time_scale_seen, 1);
    EXPECT_EQ(only({"Rewarded ad received reward", "Rewarded ad dismissed"}),
              (std::vector<std::string>{"Rewarded ad received reward", "Rewarded ad dismissed"}));
}

TEST_F(AdsEventThreadTest, MainAndBackgroundEventsKeepTheirArrivalOrder) {
    serve(all_on());
    sdk->settings().background_events = {"interstitial.loaded", "banner.load_failed"};
    start_ads();
    settle();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        sdk->settings().banner.fill = round % 2 == 0;
        // Closing both full-screen ads reloads them; with the banner made again in the same
        // moment, three answers fall due in one frame: banner, interstitial, rewarded.
        ads->ShowInterstitial();
        sdk->close_shown_ad();
        ads->ShowRewardedVideo(RewardOffer::none());
        sdk->close_shown_ad();
        // The closes are handed over at the end of the first frame; the reloads are asked for in
        // the second frame's posted work, at that frame's time, as the banner is after it.
        frames(2);
        eng::log::clear();
        ads->LoadSmallBanner();
        std::string banner = round % 2 == 0 ? "Banner ad loaded"
                                            : "Banner ad failed to load with error code: NoFill";
        const std::vector<std::string> order{banner, "Interstitial loaded", "Rewarded ad loaded"};
        int waited = 0;
        while (only(order).empty() && ++waited < 100) frames(1);
        EXPECT_EQ(only(order), order);
    }
}

TEST(SvcEventThreadTest, RaisingOnManyThreadsWhileHandlersComeAndGo) {
    svc::Event<int> event;
    std::atomic<long> sum{0};
    event.subscribe([&](int v) { sum += v; });
    std::atomic<bool> stop{false};
    std::vector<std::thread> raisers;
    for (int t = 0; t < 4; ++t)
        raisers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) event.raise(1);
        });
    std::thread churn([&] {
        while (!stop) {
            auto token = event.subscribe([](int) {});
            event.unsubscribe(token);
        }
    });
    for (auto& r : raisers) r.join();
    stop = true;
    churn.join();
    EXPECT_EQ(sum.load(), 4 * 2000);
    EXPECT_EQ(event.size(), 1u);
}
