#pragma once
// The open world's manager: the player's skin and coin label, the damage meter with its warnings,
// failure and revive, pause and the scene buttons, the attack and click sounds, the ambient-sound
// switch and the no-internet notice. Animals, zones and the rewarded-ad button reach it through
// `instance`.
#include <vector>

#include "engine/audio.hpp"
#include "engine/component.hpp"
#include "engine/game_object.hpp"
#include "engine/rendering.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"
#include "game/ads/Ads_Manager.hpp"

class Gamemanager_open : public eng::Behaviour {
  public:
    static inline eng::Ref<Gamemanager_open> instance;
    // Empty when the scene runs without the persistent ads object: every ad use is then skipped.
    eng::Ref<Ads_Manager> mediation;

    eng::Ref<eng::GameObject> cashHolder;
    eng::Ref<eng::GameObject> minimap;
    eng::Ref<eng::GameObject> _nointernet;
    eng::Ref<eng::AudioSource> button_sounds;
    eng::Ref<eng::Renderer> playerSkin;
    // One skin a skin index, in the menu's order.
    std::vector<eng::MaterialRef> allMaterials;
    eng::Ref<eng::Text> coinText;
    eng::Ref<eng::Slider> playerHealth;
    eng::Ref<eng::Slider> healthPanelslider;
    eng::Ref<eng::Text> remainingHealthText;
    eng::Ref<eng::GameObject> hurtImage;
    eng::Ref<eng::GameObject> _healthPanel;
    eng::Ref<eng::GameObject> _modePanel;
    eng::Ref<eng::GameObject> _failedPanel;
    eng::Ref<eng::GameObject> _pausedPanel;
    eng::Ref<eng::GameObject> _freeAttackes;
    eng::Ref<eng::GameObject> _pileofGold;
    eng::Ref<eng::GameObject> differentSounds;
    eng::Ref<eng::GameObject> tiger_sound;
    eng::Ref<eng::AudioSource> tiger_source;
    bool health60 = true;
    bool health80 = true;
    bool health95 = true;
    eng::Ref<eng::GameObject> CoinsCollider;

    // Called by other components.
    void ShowCoins();
    void Player_Damage(int damage);
    void DifferentSoundsOF();
    void DifferentSoundsON();

    // Bound to the scene's buttons.
    void Pause();
    void Resume();
    void Restart();
    void Home();
    void cross_HealthPanel();
    void Health_Revive_RewardedVideo();
    void Button_Sounds_Play();
    void Attack_Sounds(eng::ClipRef clip);
    void Interstial_AD();

    // The offer zones' panels: openers (called by the zones), close and offer buttons.
    void ModePanelON();
    void cross_ModePanel();
    void Family_Mode();
    void coins_panel();
    void cross_pileofgold();
    void pilecoinsRewarded();
    void Attack_Panel_ON();
    void cross_freeattackes();
    void firestoneattackRewarded();
    void frontspikesRewarded();
    void DisableCoinsCollider();

    const eng::MethodTable& methods() const override;

  private:
    void awake() override;
    void start() override;
    void wear_chosen_skin();
    void GiveHealth();
    void hurtImageFalse();
    void nointernetof();
    eng::Routine attacksound();
    void show_remaining_health_warning(float meter);
    void open_offer(const eng::Ref<eng::GameObject>& offer_panel);
    void close_offer(const eng::Ref<eng::GameObject>& offer_panel);
    void request_offer(void (Gamemanager_open::*payout)(), bool hides_zone);
    void familymode();
    void pilecoins();
    void firestonefree();
    void frontspikesfree();
    void EnableCoinCollider();
    // The zones hidden by ad requests, oldest first: each re-show brings back the zone its own
    // request hid, even when the player has entered another zone since.
    std::vector<eng::Ref<eng::GameObject>> hidden_zones_;
};
