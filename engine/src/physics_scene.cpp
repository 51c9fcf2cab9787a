#include "engine/physics_scene.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace eng {

ShapeDesc ShapeDesc::sphere(float radius, glm::vec3 center) {
    ShapeDesc d;
    d.kind = ShapeKind::Sphere;
    d.radius = radius;
    d.center = center;
    return d;
}

ShapeDesc ShapeDesc::box(glm::vec3 size, glm::vec3 center) {
    ShapeDesc d;
    d.kind = ShapeKind::Box;
    d.size = size;
    d.center = center;
    return d;
}

ShapeDesc ShapeDesc::capsule(float radius, float height, int direction, glm::vec3 center) {
    ShapeDesc d;
    d.kind = ShapeKind::Capsule;
    d.radius = radius;
    d.height = height;
    d.direction = std::clamp(direction, 0, 2);
    d.center = center;
    return d;
}

ShapeDesc ShapeDesc::height_field(std::shared_ptr<const HeightField> field) {
    ShapeDesc d;
    d.kind = ShapeKind::Terrain;
    d.terrain = std::move(field);
    return d;
}

WorldShape place(const ShapeDesc& shape, const Pose& pose) {
    WorldShape w;
    place(shape, pose, w);
    return w;
}

void place(const ShapeDesc& shape, const Pose& pose, WorldShape& w) {
    w.kind = shape.kind;
    glm::vec3 s = glm::abs(pose.scale);
    glm::vec3 c = pose.position;
    if (shape.center != glm::vec3(0.0f)) c += pose.rotation * (pose.scale * shape.center);
    switch (shape.kind) {
        case ShapeKind::Sphere:
            w.sphere = {c, shape.radius * std::max({s.x, s.y, s.z})};
            w.aabb = bounds(w.sphere);
            break;
        case ShapeKind::Box:
            w.box = {c, 0.5f * glm::abs(shape.size) * s, pose.rotation};
            w.aabb = bounds(w.box);
            break;
        case ShapeKind::Capsule: {
            int axis = std::clamp(shape.direction, 0, 2);
            float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
            float radius = shape.radius * across;
            float half = std::max(0.0f, 0.5f * shape.height * s[axis] - radius);
            glm::vec3 dir{0.0f};
            dir[axis] = 1.0f;
            dir = pose.rotation * dir;
            w.capsule = {c - dir * half, c + dir * half, radius};
            w.aabb = bounds(w.capsule);
            break;
        }
        case ShapeKind::Terrain:
            // Terrains are placed by their corner and never turn or stretch.
            w.terrain = shape.terrain.get();
            w.terrain_origin = pose.position;
            if (w.terrain && !w.terrain->empty()) {
                Aabb local = w.terrain->local_bounds();
                w.aabb = {local.min + pose.position, local.max + pose.position};
            } else {
                w.aabb = {pose.position, pose.position};
            }
            break;
    }
}

namespace {

bool terrain_overlap(const WorldShape& t, const WorldShape& s) {
    if (!t.terrain) return false;
    glm::vec3 o = t.terrain_origin;
    switch (s.kind) {
        case ShapeKind::Sphere:
            return t.terrain->overlaps(Sphere{s.sphere.center - o, s.sphere.radius});
        case ShapeKind::Capsule:
            return t.terrain->overlaps(Capsule{s.capsule.a - o, s.capsule.b - o, s.capsule.radius});
        case ShapeKind::Box:
            return t.terrain->overlaps(Box{s.box.center - o, s.box.half_extents, s.box.rotation});
        case ShapeKind::Terrain:
            return false;
    }
    return false;
}

}  // namespace

bool overlap(const WorldShape& a, const WorldShape& b) {
    if (!a.aabb.overlaps(b.aabb)) return false;
    if (a.kind == ShapeKind::Terrain) return terrain_overlap(a, b);
    if (b.kind == ShapeKind::Terrain) return terrain_overlap(b, a);
    switch (a.kind) {
        case ShapeKind::Sphere:
            switch (b.kind) {
                case ShapeKind::Sphere:
                    return overlap(a.sphere, b.sphere);
                case ShapeKind::Capsule:
                    return overlap(a.sphere, b.capsule);
                case ShapeKind::Box:
                    return overlap(a.sphere, b.box);
                default:
                    return false;
            }
        case ShapeKind::Capsule:
            switch (b.kind) {
                case ShapeKind::Sphere:
                    return overlap(b.sphere, a.capsule);
                case ShapeKind::Capsule:
                    return overlap(a.capsule, b.capsule);
                case ShapeKind::Box:
                    return overlap(a.capsule, b.box);
                default:
                    return false;
            }
        case ShapeKind::Box:
            switch (b.kind) {
                case ShapeKind::Sphere:
                    return overlap(b.sphere, a.box);
                case ShapeKind::Capsule:
                    return overlap(b.capsule, a.box);
                case ShapeKind::Box:
                    return overlap(a.box, b.box);
                default:
                    return false;
            }
        default:
            return false;
    }
}

