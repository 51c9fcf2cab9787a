#pragma once
// The zones that open an offer panel when the player walks in: the mode switch, the coin pile
// and the free attacks. The first two also stand in the story scene (`familyScene`), where they
// open the story manager's panels instead of the open world's.
#include "engine/physics.hpp"

class ModeCollider : public eng::Behaviour {
  public:
    bool familyScene = false;

  private:
    void on_trigger_enter(eng::Collider& other) override;
    bool warned_ = false;
};

class pileofcoins : public eng::Behaviour {
  public:
    bool familyScene = false;

  private:
    void on_trigger_enter(eng::Collider& other) override;
    bool warned_ = false;
};

class attackesfreeopen : public eng::Behaviour {
  private:
    void on_trigger_enter(eng::Collider& other) override;
    bool warned_ = false;
};
