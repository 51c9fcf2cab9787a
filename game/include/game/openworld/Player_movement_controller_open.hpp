#pragma once
// The open world's attack button on the player: a press finds the nearest animal tagged "random",
// faces it when it is near, hits it when it is nearer still and holds the player's body still; the
// release lets the body move again 0.95 s later. A weakened attacker is sent to back off. The
// special attacks strike `closestAnimal`, the target of the last press.
#include <limits>
#include <vector>

#include "engine/animation.hpp"
#include "engine/component.hpp"
#include "engine/game_object.hpp"
#include "engine/physics.hpp"
#include "engine/routine.hpp"

class Player_movement_controller_open : public eng::Behaviour {
  public:
    eng::Ref<eng::Animator> animator;
    eng::Ref<eng::Rigidbody> rb;
    std::vector<eng::Ref<eng::GameObject>> randomAnimals;
    eng::Ref<eng::GameObject> closestAnimal;
    float closestDistance = std::numeric_limits<float>::infinity();
    eng::Ref<eng::GameObject> player;

    // Bound to the attack button: true on the press, false on the release.
    void Attack(bool pressed);
    void MoveAgentToRandomPointBehindPlayer();

    const eng::MethodTable& methods() const override;

  private:
    void start() override;
    void GetRandomAnimals();
    void CalculateDistanceFromRandom();
    eng::Routine attack();
};