bool raycast(const glm::vec3& origin, const glm::vec3& direction, float max_distance,
             const WorldShape& s, RayHit& hit) {
    switch (s.kind) {
        case ShapeKind::Sphere:
            return raycast(origin, direction, max_distance, s.sphere, hit);
        case ShapeKind::Capsule:
            return raycast(origin, direction, max_distance, s.capsule, hit);
        case ShapeKind::Box:
            return raycast(origin, direction, max_distance, s.box, hit);
        case ShapeKind::Terrain:
            if (!s.terrain ||
                !s.terrain->raycast(origin - s.terrain_origin, direction, max_distance, hit))
                return false;
            hit.point += s.terrain_origin;
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Broadphase: a uniform grid over x and z, hashed. Each collider is listed in every cell its
// bounds cover and moves between lists only when it crosses into other cells, so a crowd that
// moves a little each step costs one comparison per collider. A pair sharing several cells is
// only tested in the cell holding the corner of their common area, so no pair is tested twice.
// Colliders spanning many cells go to a short list that is tested directly.

struct PhysicsScene::Grid {
    struct Slot {
        std::int64_t key;
        std::int32_t list;  // -1: free slot
    };
    struct Cells {
        std::int32_t x0, z0, x1, z1;
        bool operator==(const Cells&) const = default;
        bool holds(const Cells& o) const {
            return o.x0 >= x0 && o.z0 >= z0 && o.x1 <= x1 && o.z1 <= z1;
        }
    };
    static constexpr int kMaxSpan = 8;

    float cell = 0.0f;  // 0 until first set up
    float inv_cell = 0.0f;
    std::vector<Slot> table;
    std::size_t mask = 0;
    int shift = 64;
    std::vector<std::vector<ColliderId>> lists;  // one per occupied cell, recycled when it empties
    std::vector<std::int32_t> free_lists;
    std::size_t used = 0;              // occupied cells
    std::vector<Cells> range;          // per collider id
    std::vector<std::uint8_t> listed;  // 1 when listed in cells, 2 when oversized
    std::vector<ColliderId> oversized;
    std::vector<ColliderId> triggers;  // active non-terrain triggers
    std::vector<ColliderId> items;     // active non-terrain colliders
    std::vector<std::uint32_t> seen;   // per collider id: ray query stamp
    std::uint32_t seen_stamp = 0;
    Aabb extent;

    static std::int64_t key_of(std::int32_t x, std::int32_t z) {
        return (static_cast<std::int64_t>(x) << 32) ^ static_cast<std::uint32_t>(z);
    }
    // Fibonacci hashing: the top bits of the product mix both coordinates.
    std::size_t hash(std::int64_t key) const {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ull) >>
                                        shift);
    }
    std::int32_t coord(float v) const {
        float c = std::clamp(v * inv_cell, -1.0e9f, 1.0e9f);
        auto i = static_cast<std::int32_t>(c);  // truncates; one down for negative fractions
        return i - (c < static_cast<float>(i) ? 1 : 0);
    }
    Cells cells_of(const Aabb& a) const {
        return {coord(a.min.x), coord(a.min.z), coord(a.max.x), coord(a.max.z)};
    }
    static bool oversize(const Cells& c) {
        return c.x1 - c.x0 >= kMaxSpan || c.z1 - c.z0 >= kMaxSpan;
    }

    void reset(float cell_size) {
        cell = cell_size;
        inv_cell = 1.0f / cell_size;
        for (auto& l : lists) l.clear();
        free_lists.clear();
        for (std::size_t i = lists.size(); i-- > 0;)
            free_lists.push_back(static_cast<std::int32_t>(i));
        used = 0;
        table.assign(1024, Slot{0, -1});
        mask = table.size() - 1;
        shift = 64 - 10;
        std::fill(listed.begin(), listed.end(), 0);
    }
    void grow() {
        std::vector<Slot> old;
        old.swap(table);
        table.assign(old.size() * 2, Slot{0, -1});
        mask = table.size() - 1;
        --shift;
        for (const Slot& s : old)
            if (s.list >= 0) {
                std::size_t h = hash(s.key);
                while (table[h].list >= 0) h = (h + 1) & mask;
                table[h] = s;
            }
    }
    std::size_t slot_of(std::int64_t key) const {
        for (std::size_t h = hash(key);; h = (h + 1) & mask)
            if (table[h].list < 0 || table[h].key == key) return h;
    }
    const std::vector<ColliderId>* find(std::int32_t x, std::int32_t z) const {
        const Slot& s = table[slot_of(key_of(x, z))];
        return s.list < 0 ? nullptr : &lists[static_cast<std::size_t>(s.list)];
    }
    std::vector<ColliderId>& find_or_add(std::int32_t x, std::int32_t z) {
        if ((used + 1) * 2 > table.size()) grow();  // at most half full: short probes
        std::int64_t key = key_of(x, z);
        Slot& s = table[slot_of(key)];
        if (s.list < 0) {
            if (free_lists.empty()) {
                free_lists.push_back(static_cast<std::int32_t>(lists.size()));
                lists.emplace_back();
            }
            s = {key, free_lists.back()};
            free_lists.pop_back();
            ++used;
        }
        return lists[static_cast<std::size_t>(s.list)];
    }
    // Linear probing without tombstones: later entries of the run shift back into the gap.
    void erase_slot(std::size_t i) {
        free_lists.push_back(table[i].list);
        --used;
        for (std::size_t j = i;;) {
            j = (j + 1) & mask;
            if (table[j].list < 0) break;
            std::size_t k = hash(table[j].key);
            bool movable = i <= j ? (k <= i || k > j) : (k <= i && k > j);
            if (movable) {
                table[i] = table[j];
                i = j;
            }
        }
        table[i] = Slot{0, -1};
    }
    void add(ColliderId id, const Cells& c) {
        for (std::int32_t z = c.z0; z <= c.z1; ++z)
            for (std::int32_t x = c.x0; x <= c.x1; ++x) find_or_add(x, z).push_back(id);
    }
    void remove(ColliderId id, const Cells& c) {
        for (std::int32_t z = c.z0; z <= c.z1; ++z)
            for (std::int32_t x = c.x0; x <= c.x1; ++x) {
                std::size_t h = slot_of(key_of(x, z));
                if (table[h].list < 0) continue;
                auto& list = lists[static_cast<std::size_t>(table[h].list)];
                auto it = std::find(list.begin(), list.end(), id);
                if (it == list.end()) continue;
                *it = list.back();
                list.pop_back();
                if (list.empty()) erase_slot(h);
            }
    }
};

