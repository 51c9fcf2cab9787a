#pragma once
// What the animals the player hunts share: the hit test on the animal's own last measured distance
// and the player's attack mode, the 1.5 s hit cool-down of game time, the health bar, and the death
// with its sound, blood, coin image and kill reward. The animals differ only in what their `Kind`
// says and in the few steps of their own that `on_killed` adds to the death.
//
// A killing hit is the animal's last: from then on `DamageApply` does nothing and the player's
// attack passes it over, so its reward is paid once however often it is struck while it dies.
#include <limits>

#include "engine/animation.hpp"
#include "engine/audio.hpp"
#include "engine/component.hpp"
#include "engine/game_object.hpp"
#include "engine/navigation.hpp"
#include "engine/physics.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"

class HuntedAnimal : public eng::Behaviour {
  public:
    // What sets one kind of animal apart in the shared sequence.
    struct Kind {
        bool has_attack_pose;  // its animator has "attack", cleared when it dies
        bool leaves;           // dies, pays and is removed; otherwise it only falls dead
        bool falls_out;        // removed, unpaid, once it has fallen to a height of -300
    };

    eng::Ref<eng::GameObject> player;
    eng::Ref<eng::Animator> animator;
    eng::Ref<eng::Rigidbody> rb;
    eng::Ref<eng::AudioSource> au;
    // The distance to the player measured by the animal's last per-frame step; the hit test reads
    // it rather than measuring anew.
    float dis = std::numeric_limits<float>::infinity();
    bool scriptCalled = true;
    bool applyDamage = true;
    int killReward = 0;
    int damage = 0;
    eng::Ref<eng::Slider> health;
    eng::Ref<eng::GameObject> coinmoverimage;
    eng::Ref<eng::GameObject> bloodParticles;

    // One hit by the player.
    void DamageApply();
    // Struck its killing blow: no further hit counts and the player's attack skips it.
    bool dying() const { return dying_; }

  protected:
    explicit HuntedAnimal(Kind kind) : kind_(kind) {}

    // The player distance within which a hit counts (each kind keeps it in a field of its own).
    virtual float hit_range() const = 0;
    // The kind's own death steps, run after the shared ones that stop it and before it freezes.
    virtual void on_killed() {}
    // Whether its death shows the coin image and pays; otherwise it leaves after the first wait.
    virtual bool pays_reward() const { return true; }

    void find_player();
    void take_coin_image();
    void fill_health();
    // Measures `dis`; +infinity without a player.
    float measure_distance();
    // At -300 or lower (for a kind that falls out) the object goes at once. True when it went.
    bool fell_out();
    bool flag(const char* name) const;
    void set_flag(const char* name, bool on);
    // The flat direction to the player (height difference dropped), zero without one.
    eng::Vec3 flat_to_player() const;
    // Turns toward `direction` by the spherical step `factor` (clamped to 0..1); a zero direction
    // gives no turn.
    void turn_toward(eng::Vec3 direction, float factor);

    void Add_coins(int coins);
    eng::Routine applydamagebool_controller();
    eng::Routine ddestroy();

  private:
    void die();
    Kind kind_;
    bool dying_ = false;
};

// The nearest point of the navigation mesh to a random point within `radius` of `from`, searched
// within `radius`. When the mesh has no point there, `from` itself: an animal never heads for a
// point off the mesh, and the flee or wander it starts ends at once so the next frame tries again.
eng::Vec3 random_point_on_mesh(eng::Vec3 from, float radius);

// Sends the agent to `point`, unless it already heads there: the animals name their point every
// frame, and a search started afresh each time would never finish for a crowd.
void head_for(const eng::Ref<eng::NavMeshAgent>& agent, eng::Vec3 point);

// The first solid straight below the object, the ray cast from `offset` above it and `length`
// long; the object's own colliders are passed through.
bool ground_below(const eng::GameObject& o, float offset, float length, eng::RaycastHit& hit);
// The object's rotation turned so that its up meets `normal`: the turn composed before the current
// rotation.
eng::Quat tilted_to(const eng::Transform& t, eng::Vec3 normal);
// Tilts the object to the ground below when the ray meets `terrain` itself.
void tilt_to_ground(eng::GameObject& o, const eng::Ref<eng::GameObject>& terrain, float offset,
                    float length);
