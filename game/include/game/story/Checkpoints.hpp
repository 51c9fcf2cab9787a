#pragma once
// The story's markers: the checkpoints of the first level, which pay a coin as the player runs
// through them and then go; the spin of a checkpoint's marker; and an arrow that pulses between a
// small and a large size.
#include "engine/engine.hpp"
#include "engine/routine.hpp"

class Checkpoints : public eng::Behaviour {
  public:
    void on_trigger_enter(eng::Collider& other) override;
    void destroy();
    const eng::MethodTable& methods() const override;

  private:
    // A pickup pays once: another entry in the moment before the checkpoint goes pays nothing.
    bool picked_up_ = false;
};

class rotaionCheckpoints : public eng::Behaviour {
  public:
    float rotationSpeed = 30;  // degrees per second

    void start() override;
    void on_disable() override;

  private:
    eng::Routine RotateObjectCoroutine();
    eng::RoutineHandle spin_;
};

class arrow_size : public eng::Behaviour {
  public:
    float maxSize = 3.2f;
    float minSize = 1.4f;
    float sizeChangeSpeed = 0.8f;  // scale units per second
    bool increasingSize = true;

    void update() override { ChangeSize(); }
    void ChangeSize();
};