PhysicsScene::PhysicsScene(PhysicsSettings settings)
    : settings_(settings), grid_(std::make_unique<Grid>()) {}

PhysicsScene::~PhysicsScene() = default;

ColliderId PhysicsScene::add_collider(const ShapeDesc& shape, const Pose& pose, bool trigger,
                                      std::uint64_t user, std::uint64_t group) {
    ColliderId id;
    if (!free_colliders_.empty()) {
        id = free_colliders_.back();
        free_colliders_.pop_back();
    } else {
        id = static_cast<ColliderId>(colliders_.size());
        colliders_.emplace_back();
        hot_.emplace_back();
    }
    ColliderSlot& c = colliders_[id];
    c = ColliderSlot{};
    c.shape = shape;
    c.pose = pose;
    c.user = user;
    c.group = group;
    hot_[id].flags = kLive | kEnabled | (trigger ? kTrigger : 0) |
                     (shape.kind == ShapeKind::Terrain ? kIsTerrain : 0);
    refresh_world(id);
    if (shape.kind == ShapeKind::Terrain) terrains_.push_back(id);
    ++live_colliders_;
    grid_dirty_ = true;
    return id;
}

bool PhysicsScene::valid(ColliderId id) const {
    return id < colliders_.size() && has(id, kLive);
}

void PhysicsScene::remove_collider(ColliderId id) {
    if (!valid(id)) return;
    end_pairs_of(id);
    ColliderSlot& c = colliders_[id];
    if (c.body != kNoId && c.body < bodies_.size()) {
        auto& list = bodies_[c.body].colliders;
        list.erase(std::remove(list.begin(), list.end(), id), list.end());
    }
    if (c.shape.kind == ShapeKind::Terrain)
        terrains_.erase(std::remove(terrains_.begin(), terrains_.end(), id), terrains_.end());
    c = ColliderSlot{};
    hot_[id] = Hot{};
    free_colliders_.push_back(id);
    --live_colliders_;
    grid_dirty_ = true;
}

