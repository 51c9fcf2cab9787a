#pragma once
// Hand-placed paths and the animals that walk them: the parents of the second level, the rival
// racers, and (through the same walk) the story prey that run along paths.
//
// A path is an object whose direct children, in sibling order, are its points. A follower jumps
// to the first point when it starts, faces the second, walks straight at a fixed speed towards its
// current point and takes the next one once closer than 0.1. After the last point the path is
// over for every animal on it.
#include "engine/engine.hpp"

class waypoints : public eng::Behaviour {
  public:
    float pointsize = 0.5f;  // the size of the point marks in an editor view; nothing in play
    bool end = false;        // set once an animal asked for the point after the last one

    // The first point for no current point (or one that is gone), else the next sibling; after
    // the last point it sets `end` and gives nothing.
    eng::Ref<eng::GameObject> Getnextwaypoint(const eng::Ref<eng::GameObject>& current);
};

// The walk every path animal shares, on the fields each of them carries.
namespace path_walk {

// Puts the animal on the path's first point, facing the second. Without a path or a point it
// leaves the animal where it stands.
void place(eng::Transform& self, waypoints* path, eng::Ref<eng::GameObject>& current);

// One step of at most `speed` x the frame's delta towards the current point, landing exactly on it
// when it is nearer than that; within 0.1 of it the animal takes the next point and faces it.
void step(eng::Transform& self, waypoints& path, eng::Ref<eng::GameObject>& current, float speed);

// True when the animal has nowhere to walk: no path, or a path without points. The first time
// it logs why, naming the animal, so a broken path shows once rather than every frame.
bool stranded(const eng::GameObject& self, const waypoints* path,
              const eng::Ref<eng::GameObject>& current, bool& logged);

void set_run(const eng::GameObject& self, bool run);

}  // namespace path_walk

// A cheetah that follows its path: the parents wait for a player who falls too far behind, the
// racers run whatever the player does. The four kinds differ only in their numbers.
class path_follower : public eng::Behaviour {
  public:
    eng::Ref<::waypoints> waypoints;
    float moveSpeed = 0;
    eng::Ref<eng::GameObject> currentwaypoint;

    void start() override;
    void update() override;

  protected:
    // `wait_beyond` <= 0: never waits for the player.
    path_follower(float walking_speed, float wait_beyond)
        : walking_speed_(walking_speed), wait_beyond_(wait_beyond) {}
    eng::Ref<eng::GameObject> player;

  private:
    bool stands() const;
    float walking_speed_;
    float wait_beyond_;
    bool logged_stranded_ = false;
};

// The parents find the player when they wake, to wait for it.
class parent_follower : public path_follower {
  public:
    void awake() override;

  protected:
    using path_follower::path_follower;
};

// The father of the second level.
class waypoint_mover : public parent_follower {
  public:
    waypoint_mover() : parent_follower(23, 75) {}
};

// The mother of the second level.
class mother_mover : public parent_follower {
  public:
    mother_mover() : parent_follower(19, 60) {}
};

// The rival of the first race.
class race_tiger : public path_follower {
  public:
    race_tiger() : path_follower(20, 0) {}
};

// Each rival of the second race.
class tiger_race_9 : public path_follower {
  public:
    tiger_race_9() : path_follower(18, 0) {}
};
