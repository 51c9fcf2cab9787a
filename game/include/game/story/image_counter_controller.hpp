#pragma once
// The race countdown: four pictures with a sound each, one second apart, shown once per scene.
#include <vector>

#include "engine/audio.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"

class image_counter_controller : public eng::Behaviour {
  public:
    std::vector<eng::SpriteRef> images;
    eng::Ref<eng::Image> source;
    eng::Ref<eng::AudioSource> soundfx;
    std::vector<eng::ClipRef> sounds;

    void start() override;

  private:
    eng::Routine imageslider();
    void show_picture(int i);
    void play_sound(int i);
};
