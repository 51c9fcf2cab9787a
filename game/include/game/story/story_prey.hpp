#pragma once
// The story's prey: cattle that turn on the player, horses, sheep and a goat that run along paths,
// and the pigs of the last level. The story attack button reaches each through `checkbool`, the
// one kill test they share; what differs between the kinds (kill radius, death wait, the runners'
// distances and speeds) is a row of numbers. Deaths complete levels through the story manager:
// the goat's kill, the last of the jungle hunt's three prey, the pigs' own count.
#include <limits>

#include "engine/animation.hpp"
#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/routine.hpp"
#include "game/story/waypoints.hpp"

// What a prey kind's kill does; the rows are in story_prey.cpp.
struct PreyKind {
    float kill_radius;
    float death_wait;         // game seconds from the kill to the object's end
    float destroy_wait;       // > 0: then this much more, and the object is destroyed, not hidden
    bool removes_marker;      // the kill takes the animal off the minimap
    bool refuses_early_hits;  // a hit within 3 s of `lastDamageTime` is refused
};

class story_prey : public eng::Behaviour {
  public:
    eng::Ref<eng::GameObject> player;
    eng::Ref<eng::GameObject> blood;
    eng::Ref<eng::AudioSource> au;
    float lastDamageTime = 0;  // nothing writes it: see checkbool

    // The attack button's state, true on a press. Only a press within the kill radius kills;
    // a press on an animal already dying kills it again (its first death routine still ends it).
    void checkbool(bool check);

  protected:
    explicit story_prey(const PreyKind& kind) : kind_(kind) {}
    // Where the kind takes the player and its sound: when it wakes (horses) or starts (the rest).
    void find_player();
    float player_distance() const;
    // The kind's own step when the animal has an animator, after "die" and the blood.
    virtual void on_struck() {}
    // The kind's step after that, with or without an animator.
    virtual void after_strike() {}
    eng::Routine destroy();

  private:
    const PreyKind& kind_;
};

// A prey that runs along a path while the player is near. A kind that runs once started (the
// goat) keeps a latch.
struct RunnerKind {
    float stand_beyond;  // stands while the player is farther than this
    float start_within;  // starts running only while the player is nearer than this
    float speed;
    bool latches;  // once running it keeps running up to `stand_beyond`
};

class story_runner : public story_prey {
  public:
    eng::Ref<::waypoints> waypoints;
    float moveSpeed = 0;
    eng::Ref<eng::GameObject> currentwaypoint;

    void start() override;
    void update() override;

  protected:
    story_runner(const PreyKind& kind, const RunnerKind& run) : story_prey(kind), run_(run) {}
    void after_strike() override { moveSpeed = 0; }
    // Work that comes before the walk in a frame; true ends the frame there.
    virtual bool before_walk() { return false; }
    virtual bool latched() const { return false; }
    virtual void set_latch(bool) {}

  private:
    bool dying() const;
    const RunnerKind& run_;
    bool logged_stranded_ = false;
};

// Cattle stand where they are and only turn on a player who comes close.
struct CattleKind {
    float face_within;
    float calm_beyond;
};

class cattle_controller : public story_prey {
  public:
    eng::Ref<eng::Animator> animator;
    bool level8 = false;
    eng::Ref<eng::GameObject> horse8, sheep8;
    eng::Ref<eng::GameObject> rotatecameraPlayer;

    cattle_controller();
    void start() override;
    void update() override;
    void on_disable() override;
};

class cattle_controller_2 : public story_prey {
  public:
    eng::Ref<eng::Animator> animator;
    bool die = false;

    cattle_controller_2();
    void start() override;
    void update() override;

  protected:
    void on_struck() override { die = true; }
};

class horse_mover : public story_runner {
  public:
    bool level8 = false;
    eng::Ref<eng::GameObject> sheep8, cattle8;
    eng::Ref<eng::GameObject> rotatecameraPlayer;

    horse_mover();
    void awake() override;
    void on_disable() override;
};

// A horse that runs in the background; no list holds it, so the attack button never reaches it.
class horse_mover_random : public story_runner {
  public:
    horse_mover_random();
    void awake() override { find_player(); }
};

class pig_controller : public story_prey {
  public:
    int count = 0;  // this pig's own count of its deactivations

    pig_controller();
    void start() override { find_player(); }
    void on_disable() override;
    const eng::MethodTable& methods() const override;

  private:
    void Win();
};

// The goat: its kill ends its level with the goat cutscene, from the goat's next frame.
class sheep_controller_3 : public story_runner {
  public:
    bool win = false;
    bool singleTime = false;

    sheep_controller_3();
    void start() override;

  protected:
    void on_struck() override { win = true; }
    bool before_walk() override;
    bool latched() const override { return singleTime; }
    void set_latch(bool on) override { singleTime = on; }
};

class sheep_controller_8 : public story_runner {
  public:
    bool level8 = false;
    eng::Ref<eng::GameObject> horse8, cattle8;
    eng::Ref<eng::GameObject> rotatecameraPlayer;

    sheep_controller_8();
    void start() override;
    void on_disable() override;
};
