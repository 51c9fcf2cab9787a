#pragma once
// Swaps one backdrop image between two panels' sprites, by which panel is up; bound to the
// controls that open them.
#include "engine/engine.hpp"
#include "engine/ui.hpp"

class sprite_merge_imag : public eng::Behaviour {
  public:
    // Taken when the first one wakes; nothing reads it.
    static inline eng::Ref<sprite_merge_imag> instance;

    eng::SpriteRef gunselection;
    eng::SpriteRef levelselection;
    eng::Ref<eng::Image> imagecomponent;
    eng::Ref<eng::GameObject> gunpanel;
    eng::Ref<eng::GameObject> levelpanel;

    void awake() override;
    void change();

    const eng::MethodTable& methods() const override;
};
