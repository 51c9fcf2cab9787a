#pragma once
// Makes the audio source on its own object louder, once, when it starts.
#include "engine/audio.hpp"
#include "engine/engine.hpp"

class sound_improver : public eng::Behaviour {
  public:
    eng::Ref<eng::AudioSource> audioSource;  // replaced by the object's own source at start
    float intensityMultiplier = 2;

    void start() override;
    void IncreaseIntensity();
};
