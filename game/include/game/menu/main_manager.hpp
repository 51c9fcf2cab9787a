#pragma once
// The main menu's controller: progress keys on the first run, the coin balance, the story-level
// buttons, the chain of panels up to the choice of mode, and the move to the chosen scene behind
// the loading panel.
#include <string>
#include <vector>

#include "engine/audio.hpp"
#include "engine/engine.hpp"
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

    const eng::MethodTable& methods() const override;

    // The story has ten levels, 0 to 9.
    static constexpr int kLevelCount = 10;
    // Real seconds the loading panel stays up before the next scene replaces the menu.
    static constexpr double kLoadingSeconds = 4.0;
    // Skins on the character panel, each with its own unlock key.
    static constexpr int kSkinCount = 6;

  private:
    void find_ads();
    // An ads manager to ask and a network to ask it over.
    bool ads_online() const;
    // Click sound, every panel of the chain hidden, then `panel` shown.
    void go_to(const eng::Ref<eng::GameObject>& panel);
    // The lock, current and next marks of one level button, and its Button; null when absent.
    eng::GameObject* level_button(int i) const;
    static void set_mark(eng::GameObject* button, int mark, bool on);
};
