#pragma once
// The components that end story levels besides the prey: the goal the player runs into (which
// fails a race that a rival reaches first and plays the scripted endings of the partner, cave and
// eating levels), the last level's watcher of the four pigs, and the camera that orbits the player
// while the win panel comes up.
#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/routine.hpp"

class final_trigger : public eng::Behaviour {
  public:
    static inline eng::Ref<final_trigger> instance;

    eng::Ref<eng::GameObject> player;
    eng::Ref<eng::AudioSource> au;
    eng::Ref<eng::GameObject> fadePanel;
    eng::Ref<eng::GameObject> mainCamera;
    eng::Ref<eng::GameObject> controlls;
    eng::Ref<eng::GameObject> pointer;
    eng::Ref<eng::GameObject> miniMap;
    eng::Ref<eng::GameObject> racetiger;
    eng::Ref<eng::GameObject> tigerPosition;  // a place and facing, as the spawn points are
    eng::Ref<eng::GameObject> heartPosition;
    eng::Ref<eng::GameObject> tiger;
    eng::Ref<eng::GameObject> heart;
    eng::Ref<eng::GameObject> camera_Size;
    eng::Ref<eng::GameObject> familycaveCut;
    eng::Ref<eng::GameObject> cavecutscene;
    eng::Ref<eng::GameObject> caveCamera;
    eng::Ref<eng::GameObject> camera_eat_8;
    eng::Ref<eng::GameObject> eat_cut_8;
    eng::Ref<eng::GameObject> tiger1, tiger2;

    void start() override;
    void on_trigger_enter(eng::Collider& other) override;
    // The eating ending of the jungle hunt, started by its third meat pickup.
    void level_8();
    const eng::MethodTable& methods() const override;

  private:
    eng::Routine level5();
    eng::Routine level7();
    eng::Routine level8();
    void stop_racer(const eng::Ref<eng::GameObject>& racer);
    // A level ends once: the goal starts at most one win or ending.
    bool ending_started_ = false;
};

class level10winer : public eng::Behaviour {
  public:
    eng::Ref<eng::GameObject> pig1, pig2, pig3, pig4;
    bool win = false;

    void update() override;
};

class camerarotationPlayer : public eng::Behaviour {
  public:
    eng::Ref<eng::GameObject> cmBrain;
    eng::Ref<eng::GameObject> rotateCamera;
    float rotationSpeed = 20;  // degrees per second
    eng::Ref<eng::GameObject> player;

    void on_enable() override;
    void update() override;
};
