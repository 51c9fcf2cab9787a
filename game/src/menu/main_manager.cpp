#include "game/menu/main_manager.hpp"

#include <algorithm>

#include "game/ads/Ads_Manager.hpp"
#include "game/ads/RemoteConfigurationSetting.hpp"
#include "game/show.hpp"

namespace {

constexpr const char* kNowLevel = "nowlevel";
constexpr const char* kCoins = "Coins";
constexpr const char* kMode = "Mode";
constexpr const char* kStoryScene = "Gameplay_cheetahfamily";
constexpr const char* kOpenWorldScene = "Gameplay_cheetahopenworld";

// The children of a level button, by what they mark.
constexpr int kLockMark = 0;
constexpr int kCurrentMark = 1;
constexpr int kNextMark = 2;

eng::Preferences& prefs() {
    return eng::prefs();
}

}  // namespace

main_manager::main_manager() : all_unlocked("All_Unlocked_Levels") {}

void main_manager::awake() {
    if (!instance) instance = this;
    eng::Device& device = eng::Engine::current().device();
    device.set_cursor_lock(eng::CursorLock::None);
    device.set_cursor_visible(true);
    eng::Time::set_time_scale(1);
}

void main_manager::start() {
    find_ads();
    // Tied to this manager: a submit button that outlives the menu never calls into it.
    if (rateus_button) rateus_button->add_listener(*this, [this] { OnRateButtonClick(); });
    // First run only: one existing key means an earlier run, and the missing ones read as 0.
    if (!prefs().has_key(kNowLevel) && !prefs().has_key(all_unlocked) && !prefs().has_key(kCoins)) {
        prefs().set_int(kNowLevel, 0);
        prefs().set_int(all_unlocked, 0);
        prefs().set_int(kCoins, 0);
    }
    show_coins();
    Unlock_Levels();
    CharacterLockPrefes();
}

void main_manager::show_coins() {
    if (cointext) cointext->text = std::to_string(prefs().get_int(kCoins, 0));
}

eng::GameObject* main_manager::level_button(int i) const {
    if (i < 0 || i >= static_cast<int>(all_levels.size())) return nullptr;
    return all_levels[static_cast<std::size_t>(i)].get();
}

void main_manager::set_mark(eng::GameObject* button, int mark, bool on) {
    if (!button) return;
    if (eng::Transform* child = button->transform().child(static_cast<std::size_t>(mark)))
        child->game_object().set_active(on);
}

void main_manager::Unlock_Levels() {
    const int n = prefs().get_int(kNowLevel, 0);
    const int a = prefs().get_int(all_unlocked, 0);
    const int highest = std::max(n, a);
    level_index = std::clamp(highest, 0, kLevelCount - 1);
    if (level_index != highest) {
        // A damaged or hand-edited store: both keys take the level the buttons can show.
        prefs().set_int(kNowLevel, level_index);
        prefs().set_int(all_unlocked, level_index);
    } else if (n > a) {
        prefs().set_int(all_unlocked, n);
    } else {
        // Back from replaying an earlier level, "nowlevel" returns to the highest one reached.
        prefs().set_int(kNowLevel, a);
    }

    for (int i = 0; i <= level_index; ++i) {
        eng::GameObject* b = level_button(i);
        if (!b) continue;
        if (auto* button = b->get_component<eng::Button>()) button->interactable = true;
        set_mark(b, kLockMark, false);
        set_mark(b, kCurrentMark, false);
        set_mark(b, kNextMark, false);
    }
    set_mark(level_button(level_index), kCurrentMark, true);
    if (level_index + 1 < kLevelCount) {
        // The next level stays closed; its mark offers it for a rewarded ad.
        eng::GameObject* next = level_button(level_index + 1);
        set_mark(next, kLockMark, false);
        set_mark(next, kCurrentMark, false);
        set_mark(next, kNextMark, true);
    }
    // Buttons further on keep what the scene gave them.
}

void main_manager::next_level() {
    if (level_index + 1 >= kLevelCount) return;  // the last level has no next one
    if (eng::GameObject* next = level_button(level_index + 1)) {
        set_mark(next, kNextMark, false);
        if (auto* button = next->get_component<eng::Button>()) button->interactable = true;
    }
    ++level_index;
    prefs().set_int(kNowLevel, level_index);
    Unlock_Levels();
}

void main_manager::fallsallpanel() {
    // The exit, rate-us and no-internet panels sit over the others and keep their state.
    show(_main, false);
    show(_level, false);
    show(_loading, false);
    show(_playerSelection, false);
    show(_modes, false);
    show(_weatherSelection, false);
    show(_diffcultySelection, false);
}

void main_manager::go_to(const eng::Ref<eng::GameObject>& panel) {
    Button_Sound_Play();
    fallsallpanel();
    show(panel, true);
}

void main_manager::modeselection() {
    go_to(_weatherSelection);
}

void main_manager::WeatherSelection() {
    go_to(_diffcultySelection);
}

void main_manager::DiffcultySelection() {
    go_to(_modes);
    Interstial_AD();
}

void main_manager::levelselection() {
    go_to(_level);
}

void main_manager::Continue_Button() {
    go_to(_modes);
}

void main_manager::Back(eng::Ref<eng::GameObject> togo) {
    go_to(togo);
}

