#pragma once
// Types a panel's text letter by letter with a typing sound, once, the first time the panel shows.
// It runs on real time, so it types while the game is paused behind the panel.
#include <string>

#include "engine/audio.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"

class texttyper : public eng::Behaviour {
  public:
    eng::Ref<eng::Text> missionbottom;
    std::string Txt;
    eng::ClipRef TxtFx;
    // The panel keeps the game paused while it is up.
    bool isWelcom = false;

    void start() override;

  private:
    eng::Routine missionbottomread();
};