void PhysicsScene::end_pairs_of(ColliderId id) {
    auto keep = pairs_.begin();
    for (auto it = pairs_.begin(); it != pairs_.end(); ++it) {
        ColliderId a = static_cast<ColliderId>(*it >> 32), b = static_cast<ColliderId>(*it);
        if (a == id || b == id) {
            pending_exits_.push_back(
                {TriggerEvent::Kind::Exit, a, b, colliders_[a].user, colliders_[b].user});
        } else {
            *keep++ = *it;
        }
    }
    pairs_.erase(keep, pairs_.end());
}

void PhysicsScene::refresh_world(ColliderId id) {
    ColliderSlot& c = colliders_[id];
    place(c.shape, c.pose, c.world);
    hot_[id].aabb = c.world.aabb;
    set_flag(id, kDirty, false);
}

void PhysicsScene::set_pose(ColliderId id, const Pose& pose) {
    if (!valid(id)) return;
    ColliderSlot& c = colliders_[id];
    c.pose = pose;
    set_flag(id, kDirty, true);
    if (c.body != kNoId) {
        const BodyState& b = bodies_[c.body].state;
        glm::quat inv = glm::conjugate(b.rotation);
        c.body_offset = {inv * (pose.position - b.position), inv * pose.rotation, pose.scale};
    }
    grid_dirty_ = true;
}

void PhysicsScene::set_shape(ColliderId id, const ShapeDesc& shape) {
    if (!valid(id)) return;
    bool was_terrain = colliders_[id].shape.kind == ShapeKind::Terrain;
    colliders_[id].shape = shape;
    set_flag(id, kDirty, true);
    bool is_terrain = shape.kind == ShapeKind::Terrain;
    set_flag(id, kIsTerrain, is_terrain);
    if (was_terrain && !is_terrain)
        terrains_.erase(std::remove(terrains_.begin(), terrains_.end(), id), terrains_.end());
    if (!was_terrain && is_terrain) terrains_.push_back(id);
    grid_dirty_ = true;
}

void PhysicsScene::set_trigger(ColliderId id, bool trigger) {
    if (!valid(id)) return;
    set_flag(id, kTrigger, trigger);
    grid_dirty_ = true;
}

void PhysicsScene::set_enabled(ColliderId id, bool enabled) {
    if (!valid(id) || has(id, kEnabled) == enabled) return;
    if (!enabled) end_pairs_of(id);
    set_flag(id, kEnabled, enabled);
    grid_dirty_ = true;
}

void PhysicsScene::set_group(ColliderId id, std::uint64_t group) {
    if (valid(id)) colliders_[id].group = group;
}

void PhysicsScene::set_layer(ColliderId id, int layer) {
    if (valid(id)) colliders_[id].layer_bit = 1u << std::clamp(layer, 0, 31);
}

bool PhysicsScene::is_trigger(ColliderId id) const {
    return valid(id) && has(id, kTrigger);
}

const Pose& PhysicsScene::pose(ColliderId id) const {
    return colliders_[id].pose;
}

const WorldShape& PhysicsScene::world_shape(ColliderId id) {
    if (has(id, kDirty)) refresh_world(id);
    return colliders_[id].world;
}

void PhysicsScene::attach(ColliderId id, BodyId body) {
    if (!valid(id)) return;
    ColliderSlot& c = colliders_[id];
    if (c.body != kNoId && c.body < bodies_.size()) {
        auto& list = bodies_[c.body].colliders;
        list.erase(std::remove(list.begin(), list.end(), id), list.end());
    }
    c.body = kNoId;
    if (body >= bodies_.size() || !bodies_[body].live) return;
    c.body = body;
    bodies_[body].colliders.push_back(id);
    set_pose(id, c.pose);
}

BodyId PhysicsScene::add_body(const BodyState& state) {
    BodyId id;
    if (!free_bodies_.empty()) {
        id = free_bodies_.back();
        free_bodies_.pop_back();
    } else {
        id = static_cast<BodyId>(bodies_.size());
        bodies_.emplace_back();
    }
    bodies_[id] = BodySlot{};
    bodies_[id].state = state;
    bodies_[id].live = true;
    return id;
}

void PhysicsScene::remove_body(BodyId id) {
    if (id >= bodies_.size() || !bodies_[id].live) return;
    for (ColliderId c : bodies_[id].colliders) colliders_[c].body = kNoId;
    bodies_[id] = BodySlot{};
    free_bodies_.push_back(id);
}

