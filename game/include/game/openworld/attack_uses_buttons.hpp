#pragma once
// The open world's two special-attack buttons, one design in two copies: the uses left are kept in
// the preferences, a use locks the button for a 4.3 s cool-down, and with no uses left a click
// offers a rewarded ad worth two more. The event trigger on the button's object fires the attack;
// it is off while the button cools and while no uses are left.
#include <string_view>

#include "engine/routine.hpp"
#include "engine/ui.hpp"

class Ads_Manager;

class SpecialAttackButton : public eng::Behaviour {
  public:
    eng::Ref<Ads_Manager> mediation;
    eng::Ref<eng::GameObject> button;
    eng::Ref<eng::GameObject> image;    // the cool-down overlay, child 2 of `button`
    eng::Ref<eng::GameObject> adimage;  // the ad badge, child 1 of `button`
    eng::Ref<eng::EventTrigger> events;
    eng::Ref<eng::GameObject> nointernet;

    void Showtext();
    void Button_Function();
    void addattackes();
    // The free-attacks zone's reward: the uses are added, the label refreshed and the trigger
    // switched on when uses are left, but never under a running cool-down, whose end switches it
    // on itself.
    void free_uses(int uses);
    bool cooling() const;

    const eng::MethodTable& methods() const override;

  protected:
    // The preference key of the uses left, and the label that shows them.
    virtual std::string_view key() const = 0;
    virtual eng::Text* label() const = 0;
    void wake();

  private:
    void start() override;
    int uses() const;
    eng::Routine bwait();
    eng::Routine nointer();
    eng::RoutineHandle cooldown_;
};

class buttonwaitfrontspikes : public SpecialAttackButton {
  public:
    static constexpr std::string_view kUsesKey = "buttonCountfrontspikes";
    static inline eng::Ref<buttonwaitfrontspikes> instance;
    eng::Ref<eng::Text> spikesText;

  private:
    void awake() override;
    std::string_view key() const override { return kUsesKey; }
    eng::Text* label() const override { return spikesText.get(); }
};

class buttonwaitstonefire : public SpecialAttackButton {
  public:
    static constexpr std::string_view kUsesKey = "buttonCountstone";
    static inline eng::Ref<buttonwaitstonefire> instance;
    eng::Ref<eng::Text> stoneText;

  private:
    void awake() override;
    std::string_view key() const override { return kUsesKey; }
    eng::Text* label() const override { return stoneText.get(); }
};
