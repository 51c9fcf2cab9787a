// The direct ad network raises every answer and event on its own callback thread: the manager's
// work runs on the main thread in the next frame, in arrival order.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "ads_fixture.hpp"

using namespace std::chrono_literals;

class DirectAdsThreadTest : public test::DirectAdsTest {
  protected:
    void start_network() {
        auto v = all_on();
        v["appopenad"] = true;
        v["admobappopenadd"] = true;
        v["doubleAppopen"] = true;
        serve(v);
        start_direct();
        settle();
        settle();
    }
};

TEST_F(DirectAdsThreadTest, AnswersArriveOffTheMainThreadAndAreHandledOnItInTheNextFrame) {
    std::mutex m;
    std::set<std::thread::id> raised_on;
    auto note = [&] {
        std::lock_guard lock(m);
        raised_on.insert(std::this_thread::get_id());
    };
    std::atomic<bool> init_seen{false};
    direct->initialize([&](svc::InitializationStatus) {
        note();
        init_seen = true;
    });
    start_network();
    ASSERT_TRUE(init_seen);
    ASSERT_TRUE(ads->admob_initialized());
    ASSERT_TRUE(ads->admob_interstitial());

    ads->admob_interstitial()->full_screen_opened.subscribe(note);
    ads->admob_interstitial()->full_screen_closed.subscribe(note);
    direct->close_shown_ad();  // the first-open app-open ad
    frames(2);
    eng::log::clear();
    ads->ShowAdmobInterstitial();
    frames(1);  // raised on the SDK's thread at the end of this frame
    EXPECT_FALSE(eng::log::contains("QK >> Admob:Interstitial Ad open."));
    EXPECT_EQ(Ads_Manager::iAdStatus, Ads_Manager::AdLoadingStatus::Loaded);
    frames(1);
    EXPECT_TRUE(eng::log::contains("QK >> Admob:Interstitial Ad open."));
    EXPECT_EQ(Ads_Manager::iAdStatus, Ads_Manager::AdLoadingStatus::NotLoaded);
    direct->close_shown_ad();
    frames(2);
    EXPECT_TRUE(Ads_Manager::OppenApp_Not_Shown);

    std::lock_guard lock(m);
    EXPECT_FALSE(raised_on.empty());
    EXPECT_EQ(raised_on.count(std::this_thread::get_id()), 0u);
}

// Many rounds of loads, shows and closes of every direct format, with the manager's flags read
// and written on the main thread only: the thread sanitizer checks the hand-over.
TEST_F(DirectAdsThreadTest, RoundsOfEveryFormatKeepTheirOrderAndTouchStateOnTheMainThread) {
    start_network();
    ads->isAdmobBanner = true;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        direct->settings().interstitial.fill = round % 3 != 0;
        if (direct->shown_ad()) direct->close_shown_ad();
        frames(2);
        eng::log::clear();
        ads->ShowAdmobInterstitial();
        ads->LoadAdmobInterstitial();
        ads->LoadAdmobSmallBanner();
        clock(20s);
        leave_and_return();
        settle();
        // Each answer's lines come in the order the answers were given.
        auto l = lines();
        auto at = [&](const std::string& t) {
            return std::find(l.begin(), l.end(), t) - l.begin();
        };
        if (eng::log::contains("QK >> Admob:Interstitial Ad open.") &&
            eng::log::contains("QK >> Admob:Interstitial Ad recorded an impression.")) {
            EXPECT_LT(at("QK >> Admob:Interstitial Ad open."),
                      at("QK >> Admob:Interstitial Ad recorded an impression."));
        }
    }
    direct->close_shown_ad();
    settle();
    EXPECT_FALSE(direct->shown_ad());
}

TEST_F(DirectAdsThreadTest, AnswersForAManagerThatIsGoneAreDropped) {
    start_network();
    direct->close_shown_ad();
    ads->LoadAdmobOpenAd("direct/appopen");
    engine.destroy(ads->game_object());
    frames(1);
    ads = nullptr;
    eng::log::clear();
    settle();
    EXPECT_FALSE(eng::log::contains("QK >> Admob: AppOpen Ad : closed : "));
    EXPECT_FALSE(eng::log::contains(
        "QK >> Admob: AppOpen Ad : loaded. Please background the app and return."));
}
