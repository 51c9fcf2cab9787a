#pragma once
// Physics as components: colliders (sphere, box, capsule, terrain), rigid bodies and ray casts,
// on top of the scene-independent PhysicsScene. A collider or body takes part while it is enabled
// on an active object; the world mirrors transforms into the simulation at every fixed step, so
// objects moved by writing their transform are seen where they are.
//
// Trigger enter and exit are sent to the enabled behaviours of both objects (and of the object of
// the rigid body a collider belongs to, when that is another one), once per pair, during the
// fixed step. A collider that is switched off or whose object is deactivated ends its pairs: the
// other side hears the exit; a destroyed collider's partners hear nothing, as there is no collider
// left to name. Behaviours that are switched off hear nothing, unlike in some engines, so that
// disabling a component really silences it.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/component.hpp"
#include "engine/engine.hpp"
#include "engine/game_object.hpp"
#include "engine/height_field.hpp"
#include "engine/physics_scene.hpp"

namespace eng {

class Rigidbody;
class PhysicsWorld;

// The ground of a scene: a height field placed with its corner at the object's position.
class Terrain : public Behaviour {
  public:
    std::shared_ptr<const HeightField> data;
    // World height of the ground under a world point (clamped to the terrain's edge).
    float sample_height(Vec3 world) const;
    // Upward normal of the ground under a world point.
    Vec3 normal_at(Vec3 world) const;
    bool covers(Vec3 world) const;
};

class Collider : public Behaviour {
  public:
    ~Collider() override;
    bool is_trigger() const { return trigger_; }
    void set_trigger(bool trigger);
    // Static colliders that are solid take part in the navigation mesh built at scene load.
    bool navigation_static = true;
    // The body this collider moves with (on its object or an ancestor), if any.
    Rigidbody* attached_rigidbody() const;
    // World-space bounds as of the last physics sync.
    Aabb bounds() const;
    // The shape placed where its object stands now.
    WorldShape world_shape() const;

    void on_enable() override;
    void on_disable() override;

    virtual ShapeDesc shape() const = 0;

  protected:
    // Subclasses call this when their shape changes.
    void shape_changed();

  private:
    friend class PhysicsWorld;
    bool trigger_ = false;
    ColliderId id_ = kNoId;
};

class SphereCollider : public Collider {
  public:
    Vec3 center() const { return center_; }
    void set_center(Vec3 c);
    float radius() const { return radius_; }
    void set_radius(float r);
    ShapeDesc shape() const override { return ShapeDesc::sphere(radius_, center_); }

  private:
    Vec3 center_{0};
    float radius_ = 0.5f;
};

class BoxCollider : public Collider {
  public:
    Vec3 center() const { return center_; }
    void set_center(Vec3 c);
    Vec3 size() const { return size_; }
    void set_size(Vec3 s);
    ShapeDesc shape() const override { return ShapeDesc::box(size_, center_); }

  private:
    Vec3 center_{0};
    Vec3 size_{1};
};

class CapsuleCollider : public Collider {
  public:
    Vec3 center() const { return center_; }
    void set_center(Vec3 c);
    float radius() const { return radius_; }
    void set_radius(float r);
    float height() const { return height_; }
    void set_height(float h);
    int direction() const { return direction_; }  // 0 x, 1 y, 2 z
    void set_direction(int axis);
    ShapeDesc shape() const override {
        return ShapeDesc::capsule(radius_, height_, direction_, center_);
    }

