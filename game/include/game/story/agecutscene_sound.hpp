#pragma once
// The age cutscene's sound: three one-second bursts on real time, so a paused game hears them too.
#include "engine/audio.hpp"
#include "engine/routine.hpp"

class agecutscene_sound : public eng::Behaviour {
  public:
    eng::Ref<eng::AudioSource> au;

    void start() override;

  private:
    eng::Routine sound();
};
