#pragma once
// The physics of one scene, free of the object model: colliders with poses, rigid bodies, a fixed
// step that moves the bodies, rests them on terrain and parts them from the solids they run into,
// trigger enter/exit events, and ray casts.
//
// Solid contacts: a moving (non-kinematic) body's solid colliders are pushed out of every other
// solid they overlap by more than a small slop, and lose the velocity that drove them in, so they
// slide along walls and rocks. Static colliders and kinematic bodies do not give way; two moving
// bodies share the push by their masses. Frozen position axes take no push.
// The object layer (Collider and Rigidbody components) mirrors transforms into it before each step
// and reads the bodies back afterwards.
//
// Trigger rules, chosen to match what users of mature engines rely on:
// - a pair is reported when at least one of its colliders is a trigger; a trigger touching terrain
//   counts (a volume can tell that it reached the ground);
// - colliders of one group (the colliders of one body, or of one object) never pair with each
// other;
// - each pair gets one enter when it starts touching and one exit when it stops, also when a
//   collider is removed or disabled while touching (its exit is reported with the next step); a
//   collider added or re-enabled while touching gets a fresh enter at the next step;
// - events come in a fixed order: exits of removed colliders first, then exits, then enters, each
//   by collider ids, so a run is the same every time.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/geometry.hpp"
#include "engine/height_field.hpp"

namespace eng {

enum class ShapeKind : std::uint8_t { Sphere, Box, Capsule, Terrain };

// A collider's shape in the local space of its object; the pose's scale applies to it.
struct ShapeDesc {
    ShapeKind kind = ShapeKind::Sphere;
    glm::vec3 center{0.0f};  // local offset of the shape's centre (terrain: unused)
    float radius = 0.5f;     // sphere and capsule
    glm::vec3 size{1.0f};    // box: full edge lengths
    float height = 2.0f;     // capsule: full height, cap to cap
    int direction = 1;       // capsule axis: 0 x, 1 y, 2 z
    std::shared_ptr<const HeightField> terrain;

    static ShapeDesc sphere(float radius, glm::vec3 center = glm::vec3(0.0f));
    static ShapeDesc box(glm::vec3 size, glm::vec3 center = glm::vec3(0.0f));
    static ShapeDesc capsule(float radius, float height, int direction = 1,
                             glm::vec3 center = glm::vec3(0.0f));
    static ShapeDesc height_field(std::shared_ptr<const HeightField> field);
};

struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
};

// A shape placed in the world. Only the member of its kind holds it (a terrain has neither of the
// three); every collider's is rewritten at each step, so it is kept small.
struct WorldShape {
    WorldShape() : sphere() {}
    ShapeKind kind = ShapeKind::Sphere;
    union {
        Sphere sphere;
        Capsule capsule;
        Box box;
    };
    glm::vec3 terrain_origin{0.0f};  // world position of the terrain's corner
    const HeightField* terrain = nullptr;
    Aabb aabb;
};

WorldShape place(const ShapeDesc& shape, const Pose& pose);
void place(const ShapeDesc& shape, const Pose& pose, WorldShape& out);

// A shape with its pose's scale applied: what placing it needs that stays the same while only
// the position and rotation change (as they do at every step for a collider riding a body).
struct ScaledShape {
    ShapeKind kind = ShapeKind::Sphere;
    bool centered = false;         // the centre is off the origin
    glm::vec3 center{0.0f};        // scaled centre offset
    float radius = 0.0f;           // sphere and capsule
    glm::vec3 half_extents{0.0f};  // box
    float half = 0.0f;             // capsule: half the distance between its cap centres
    int axis = 1;                  // capsule
    const HeightField* terrain = nullptr;
};
ScaledShape scale_shape(const ShapeDesc& shape, const glm::vec3& scale);
// Same as place(shape, pose, out) for the shape scaled by pose.scale.
void place(const ScaledShape& shape, const glm::vec3& position, const glm::quat& rotation,
           WorldShape& out);
bool overlap(const WorldShape& a, const WorldShape& b);
// How deep two placed solids overlap, and the unit direction that parts them (from b towards a).
// False when they are apart or only touch; terrains take no part (bodies rest on them instead).
bool penetration(const WorldShape& a, const WorldShape& b, glm::vec3& normal, float& depth);
bool raycast(const glm::vec3& origin, const glm::vec3& direction, float max_distance,
             const WorldShape& s, RayHit& hit);

