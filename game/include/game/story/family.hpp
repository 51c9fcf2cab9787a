#pragma once
// The family levels' life: a family member who rests while the player is near, the cub that
// follows the player to the cave, the props of the first two levels, and the jungle hunt's meat,
// which each fallen prey leaves where it fell and whose third pickup starts the eating ending.
#include "engine/animation.hpp"
#include "engine/engine.hpp"
#include "engine/physics.hpp"
#include "engine/rendering.hpp"

class family6_controller : public eng::Behaviour {
  public:
    eng::Ref<eng::GameObject> player;
    eng::Ref<eng::Animator> animator;

    void start() override;
    void update() override;
};

class family7_child_controller : public eng::Behaviour {
  public:
    // The player's transform, as an object whose transform it is.
    eng::Ref<eng::GameObject> player;
    eng::Vec3 offset{-2.6f, 0.1f, 0.1f};
    float followSpeed = 5;
    eng::Ref<eng::Rigidbody> rb;
    eng::Ref<eng::Animator> animator;
    eng::Ref<eng::Terrain> terrain;
    float run = 15;

    void start() override;
    void fixed_update() override;
    // The ground's normal under `position`, or world up off the ground.
    eng::Vec3 GetTerrainNormal(eng::Vec3 position) const;
};

class propsManagers : public eng::Behaviour {
  public:
    std::vector<eng::Ref<eng::GameObject>> eatingPositions;
    eng::Ref<eng::GameObject> cheetahEating;
    eng::Ref<eng::GameObject> cheetahIdle;

    void start() override;
    void cheetahIdleOn();
    const eng::MethodTable& methods() const override;
};

class meat_collection : public eng::Behaviour {
  public:
    float count = 0;
    eng::Ref<eng::GameObject> sheap, cattel, horse;
    bool isSheapActive = true, isHorseActive = true, isCattelActive = true;
    eng::Ref<eng::Renderer> skin;
    eng::Ref<eng::GameObject> but;
    bool win = false;

    void update() override;
    void setposition(const eng::Ref<eng::GameObject>& prey);
    void function_button();
    const eng::MethodTable& methods() const override;
};
