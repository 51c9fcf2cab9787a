#pragma once
// A turntable for the character preview: keeps its object turning about the object's own up axis
// for as long as the component is enabled.
#include "engine/engine.hpp"

class selectionRotaion : public eng::Behaviour {
  public:
    // Degrees a second of game time; fixed, so the preview turns alike in every scene.
    const float rotationSpeed = 12;

    void on_enable() override;
    void on_disable() override;

    eng::Routine RotateObjectCoroutine();

  private:
    eng::RoutineHandle turning_;
};