void PhysicsScene::add_force(BodyId id, const glm::vec3& force, ForceMode mode) {
    if (id >= bodies_.size() || !bodies_[id].live) return;
    apply_force(bodies_[id].state, force, mode);
}

void apply_force(BodyState& b, const glm::vec3& force, ForceMode mode) {
    float inv_mass = b.mass > 0.0f ? 1.0f / b.mass : 0.0f;
    switch (mode) {
        case ForceMode::Force:
            b.force += force;
            break;
        case ForceMode::Acceleration:
            b.force += force * b.mass;
            break;
        case ForceMode::Impulse:
            b.velocity_change += force * inv_mass;
            break;
        case ForceMode::VelocityChange:
            b.velocity_change += force;
            break;
    }
}

namespace {

void zero_frozen(glm::vec3& v, std::uint8_t constraints, int first_bit) {
    for (int i = 0; i < 3; ++i)
        if (constraints & (1 << (first_bit + i))) v[i] = 0.0f;
}

}  // namespace

// The colliders riding on a body take its new pose (most sit at its origin, unturned).
void PhysicsScene::carry_colliders(BodySlot& slot) {
    const BodyState& b = slot.state;
    for (ColliderId c : slot.colliders) {
        ColliderSlot& cs = colliders_[c];
        const Pose& off = cs.body_offset;
        cs.pose.position =
            off.position == glm::vec3(0.0f) ? b.position : b.position + b.rotation * off.position;
        cs.pose.rotation = off.rotation == glm::quat(1.0f, 0.0f, 0.0f, 0.0f)
                               ? b.rotation
                               : b.rotation * off.rotation;
        set_flag(c, kDirty, true);
    }
}

void PhysicsScene::integrate(float dt) {
    for (BodyId id = 0; id < bodies_.size(); ++id) {
        BodySlot& slot = bodies_[id];
        if (!slot.live) continue;
        BodyState& b = slot.state;
        if (!b.kinematic) {
            float inv_mass = b.mass > 0.0f ? 1.0f / b.mass : 0.0f;
            glm::vec3 acc = b.force * inv_mass;
            if (b.use_gravity) acc += settings_.gravity;
            b.velocity += b.velocity_change + acc * dt;
            if (b.drag > 0.0f) b.velocity *= 1.0f / (1.0f + b.drag * dt);
            if (b.constraints) zero_frozen(b.velocity, b.constraints, 0);
            b.position += b.velocity * dt;

            b.angular_velocity += b.torque * inv_mass * dt;
            if (b.angular_drag > 0.0f) b.angular_velocity *= 1.0f / (1.0f + b.angular_drag * dt);
            if (b.constraints) zero_frozen(b.angular_velocity, b.constraints, 3);
            float w2 = glm::dot(b.angular_velocity, b.angular_velocity);
            if (w2 > 1e-18f) {
                float w = std::sqrt(w2);
                b.rotation =
                    glm::normalize(glm::angleAxis(w * dt, b.angular_velocity / w) * b.rotation);
            }
            carry_colliders(slot);
            rest_on_terrain(slot);
        } else {
            carry_colliders(slot);
        }
        b.force = b.torque = b.velocity_change = glm::vec3(0.0f);
    }
}

