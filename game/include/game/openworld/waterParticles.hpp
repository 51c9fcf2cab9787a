#pragma once
// A splash: entering water plays the splash clip once and shows the splash objects for 0.1 s of
// game time.
#include <vector>

#include "engine/audio.hpp"
#include "engine/physics.hpp"

class waterParticles : public eng::Behaviour {
  public:
    std::vector<eng::Ref<eng::GameObject>> wParticles;
    eng::Ref<eng::AudioSource> au;
    eng::ClipRef waterClip;

    void start() override;
    void on_trigger_enter(eng::Collider& other) override;
    void ofwaterParticles();
    const eng::MethodTable& methods() const override;
};
