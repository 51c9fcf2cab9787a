#pragma once
// The open world's interstitial timer: every `ingameadTime` seconds of game time it asks for an
// interstitial, alternating the mediation SDK and, when "admobinterstitial" is on, the direct
// network. The count stands still while the game is paused.
#include "engine/component.hpp"
#include "engine/object.hpp"
#include "game/ads/Ads_Manager.hpp"
#include "game/ads/RemoteConfigurationSetting.hpp"

class AdTimer : public eng::Behaviour {
  public:
    void awake() override;
    void start() override;
    void update() override;
    const eng::MethodTable& methods() const override;

    void ShowPanels();
    void Btn_ShowAdOnClose();
    void ResetTimer() { timer = 0; }
    void PauseTimer() { pauseTimer = true; }
    void ResumeTimer() { pauseTimer = false; }
    void ShowAdTimerPopup() {}
    void DisableAdTimerPopup() {}

    // For tests.
    float interval() const { return adTime; }
    int next_network() const { return counter; }
    static void reset_run_state() { instance.reset(); }

  private:
    static inline eng::Ref<AdTimer> instance;
    eng::Ref<RemoteConfigurationSetting> remote;
    eng::Ref<Ads_Manager> mediation;
    float timer = 0;
    float adTime = 0;
    int counter = 0;
    bool pauseTimer = false;
    bool showAdTimerPanel = false;  // kept with the scene's other values; nothing reads it
};
