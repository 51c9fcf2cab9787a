// The menu's rewarded coin offer, the rate-us stars and the outside links.
#include <string>

#include "engine/log.hpp"
#include "game/ads/Ads_Manager.hpp"
#include "game/coins.hpp"
#include "game/menu/main_manager.hpp"
#include "game/show.hpp"

namespace {

constexpr eng::Color kStarOff{0, 0, 0, 1};
constexpr eng::Color kStarOn{1, 1, 1, 1};

}  // namespace

void main_manager::ShowRewardedCoins() {
    Button_Sound_Play();
    if (ads_online())
        mediation->ShowRewardedVideo(
            Ads_Manager::RewardUserDelegate::of(*this, &main_manager::coins_100));
    else
        show_no_internet();
}

void main_manager::coins_100() {
    add_coins(kRewardedCoins);
    show_coins();
}

void main_manager::light_stars(int lit) {
    for (int i = 0; i < static_cast<int>(button_image.size()); ++i) {
        const auto& star = button_image[static_cast<std::size_t>(i)];
        if (!star) continue;
        if (auto* img = star->get_component<eng::Image>())
            img->color = i < lit ? kStarOn : kStarOff;
    }
}

void main_manager::OnStarButtonClick(int starValue) {
    // A star button passes its own count; one set up for a star the panel does not have would
    // light stars that are not there, so it is turned away.
    if (starValue < 0 || starValue > static_cast<int>(button_image.size())) {
        eng::log::warn("There is no star " + std::to_string(starValue) + " to rate with.");
        return;
    }
    Button_Sound_Play();
    rating = starValue;
    eng::log::info("Rated " + std::to_string(rating) + " stars");
    light_stars(rating);
}

void main_manager::OnRateButtonClick() {
    Button_Sound_Play();
    if (rating > kStoreRating) {
        // Only a happy player is sent to the store; the panel stays for when they come back.
        eng::Engine::current().device().open_url(rateus);
        eng::log::info("Redirecting to rate us link...");
    } else {
        show(_rateus, false);
        show(_main, true);
    }
    rating = 0;
    light_stars(0);
}

void main_manager::RateBack() {
    Button_Sound_Play();
    show(_rateus, false);
    rating = 0;
    light_stars(0);
}

void main_manager::Privacy_policy() {
    Button_Sound_Play();
    eng::Engine::current().device().open_url(privacy);
}

void main_manager::More_Apps() {
    Button_Sound_Play();
    eng::Engine::current().device().open_url(moreapps);
}

void main_manager::cross_promotion_games(std::string x) {
    // The device opens http and https links only and refuses anything else with a warning.
    eng::Engine::current().device().open_url(x);
}
