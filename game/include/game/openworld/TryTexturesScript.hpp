#pragma once
// A skin try-on zone: a model in the world wearing a skin. A player who walks in wearing another
// skin sees a countdown, then a rewarded ad; the reward dresses the player in the zone's skin for
// the rest of the scene (nothing is stored, so the menu's choice comes back on the next load).
#include "engine/audio.hpp"
#include "engine/physics.hpp"
#include "engine/rendering.hpp"
#include "engine/ui.hpp"

class Ads_Manager;

class TryTexturesScript : public eng::Behaviour {
  public:
    eng::Ref<eng::Renderer> playerSkinns;
    eng::Ref<eng::GameObject> panel;
    eng::Ref<eng::Button> yesButton, noButton;
    bool isAnimalInside = false;
    float Timetoshowadd = 5;
    eng::Ref<eng::Text> timeRemaningtext;
    eng::Ref<eng::GameObject> sameMaterialtext;
    bool isOpenworld = false;
    eng::Ref<eng::GameObject> _nointernet;
    eng::Ref<Ads_Manager> mediation;

    void awake() override;
    void start() override;
    void on_trigger_enter(eng::Collider& other) override;
    void on_trigger_exit(eng::Collider& other) override;

    void OnYesButtonClick();
    const eng::MethodTable& methods() const override;

  private:
    void OnNoButtonClick();
    void Updatetimer();
    void ChangeTexture();
    void SameTextOff();
    void nointernetof();

    void show_panel();
    void hide_panel();
    void make_offer();
    void set_countdown_text();
    void ambient_sounds(bool on);
    const eng::Material* offered_skin() const;

    bool warned_no_manager_ = false;
};