using ColliderId = std::uint32_t;
using BodyId = std::uint32_t;
inline constexpr std::uint32_t kNoId = 0xffffffffu;

// Constraint bits; a body's constraints are always set as a whole.
enum Constraint : std::uint8_t {
    kFreezeNone = 0,
    kFreezePositionX = 1 << 0,
    kFreezePositionY = 1 << 1,
    kFreezePositionZ = 1 << 2,
    kFreezeRotationX = 1 << 3,
    kFreezeRotationY = 1 << 4,
    kFreezeRotationZ = 1 << 5,
    kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
    kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
    kFreezeAll = kFreezePosition | kFreezeRotation,
};

enum class ForceMode : std::uint8_t {
    Force,           // continuous, mass-dependent (N): applied over the next step
    Acceleration,    // continuous, ignores mass
    Impulse,         // instant, mass-dependent
    VelocityChange,  // instant, ignores mass
};

struct BodyState {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 velocity{0.0f};
    glm::vec3 angular_velocity{0.0f};  // radians per second, world axes
    float mass = 1.0f;
    float drag = 0.0f;
    float angular_drag = 0.05f;
    bool use_gravity = true;
    bool kinematic = false;
    std::uint8_t constraints = kFreezeNone;
    bool grounded = false;  // touched terrain in the last step
    glm::vec3 ground_normal{0.0f, 1.0f, 0.0f};
    glm::vec3 force{0.0f};  // accumulated until the next step
    glm::vec3 torque{0.0f};
    glm::vec3 velocity_change{0.0f};  // from impulses, applied at the next step
};

// Adds a force to what the body takes at its next step.
void apply_force(BodyState& body, const glm::vec3& force, ForceMode mode);

struct TriggerEvent {
    enum class Kind : std::uint8_t { Enter, Exit };
    Kind kind;
    ColliderId a, b;  // a < b
    std::uint64_t user_a, user_b;
};

struct RaycastResult {
    ColliderId collider = kNoId;
    std::uint64_t user = 0;
    RayHit hit;
};

struct PhysicsSettings {
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    float friction = 0.6f;        // ground friction coefficient
    float grid_cell_size = 0.0f;  // broadphase cell edge; 0 picks it from the colliders' sizes
};

class PhysicsScene {
  public:
    explicit PhysicsScene(PhysicsSettings settings = {});
    ~PhysicsScene();
    PhysicsScene(const PhysicsScene&) = delete;
    PhysicsScene& operator=(const PhysicsScene&) = delete;

    PhysicsSettings& settings() { return settings_; }

    // Colliders. `group` 0 means "alone"; colliders sharing a non-zero group never pair.
    ColliderId add_collider(const ShapeDesc& shape, const Pose& pose, bool trigger,
                            std::uint64_t user = 0, std::uint64_t group = 0);
    void remove_collider(ColliderId id);
    bool valid(ColliderId id) const;
    void set_pose(ColliderId id, const Pose& pose);
    void set_shape(ColliderId id, const ShapeDesc& shape);
    void set_trigger(ColliderId id, bool trigger);
    void set_enabled(ColliderId id, bool enabled);
    void set_group(ColliderId id, std::uint64_t group);
    void set_layer(ColliderId id, int layer);  // 0..31, for ray masks
    bool is_trigger(ColliderId id) const;
    const Pose& pose(ColliderId id) const;
    const WorldShape& world_shape(ColliderId id);
    // Moves the collider with the body; its current pose relative to the body is kept.
    void attach(ColliderId id, BodyId body);

    // Bodies.
    BodyId add_body(const BodyState& state = {});
    void remove_body(BodyId id);
    BodyState& body(BodyId id) { return bodies_[id].state; }
    const BodyState& body(BodyId id) const { return bodies_[id].state; }
    void add_force(BodyId id, const glm::vec3& force, ForceMode mode = ForceMode::Force);

    // One fixed step: bodies move, rest on terrain, trigger pairs are updated. The events of the
    // step are kept until the next one.
    void step(float dt);
    const std::vector<TriggerEvent>& events() const { return events_; }

