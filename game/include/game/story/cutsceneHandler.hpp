#pragma once
// Lets a scene's button or event end the intro without holding the cutscene manager itself.
#include "engine/component.hpp"

class cutsceneHandler : public eng::Behaviour {
  public:
    void Cutscene_Skip();
    const eng::MethodTable& methods() const override;
};
