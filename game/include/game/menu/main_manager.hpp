#pragma once
// The main menu's controller: progress keys on the first run, the coin balance, the story-level
// buttons, the chain of panels up to the choice of mode, and the move to the chosen scene behind
// the loading panel.
#include <string>
#include <vector>

#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/rendering.hpp"
#include "engine/ui.hpp"

class Ads_Manager;
class RemoteConfigurationSetting;

class main_manager : public eng::Behaviour {
  public:
    static inline eng::Ref<main_manager> instance;

    // Found when the menu starts; both stay empty when the run has no ads object.
    eng::Ref<Ads_Manager> mediation;
    eng::Ref<RemoteConfigurationSetting> remote;

    eng::Ref<eng::GameObject> _main;
    eng::Ref<eng::GameObject> _weatherSelection;
    eng::Ref<eng::GameObject> _diffcultySelection;
    eng::Ref<eng::GameObject> _level;
    eng::Ref<eng::GameObject> _exit;
    eng::Ref<eng::GameObject> _rateus;
    eng::Ref<eng::GameObject> _modes;
    eng::Ref<eng::GameObject> _playerSelection;
    eng::Ref<eng::GameObject> _noInternet;
    eng::Ref<eng::GameObject> _loading;
    // Element i opens story level i. Each carries a Button and three children: 0 the lock mark,
    // 1 the current-level mark, 2 the mark of the level a rewarded ad can open next.
    std::vector<eng::Ref<eng::GameObject>> all_levels;
    int level_index = 0;
    eng::Ref<eng::AudioSource> button_sound;
    eng::Ref<eng::Button> rateus_button;
    int rating = 0;
    std::vector<eng::Ref<eng::GameObject>> button_image;
    eng::Ref<eng::Text> cointext;
    std::string all_unlocked;

    // The character panel. Element i of the three lists belongs to skin i, in the order of the
    // story's and the open world's skin lists, which read the chosen index from "Player".
    eng::Ref<eng::GameObject> player;
    eng::Ref<eng::Renderer> playerSkin;
    std::vector<eng::MaterialRef> totalMaterials;
    std::vector<eng::Ref<eng::GameObject>> allParticles;
    std::vector<eng::Ref<eng::GameObject>> specifications;
    eng::Ref<eng::GameObject> lockedSprite;
    eng::Ref<eng::GameObject> buyButton;
    eng::Ref<eng::Text> priceTag;
    eng::Ref<eng::GameObject> noMoneyImage;
    eng::Ref<eng::GameObject> blur;
    eng::Ref<eng::GameObject> congratulationImage;
    eng::Ref<eng::GameObject> playerSelectionEnv;
    eng::Ref<eng::GameObject> playerHolder;
    eng::Ref<eng::GameObject> tryforFreebutton;
    // Carries the preview's legacy animation and its sound, both played whenever a skin is shown.
    eng::Ref<eng::GameObject> cheetahSkelten;
    int price = 0;
    // Each menu load starts on skin 0; the stored choice is not read back.
    int selectedIndex = 0;

    std::string privacy;
    std::string moreapps;
    std::string rateus;

    main_manager();

    void awake() override;
    void start() override;

    void show_coins();
    void Unlock_Levels();
    void next_level();
    void fallsallpanel();
    void modeselection();
    void WeatherSelection();
    void DiffcultySelection();
    void levelselection();
    void Continue_Button();
    void Back(eng::Ref<eng::GameObject> togo);
    void family_mode();
    void wolf_test();
    void load_level(int index);
    eng::Routine Startscene(std::string scene);
    void Exit();
    void yes();
    void no();
    void nointernetof();
    void Button_Sound_Play();
    void CharacterLockPrefes();
    void Interstial_AD();
    void InterstialAD_Admob();

    // The character panel.
    void player_Selection();
    void ShowCharacter();
    void Applymaterials(int index);
    void ShowCharacter_ForButton(int index);
    void SelectCharacter(int index);
    void NextCharacter();
    void PeriviousCharacter();
    void LockCharacter(int index);
    void ONSelectButton();
    void BuyButton();
    void TryForFreeButtonRewarded();
    void TryForFreeButton();
    void characterAndParticlesOff();

    // Offers, rating and links.
    void ShowRewardedCoins();
    void coins_100();
    void OnStarButtonClick(int starValue);
    void OnRateButtonClick();
    void RateBack();
    void Privacy_policy();
    void More_Apps();
    void cross_promotion_games(std::string x);

    const eng::MethodTable& methods() const override;

    // The story has ten levels, 0 to 9.
    static constexpr int kLevelCount = 10;
    // Real seconds the loading panel stays up before the next scene replaces the menu.
    static constexpr double kLoadingSeconds = 4.0;
    // Skins on the character panel, each with its own unlock key.
    static constexpr int kSkinCount = 6;
    // Coins a locked skin costs, by skin index; skin 0 is free and has no price.
    static constexpr int kSkinPrices[kSkinCount] = {0, 2000, 4000, 6000, 8000, 10000};
    // Coins the menu's rewarded offer pays.
    static constexpr int kRewardedCoins = 1000;
    // A rating above this many stars is sent on to the store's page.
    static constexpr int kStoreRating = 3;
    // Seconds of game time the no-internet notice stays up.
    static constexpr double kNoInternetSeconds = 2.0;

  private:
    void find_ads();
    // An ads manager to ask and a network to ask it over.
    bool ads_online() const;
    // Click sound, every panel of the chain hidden, then `panel` shown.
    void go_to(const eng::Ref<eng::GameObject>& panel);
    // The lock, current and next marks of one level button, and its Button; null when absent.
    eng::GameObject* level_button(int i) const;
    static void set_mark(eng::GameObject* button, int mark, bool on);
    // The skins there are: the length of `totalMaterials`.
    int skin_count() const;
    // Element `i` of one of the per-skin lists, or null past its end (the lists are scene data).
    static const eng::Ref<eng::GameObject>& skin_part(
        const std::vector<eng::Ref<eng::GameObject>>& list, int i);
    // Plays the preview's animation and sound, as every showing of a skin does.
    void play_preview();
    // The no-internet notice, hidden again after kNoInternetSeconds.
    void show_no_internet();
    // The first `lit` star images white, the rest black.
    void light_stars(int lit);
};