void main_manager::family_mode() {
    prefs().set_int(kMode, 1);
    go_to(_level);
}

void main_manager::wolf_test() {
    prefs().set_int(kMode, 0);
    Button_Sound_Play();
    InterstialAD_Admob();
    // The mode panel stays up under the loading panel until the open world replaces the menu.
    show(_loading, true);
    start_routine("Startscene", Startscene(kOpenWorldScene));
}

void main_manager::load_level(int index) {
    Button_Sound_Play();
    fallsallpanel();
    InterstialAD_Admob();
    show(_loading, true);
    // Stored before the wait, so the story opens this level even below the highest one reached.
    prefs().set_int(kNowLevel, index);
    start_routine("Startscene", Startscene(kStoryScene));
}

eng::Routine main_manager::Startscene(std::string scene) {
    show(_loading, true);
    // Real time, so a paused time scale cannot hold the menu on the loading panel.
    co_await eng::wait_real_seconds(kLoadingSeconds);
    eng::load_scene(scene);
}

void main_manager::Exit() {
    Button_Sound_Play();
    show(_exit, true);
}

void main_manager::yes() {
    Button_Sound_Play();
    eng::Engine::current().device().quit();
}

void main_manager::no() {
    Button_Sound_Play();
    show(_exit, false);
}

void main_manager::nointernetof() {
    show(_noInternet, false);
    cancel_invoke("nointernetof");
}

void main_manager::Button_Sound_Play() {
    if (button_sound) button_sound->play();
}

void main_manager::CharacterLockPrefes() {
    for (int i = 0; i < skin_count(); ++i) {
        const std::string key = "Player" + std::to_string(i);
        if (!prefs().has_key(key)) prefs().set_int(key, 0);
    }
    prefs().set_int("Player0", 1);  // the first skin is free on every start
}

void main_manager::find_ads() {
    mediation = eng::find_ref<Ads_Manager>();
    // The remote switches sit on the ads object; a run without one leaves both empty.
    if (mediation) remote = mediation->game_object().get_component<RemoteConfigurationSetting>();
}

bool main_manager::ads_online() const {
    return mediation && eng::Engine::current().device().online();
}

void main_manager::Interstial_AD() {
    if (ads_online()) mediation->ShowInterstitial();
}

void main_manager::InterstialAD_Admob() {
    if (!ads_online()) return;
    // The ads manager applies its own switches and loaded state; this only picks the network.
    if (remote && remote->admobinterstitial)
        mediation->ShowAdmobInterstitial();
    else
        mediation->ShowInterstitial();
}

const eng::MethodTable& main_manager::methods() const {
    static const auto t = eng::MethodTable::of<main_manager>({
        {"show_coins", &main_manager::show_coins},
        {"Unlock_Levels", &main_manager::Unlock_Levels},
        {"next_level", &main_manager::next_level},
        {"fallsallpanel", &main_manager::fallsallpanel},
        {"modeselection", &main_manager::modeselection},
        {"WeatherSelection", &main_manager::WeatherSelection},
        {"DiffcultySelection", &main_manager::DiffcultySelection},
        {"levelselection", &main_manager::levelselection},
        {"Continue_Button", &main_manager::Continue_Button},
        {"Back", &main_manager::Back},
        {"family_mode", &main_manager::family_mode},
        {"wolf_test", &main_manager::wolf_test},
        {"load_level", &main_manager::load_level},
        {"Exit", &main_manager::Exit},
        {"yes", &main_manager::yes},
        {"no", &main_manager::no},
        {"nointernetof", &main_manager::nointernetof},
        {"Button_Sound_Play", &main_manager::Button_Sound_Play},
        {"CharacterLockPrefes", &main_manager::CharacterLockPrefes},
        {"Interstial_AD", &main_manager::Interstial_AD},
        {"InterstialAD_Admob", &main_manager::InterstialAD_Admob},
        {"player_Selection", &main_manager::player_Selection},
        {"ShowCharacter", &main_manager::ShowCharacter},
        {"Applymaterials", &main_manager::Applymaterials},
        {"ShowCharacter_ForButton", &main_manager::ShowCharacter_ForButton},
        {"SelectCharacter", &main_manager::SelectCharacter},
        {"NextCharacter", &main_manager::NextCharacter},
        {"PeriviousCharacter", &main_manager::PeriviousCharacter},
        {"LockCharacter", &main_manager::LockCharacter},
        {"ONSelectButton", &main_manager::ONSelectButton},
        {"BuyButton", &main_manager::BuyButton},
        {"TryForFreeButtonRewarded", &main_manager::TryForFreeButtonRewarded},
        {"TryForFreeButton", &main_manager::TryForFreeButton},
        {"characterAndParticlesOff", &main_manager::characterAndParticlesOff},
        {"ShowRewardedCoins", &main_manager::ShowRewardedCoins},
        {"coins_100", &main_manager::coins_100},
        {"OnStarButtonClick", &main_manager::OnStarButtonClick},
        {"OnRateButtonClick", &main_manager::OnRateButtonClick},
        {"RateBack", &main_manager::RateBack},
        {"Privacy_policy", &main_manager::Privacy_policy},
        {"More_Apps", &main_manager::More_Apps},
        {"cross_promotion_games", &main_manager::cross_promotion_games},
    });
    return t;
}