void PhysicsScene::rest_on_terrain(BodySlot& slot) {
    BodyState& b = slot.state;
    b.grounded = false;
    if (terrains_.empty()) return;
    constexpr float kSkin = 0.01f;
    float push = -std::numeric_limits<float>::max();
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    auto consider = [&](float p, const glm::vec3& n) {
        if (p > push) {
            push = p;
            normal = n;
        }
    };
    for (ColliderId cid : slot.colliders) {
        ColliderSlot& c = colliders_[cid];
        if (!has(cid, kEnabled) || has(cid, kTrigger | kIsTerrain)) continue;
        if (has(cid, kDirty)) refresh_world(cid);
        const WorldShape& w = c.world;
        for (ColliderId tid : terrains_) {
            const ColliderSlot& t = colliders_[tid];
            if (!has(tid, kEnabled) || has(tid, kTrigger) || !t.world.terrain) continue;
            if (w.aabb.min.x > t.world.aabb.max.x || w.aabb.max.x < t.world.aabb.min.x ||
                w.aabb.min.z > t.world.aabb.max.z || w.aabb.max.z < t.world.aabb.min.z ||
                w.aabb.min.y > t.world.aabb.max.y + kSkin)
                continue;
            const HeightField& hf = *t.world.terrain;
            glm::vec3 o = t.world.terrain_origin;
            // Most bodies are well clear of the ground: no sample under them reaches their bottom.
            if (w.aabb.min.y - o.y > hf.height_bound_in(w.aabb.min.x - o.x, w.aabb.min.z - o.z,
                                                        w.aabb.max.x - o.x, w.aabb.max.z - o.z) +
                                         kSkin)
                continue;
            auto sphere_push = [&](const glm::vec3& centre, float r) {
                glm::vec3 l = centre - o;
                if (!hf.contains(l.x, l.z)) return;
                glm::vec3 n;
                float h = hf.surface_at(l.x, l.z, n);
                // A sphere tangent to the local plane has its centre r / n.y above it, vertically.
                consider(h + o.y + r / std::max(n.y, 0.05f) - centre.y, n);
            };
            switch (w.kind) {
                case ShapeKind::Sphere:
                    sphere_push(w.sphere.center, w.sphere.radius);
                    break;
                case ShapeKind::Capsule:
                    sphere_push(w.capsule.a.y < w.capsule.b.y ? w.capsule.a : w.capsule.b,
                                w.capsule.radius);
                    break;
                case ShapeKind::Box: {
                    glm::mat3 m = glm::mat3_cast(w.box.rotation);
                    for (int k = 0; k < 8; ++k) {
                        glm::vec3 corner = w.box.center;
                        for (int a = 0; a < 3; ++a)
                            corner +=
                                m[a] * (w.box.half_extents[a] * ((k >> a) & 1 ? 1.0f : -1.0f));
                        glm::vec3 l = corner - o;
                        if (!hf.contains(l.x, l.z)) continue;
                        glm::vec3 n;
                        float h = hf.surface_at(l.x, l.z, n);
                        consider(h + o.y - corner.y, n);
                    }
                    break;
                }
                case ShapeKind::Terrain:
                    break;
            }
        }
    }
    if (push < -kSkin) return;
    b.grounded = true;
    b.ground_normal = normal;
    if (push > 0.0f && !(b.constraints & kFreezePositionY)) {
        b.position.y += push;
        for (ColliderId c : slot.colliders) {
            ColliderSlot& cs = colliders_[c];
            cs.pose.position.y += push;
            if (has(c, kDirty)) continue;
            // Already placed this step: a lift is a plain shift, no need to place it again.
            glm::vec3 up{0.0f, push, 0.0f};
            cs.world.sphere.center += up;
            cs.world.capsule.a += up;
            cs.world.capsule.b += up;
            cs.world.box.center += up;
            cs.world.terrain_origin += up;
            cs.world.aabb = {cs.world.aabb.min + up, cs.world.aabb.max + up};
            hot_[c].aabb = cs.world.aabb;
        }
    }
    float vn = glm::dot(b.velocity, normal);
    if (vn < 0.0f) {
        b.velocity -= normal * vn;
        // Coulomb friction: the normal impulse bounds how much sliding it can take away.
        glm::vec3 vt = b.velocity - normal * glm::dot(b.velocity, normal);
        float speed = glm::length(vt);
        float cut = settings_.friction * -vn;
        if (speed > 0.0f) b.velocity -= vt * (std::min(speed, cut) / speed);
    }
    zero_frozen(b.velocity, b.constraints, 0);
}

bool PhysicsScene::pairable(ColliderId a, ColliderId b) const {
    if (!has(a, kTrigger) && !has(b, kTrigger)) return false;
    const ColliderSlot &ca = colliders_[a], &cb = colliders_[b];
    if (ca.group != 0 && ca.group == cb.group) return false;
    return true;
}

