#pragma once
// The story panels' typewriters. `texttyper` types a panel's text letter by letter with a typing
// sound, once, the first time the panel shows; it runs on real time, so it types while the game is
// paused behind the panel. `Typing` types a message by growing prefixes on game time and clears it
// 4 s later by hiding its parent.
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
    void on_disable() override;

  private:
    eng::Routine missionbottomread();
    void stop_sound();
    // The typing sound belongs to a text being typed: set while typing, cleared when it ends.
    bool typing_sound_ = false;
};

class Typing : public eng::Behaviour {
  public:
    std::string message = "Hello World";
    eng::Ref<eng::Text> textComp;
    float startdelay = 2;
    float typingDelay = 0.01f;

    void awake() override;
    void Typer(std::string text, float delay);
    const eng::MethodTable& methods() const override;

  private:
    void type_in() { start_routine("TypeIn", TypeIn()); }
    eng::Routine TypeIn();
    eng::Routine clearText();
    eng::Routine TypeOff();
};
