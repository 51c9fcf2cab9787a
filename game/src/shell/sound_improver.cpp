#include "game/shell/sound_improver.hpp"

void sound_improver::start() {
    audioSource = get_component<eng::AudioSource>();
    IncreaseIntensity();
}

void sound_improver::IncreaseIntensity() {
    // The source keeps its volume within 0..1, so a loud source ends at full volume.
    if (audioSource) audioSource->set_volume(audioSource->volume() * intensityMultiplier);
}