void PhysicsScene::rebuild_grid() {
    Grid& g = *grid_;
    const std::size_t n = colliders_.size();
    g.range.resize(n);
    g.listed.resize(n, 0);
    if (g.seen.size() < n) g.seen.resize(n, 0);
    g.items.clear();
    g.triggers.clear();
    g.oversized.clear();
    g.extent = {glm::vec3(std::numeric_limits<float>::max()),
                glm::vec3(-std::numeric_limits<float>::max())};
    double extent_sum = 0.0;
    std::size_t counted = 0;
    for (ColliderId id = 0; id < n; ++id) {
        if (has(id, kDirty) && has(id, kLive)) refresh_world(id);
        if (!active(id) || has(id, kIsTerrain)) continue;
        const Aabb& a = hot_[id].aabb;
        extent_sum += std::max(a.max.x - a.min.x, a.max.z - a.min.z);
        ++counted;
    }
    // The cell edge follows the colliders' typical size; the grid starts over when that drifts far.
    float cell = settings_.grid_cell_size;
    if (!(cell > 0.0f)) {
        float mean = counted == 0 ? 2.0f : static_cast<float>(extent_sum / counted);
        cell = std::clamp(2.0f * mean, 0.5f, 256.0f);
    }
    if (g.cell == 0.0f || cell > 4.0f * g.cell || cell < 0.25f * g.cell ||
        (settings_.grid_cell_size > 0.0f && cell != g.cell))
        g.reset(cell);

    for (ColliderId id = 0; id < n; ++id) {
        std::uint8_t want = 0;
        Grid::Cells c{};
        if (active(id) && !has(id, kIsTerrain)) {
            const Aabb& a = hot_[id].aabb;
            g.items.push_back(id);
            if (has(id, kTrigger)) g.triggers.push_back(id);
            g.extent.min = glm::min(g.extent.min, a.min);
            g.extent.max = glm::max(g.extent.max, a.max);
            c = g.cells_of(a);
            want = Grid::oversize(c) ? 2 : 1;
        }
        std::uint8_t have = g.listed[id];
        // A collider is listed in the cells of its bounds grown by a quarter cell, and moves to
        // other lists only once its bounds leave those: a crowd moving a little each step
        // re-files a few of its members, not every one that brushes a cell edge.
        if (have == 1 && want == 1 && g.range[id].holds(c)) continue;
        if (have == 1) g.remove(id, g.range[id]);
        if (want == 1) {
            c = g.cells_of(hot_[id].aabb.expanded(0.25f * g.cell));
            g.add(id, c);
        }
        g.listed[id] = want;
        g.range[id] = c;
        if (want == 2) g.oversized.push_back(id);
    }
    grid_dirty_ = false;
}

namespace {

std::uint64_t pair_key(ColliderId a, ColliderId b) {
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(a) << 32) | b;
}

}  // namespace