  private:
    Vec3 center_{0};
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

// Collides with the Terrain on the same object (or `data`, when set).
class TerrainCollider : public Collider {
  public:
    std::shared_ptr<const HeightField> data;
    ShapeDesc shape() const override;
};

// Changes whenever the transform of the object or of one of its ancestors is written: how the
// world modules notice objects that game code moved.
std::uint64_t pose_version(const GameObject& o);

using RigidbodyConstraints = std::uint8_t;  // the kFreeze... bits of physics_scene.hpp

class Rigidbody : public Behaviour {
  public:
    ~Rigidbody() override;
    float mass() const { return state().mass; }
    void set_mass(float m) { state().mass = m > 0.0f ? m : 1e-4f; }
    float drag() const { return state().drag; }
    void set_drag(float d) { state().drag = std::max(0.0f, d); }
    float angular_drag() const { return state().angular_drag; }
    void set_angular_drag(float d) { state().angular_drag = std::max(0.0f, d); }
    bool use_gravity() const { return state().use_gravity; }
    void set_use_gravity(bool on) { state().use_gravity = on; }
    bool is_kinematic() const { return state().kinematic; }
    void set_is_kinematic(bool on) { state().kinematic = on; }
    // Always set as a whole: the new value replaces every axis.
    RigidbodyConstraints constraints() const { return state().constraints; }
    void set_constraints(RigidbodyConstraints c) { state().constraints = c; }
    Vec3 velocity() const { return state().velocity; }
    void set_velocity(Vec3 v) { state().velocity = v; }
    Vec3 angular_velocity() const { return state().angular_velocity; }
    void set_angular_velocity(Vec3 w) { state().angular_velocity = w; }
    void add_force(Vec3 force, ForceMode mode = ForceMode::Force);
    void add_torque(Vec3 torque) { state().torque += torque; }
    // Touching the terrain at the last fixed step.
    bool grounded() const { return state().grounded; }
    Vec3 ground_normal() const { return state().ground_normal; }

    void on_enable() override;
    void on_disable() override;

    // In the simulation (enabled on an active object).
    bool simulated() const { return id_ != kNoId; }

  private:
    friend class PhysicsWorld;
    BodyState& state();
    const BodyState& state() const;
    BodyState local_;  // used while the body is not in the simulation
    BodyId id_ = kNoId;
    std::uint64_t synced_ = 0;
};

struct RaycastHit {
    Ref<Collider> collider;
    Vec3 point{0};
    Vec3 normal{0, 1, 0};
    float distance = 0;
    GameObject* game_object() const;
    Transform* transform() const;
};

// The calls game code makes, on the current engine's world.
struct Physics {
    static constexpr int kIgnoreRaycastLayer = 2;
    static constexpr std::uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);
    static constexpr float kInfinity = 1.0e9f;

    // The nearest solid collider along the ray within max_distance. Triggers are skipped, and so
    // are colliders the ray starts inside (a body casting from its own centre never finds itself)
    // and, when given, every collider of `ignore`'s body or object.
    static bool raycast(Vec3 origin, Vec3 direction, RaycastHit& hit,
                        float max_distance = kInfinity,
                        std::uint32_t layer_mask = kDefaultRaycastLayers,
                        const GameObject* ignore = nullptr);
    static Vec3 gravity();
    static void set_gravity(Vec3 g);
};

// The engine module that owns the simulation and mirrors the components into it.
class PhysicsWorld : public EngineModule {
  public:
    static constexpr int kModuleOrder = 100;  // see Engine::add_module
    static PhysicsWorld& of(Engine& e);
    static PhysicsWorld* of_current();  // null without a running engine

    PhysicsScene& scene() { return scene_; }
    void fixed_step(float dt) override;

    bool raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float max_distance,
                 std::uint32_t layer_mask, const GameObject* ignore);

  private:
    friend class Collider;
    friend class Rigidbody;
    struct Entry {
        Collider* collider = nullptr;
        std::uint64_t pose_sig = ~0ull;
        int layer = -1;
        BodyId body = kNoId;
    };
    struct BodyEntry {
        Rigidbody* body = nullptr;
        std::uint64_t pose_sig = ~0ull;
    };
    void add(Collider& c);
    void remove(Collider& c);
    void reshape(Collider& c);
    void add(Rigidbody& b);
    void remove(Rigidbody& b);
    void sync();
    void link();
    void write_back();
    void dispatch();
    std::uint64_t group_of(const Collider& c, BodyId body) const;

    PhysicsScene scene_;
    std::vector<Entry> colliders_;   // by ColliderId
    std::vector<BodyEntry> bodies_;  // by BodyId
    bool links_dirty_ = true;
    std::uint64_t synced_frame_ = ~0ull;
};

}  // namespace eng
