#pragma once
// Ambient clips played one after another in list order, starting over after the last, for as long
// as the object is shown.
#include <cstddef>
#include <vector>

#include "engine/audio.hpp"

class Sounds_shuffel : public eng::Behaviour {
  public:
    std::vector<eng::ClipRef> clips;
    eng::Ref<eng::AudioSource> au;
    std::size_t index = 0;

    void start() override;
    void update() override;

    void Sounds();
};