void PhysicsScene::find_pairs(std::vector<std::uint64_t>& out) {
    Grid& g = *grid_;
    out.clear();
    auto test = [&](ColliderId a, ColliderId b) {
        if (!pairable(a, b)) return;
        if (overlap(colliders_[a].world, colliders_[b].world)) out.push_back(pair_key(a, b));
    };
    for (ColliderId t : g.triggers) {
        if (g.listed[t] != 1) continue;
        const Grid::Cells& ct = g.range[t];
        const Aabb& at = hot_[t].aabb;
        for (std::int32_t z = ct.z0; z <= ct.z1; ++z) {
            for (std::int32_t x = ct.x0; x <= ct.x1; ++x) {
                const std::vector<ColliderId>* list = g.find(x, z);
                if (!list) continue;
                for (ColliderId j : *list) {
                    if (j == t) continue;
                    if (j < t && has(j, kTrigger)) continue;  // found from j's side
                    const Grid::Cells& c2 = g.range[j];
                    if (std::max(ct.x0, c2.x0) != x || std::max(ct.z0, c2.z0) != z) continue;
                    if (!at.overlaps(hot_[j].aabb)) continue;
                    test(t, j);
                }
            }
        }
    }
    for (std::size_t k = 0; k < g.oversized.size(); ++k) {
        ColliderId o = g.oversized[k];
        bool o_trigger = has(o, kTrigger);
        const std::vector<ColliderId>& partners = o_trigger ? g.items : g.triggers;
        for (ColliderId j : partners) {
            if (j == o) continue;
            if (g.listed[j] == 2 && j < o) continue;  // oversized pairs: once, from the lower id
            test(o, j);
        }
    }
    for (ColliderId tid : terrains_) {
        if (!active(tid)) continue;
        const std::vector<ColliderId>& partners = has(tid, kTrigger) ? g.items : g.triggers;
        for (ColliderId j : partners) test(tid, j);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

void PhysicsScene::step(float dt) {
    events_.clear();
    events_.swap(pending_exits_);
    if (dt > 0.0f) integrate(dt);
    rebuild_grid();
    find_pairs(scratch_pairs_);
    const std::vector<std::uint64_t>& now = scratch_pairs_;
    auto ev = [&](TriggerEvent::Kind kind, std::uint64_t key) {
        ColliderId a = static_cast<ColliderId>(key >> 32), b = static_cast<ColliderId>(key);
        events_.push_back({kind, a, b, colliders_[a].user, colliders_[b].user});
    };
    std::size_t i = 0, j = 0;
    std::vector<std::uint64_t>& enters = scratch_enters_;
    enters.clear();
    while (i < pairs_.size() || j < now.size()) {
        if (j == now.size() || (i < pairs_.size() && pairs_[i] < now[j])) {
            ev(TriggerEvent::Kind::Exit, pairs_[i++]);
        } else if (i == pairs_.size() || now[j] < pairs_[i]) {
            enters.push_back(now[j++]);
        } else {
            ++i;
            ++j;
        }
    }
    for (std::uint64_t key : enters) ev(TriggerEvent::Kind::Enter, key);
    pairs_.assign(now.begin(), now.end());
}

bool PhysicsScene::raycast(const glm::vec3& origin, const glm::vec3& direction_in,
                           float max_distance, RaycastResult& result, std::uint64_t ignore_group,
                           std::uint32_t layer_mask) {
    float len = glm::length(direction_in);
    if (!(len > 0.0f) || !(max_distance >= 0.0f)) return false;
    glm::vec3 dir = direction_in / len;
    if (std::isinf(max_distance)) max_distance = 1.0e7f;
    if (grid_dirty_) rebuild_grid();
    Grid& g = *grid_;
    glm::vec3 inv{1.0f / dir.x, 1.0f / dir.y, 1.0f / dir.z};
    bool found = false;
    RaycastResult best;
    best.hit.distance = std::numeric_limits<float>::max();
    if (++g.seen_stamp == 0) {
        std::fill(g.seen.begin(), g.seen.end(), 0);
        g.seen_stamp = 1;
    }
    auto try_collider = [&](ColliderId id) {
        if (has(id, kTrigger) || !active(id)) return;
        const ColliderSlot& c = colliders_[id];
        if (ignore_group != 0 && c.group == ignore_group) return;
        if (!(c.layer_bit & layer_mask)) return;
        float t_enter;
        if (!ray_aabb(origin, inv, std::min(max_distance, best.hit.distance), hot_[id].aabb,
                      t_enter))
            return;
        RayHit h;
        if (!eng::raycast(origin, dir, max_distance, c.world, h)) return;
        if (h.distance < best.hit.distance ||
            (h.distance == best.hit.distance && id < best.collider)) {
            best = {id, c.user, h};
            found = true;
        }
    };
    for (ColliderId id : g.oversized) try_collider(id);
    for (ColliderId id : terrains_) try_collider(id);

    float t_enter = 0.0f;
    if (!g.items.empty() && ray_aabb(origin, inv, max_distance, g.extent, t_enter)) {
        float t_exit = max_distance;
        for (int a = 0; a < 3; ++a) {
            if (std::isinf(inv[a])) continue;
            float t1 = (g.extent.min[a] - origin[a]) * inv[a];
            float t2 = (g.extent.max[a] - origin[a]) * inv[a];
            t_exit = std::min(t_exit, std::max(t1, t2));
        }
        glm::vec3 p = origin + dir * t_enter;
        std::int32_t x = g.coord(p.x), z = g.coord(p.z);
        int sx = dir.x > 0.0f ? 1 : (dir.x < 0.0f ? -1 : 0);
        int sz = dir.z > 0.0f ? 1 : (dir.z < 0.0f ? -1 : 0);
        const float inf = std::numeric_limits<float>::infinity();
        float tx = sx == 0 ? inf : ((x + (sx > 0 ? 1 : 0)) * g.cell - origin.x) * inv.x;
        float tz = sz == 0 ? inf : ((z + (sz > 0 ? 1 : 0)) * g.cell - origin.z) * inv.z;
        float dx = sx == 0 ? inf : g.cell * std::abs(inv.x);
        float dz = sz == 0 ? inf : g.cell * std::abs(inv.z);
        float t_cell = t_enter;
        for (int guard = 0; guard < 1 << 20; ++guard) {
            if (found && best.hit.distance < t_cell) break;
            if (const std::vector<ColliderId>* list = g.find(x, z)) {
                for (ColliderId id : *list) {
                    if (g.seen[id] == g.seen_stamp) continue;
                    g.seen[id] = g.seen_stamp;
                    try_collider(id);
                }
            }
            float t_out = std::min(tx, tz);
            if (t_out > t_exit) break;
            if (tx < tz) {
                x += sx;
                t_cell = tx;
                tx += dx;
            } else {
                z += sz;
                t_cell = tz;
                tz += dz;
            }
        }
    }
    if (found) result = best;
    return found;
}

}  // namespace eng