    // Nearest non-trigger collider along the ray, skipping the colliders of `ignore_group` (when
    // not 0), those whose layer is not in `layer_mask`, and any collider the ray starts inside.
    // `direction` need not be unit length.
    bool raycast(const glm::vec3& origin, const glm::vec3& direction, float max_distance,
                 RaycastResult& result, std::uint64_t ignore_group = 0,
                 std::uint32_t layer_mask = 0xffffffffu);

    std::size_t collider_count() const { return live_colliders_; }
    std::size_t touching_pairs() const { return pairs_.size(); }

  private:
    struct ColliderSlot {
        // What a step reads and writes for a collider riding a body comes first, together.
        Pose pose;
        bool offset_moved = false;   // body_offset away from the body's origin
        bool offset_turned = false;  // body_offset turned against the body
        ColliderId next = kNoId;     // the body's next collider
        ScaledShape scaled;          // shape at pose.scale
        WorldShape world;
        Pose body_offset;  // pose relative to the body while attached
        std::uint64_t user = 0;
        BodyId body = kNoId;
        std::uint32_t layer_bit = 1;
        ShapeDesc shape;
    };
    // What the per-step scans read, packed apart from the rest so they stay in cache.
    // kMoving: rides a non-kinematic body (as of this step's integration).
    enum : std::uint8_t {
        kLive = 1,
        kEnabled = 2,
        kTrigger = 4,
        kIsTerrain = 8,
        kDirty = 16,
        kMoving = 32
    };
    struct Hot {
        Aabb aabb;
        std::uint8_t flags = 0;
    };
    struct BodySlot {
        BodyState state;
        bool live = false;
        ColliderId first = kNoId;  // its colliders, linked through ColliderSlot::next
    };
    struct CellFrame;
    struct ColliderIndex;
    struct Broadphase;

    void refresh_world(ColliderId id);
    void unlink(ColliderId id);  // from its body
    void end_pairs_of(ColliderId id);
    void integrate(float dt);
    void ground_push(const WorldShape& w, float& push, glm::vec3& normal) const;
    void rest_on_terrain(BodySlot& b, float push, const glm::vec3& normal);
    // Moves the body and its placed colliders by `d`.
    void shift(BodySlot& b, const glm::vec3& d);
    void resolve_contacts();
    template <typename Ids>
    void keep_filed(ColliderIndex& index, const Ids& ids);
    void gather();
    void find_pairs(std::vector<std::uint64_t>& out);
    bool has(ColliderId id, std::uint8_t flag) const { return hot_[id].flags & flag; }
    void set_flag(ColliderId id, std::uint8_t flag, bool on) {
        hot_[id].flags = on ? (hot_[id].flags | flag) : (hot_[id].flags & ~flag);
    }
    bool active(ColliderId id) const {
        return (hot_[id].flags & (kLive | kEnabled)) == (kLive | kEnabled);
    }

    PhysicsSettings settings_;
    std::vector<ColliderSlot> colliders_;
    std::vector<Hot> hot_;
    std::vector<std::uint64_t> groups_;  // by collider id, apart for the pair tests
    std::vector<ColliderId> free_colliders_;
    std::vector<BodySlot> bodies_;
    std::vector<BodyId> free_bodies_;
    std::vector<ColliderId> terrains_;
    struct Ground {
        Aabb box;
        glm::vec3 origin;
        const HeightField* field;
    };
    std::vector<Ground> ground_;  // the solid terrains, gathered for the bodies' ground tests
    float ground_top_ = 0.0f;     // the highest a body can be and still touch one
    std::size_t live_colliders_ = 0;
    std::vector<std::uint64_t> pairs_;  // sorted keys (a << 32 | b) of touching pairs
    std::vector<std::uint64_t> scratch_pairs_;
    std::vector<std::uint64_t> scratch_enters_;
    std::vector<TriggerEvent> events_;
    std::vector<TriggerEvent> pending_exits_;
    struct Contact {
        ColliderId a, b;  // a rides a moving body; b is anything solid
        glm::vec3 normal;
        float depth;
    };
    std::vector<Contact> contacts_;
    std::vector<ColliderId> shifted_solids_, shifted_triggers_;

    std::unique_ptr<Broadphase> broad_;
    bool items_dirty_ = true;  // a collider changed since the items were gathered
};

}  // namespace eng
