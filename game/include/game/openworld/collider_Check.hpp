#pragma once
// Settles a falling body on the rocks: once its trigger volume touches the stony ground, the
// hierarchy's root body stops simulating and this object's body keeps its height.
#include "engine/physics.hpp"

class collider_Check : public eng::Behaviour {
  public:
    void on_trigger_enter(eng::Collider& other) override;
};
