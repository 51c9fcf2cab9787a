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

namespace {

float component(const glm::vec3& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

bool unturned(const glm::quat& q) {
    return q.w == 1.0f && q.x == 0.0f && q.y == 0.0f && q.z == 0.0f;
}

}  // namespace

ScaledShape scale_shape(const ShapeDesc& shape, const glm::vec3& scale) {
    ScaledShape d;
    d.kind = shape.kind;
    glm::vec3 s = glm::abs(scale);
    d.centered = shape.center != glm::vec3(0.0f);
    d.center = scale * shape.center;
    switch (shape.kind) {
        case ShapeKind::Sphere:
            d.radius = shape.radius * std::max(std::max(s.x, s.y), s.z);
            break;
        case ShapeKind::Box:
            d.half_extents = 0.5f * glm::abs(shape.size) * s;
            break;
        case ShapeKind::Capsule: {
            d.axis = std::clamp(shape.direction, 0, 2);
            float across = std::max(component(s, (d.axis + 1) % 3), component(s, (d.axis + 2) % 3));
            d.radius = shape.radius * across;
            d.half = std::max(0.0f, 0.5f * shape.height * component(s, d.axis) - d.radius);
            break;
        }
        case ShapeKind::Terrain:
            d.terrain = shape.terrain.get();
            break;
    }
    return d;
}

void place(const ScaledShape& d, const glm::vec3& position, const glm::quat& rotation,
           WorldShape& w) {
    w.kind = d.kind;
    glm::vec3 c = position;
    if (d.centered) c += rotation * d.center;
    switch (d.kind) {
        case ShapeKind::Sphere:
            w.sphere = {c, d.radius};
            w.aabb = bounds(w.sphere);
            break;
        case ShapeKind::Box: {
            const glm::vec3& h = d.half_extents;
            w.box = {c, h, rotation};
            // Unturned, the rotated extents are the extents themselves (exactly, when finite).
            if (unturned(rotation) && std::isfinite(h.x + h.y + h.z))
                w.aabb = {c - h, c + h};
            else
                w.aabb = bounds(w.box);
            break;
        }
        case ShapeKind::Capsule: {
            glm::vec3 dir{d.axis == 0 ? 1.0f : 0.0f, d.axis == 1 ? 1.0f : 0.0f,
                          d.axis == 2 ? 1.0f : 0.0f};
            if (!unturned(rotation)) dir = rotation * dir;
            w.capsule = {c - dir * d.half, c + dir * d.half, d.radius};
            w.aabb = bounds(w.capsule);
            break;
        }
        case ShapeKind::Terrain:
            // Terrains are placed by their corner and never turn or stretch.
            w.terrain = d.terrain;
            w.terrain_origin = position;
            if (w.terrain && !w.terrain->empty()) {
                Aabb local = w.terrain->local_bounds();
                w.aabb = {local.min + position, local.max + position};
            } else {
                w.aabb = {position, position};
            }
            break;
    }
}

void place(const ShapeDesc& shape, const Pose& pose, WorldShape& w) {
    place(scale_shape(shape, pose.scale), pose.position, pose.rotation, w);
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
// Broadphase: uniform grids over x and z, each laid out afresh as one flat array of entries sorted
// by cell (a counting sort), so a query reads each cell's entries from one run of memory. Over a
// compact world the cells are numbered densely, one bucket per cell; over a sparse one they are
// hashed into a table, where two cells may share a bucket (the tests that follow sort that out).
//
// Every pair needs a trigger, and triggers are few: at each step the triggers are filed in a grid
// and every collider looks itself up in it. A pair sharing several cells is only tested in the
// cell holding the corner of their common area, so no pair is tested twice. Colliders spanning
// many cells are not filed or looked up but tested directly.
//
// Ray casts walk a second grid holding the solid colliders, laid out only when a ray is cast after
// something moved.

struct PhysicsScene::CellGrid {
    struct Cells {
        std::int32_t x0, z0, x1, z1;
    };
    static constexpr int kMaxSpan = 8;

    float cell = 0.0f;
    float inv_cell = 0.0f;
    // Bucket numbering: dense over [ox, ox + nx) x [oz, oz + nz), or hashed into 2^(64 - shift).
    bool dense = true;
    std::int32_t ox = 0, oz = 0;
    std::int64_t nx = 0, nz = 0;
    int shift = 64;
    std::vector<std::uint32_t> start;  // per bucket: its first entry; one more at the end
    std::vector<std::uint32_t> entries;
    std::vector<Cells> range;  // per filed entry value
    std::vector<std::uint32_t> filed;

    void set_cell(float c) {
        cell = c;
        inv_cell = 1.0f / c;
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
    std::size_t hashed(std::int32_t x, std::int32_t z) const {
        // Fibonacci hashing: the top bits of the product mix both coordinates.
        std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) |
                            static_cast<std::uint32_t>(z);
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift);
    }
    // Calls f(bucket, x, z) for every cell of c (for a dense grid, only those inside it).
    template <typename F>
    void each_cell(Cells c, F&& f) const {
        if (dense) {
            c.x0 = static_cast<std::int32_t>(std::max<std::int64_t>(c.x0, ox));
            c.z0 = static_cast<std::int32_t>(std::max<std::int64_t>(c.z0, oz));
            c.x1 = static_cast<std::int32_t>(std::min<std::int64_t>(c.x1, ox + nx - 1));
            c.z1 = static_cast<std::int32_t>(std::min<std::int64_t>(c.z1, oz + nz - 1));
            for (std::int32_t z = c.z0; z <= c.z1; ++z) {
                std::size_t row =
                    static_cast<std::size_t>((static_cast<std::int64_t>(z) - oz) * nx - ox);
                for (std::int32_t x = c.x0; x <= c.x1; ++x)
                    f(row + static_cast<std::size_t>(x), x, z);
            }
        } else {
            for (std::int32_t z = c.z0; z <= c.z1; ++z)
                for (std::int32_t x = c.x0; x <= c.x1; ++x) f(hashed(x, z), x, z);
        }
    }
    bool inside(const Cells& c) const {
        return !dense || (c.x0 >= ox && c.z0 >= oz && c.x1 - static_cast<std::int64_t>(ox) < nx &&
                          c.z1 - static_cast<std::int64_t>(oz) < nz);
    }
    // The entries of the bucket holding cell (x, z); a hashed bucket may hold other cells' too.
    std::pair<const std::uint32_t*, const std::uint32_t*> find(std::int32_t x,
                                                               std::int32_t z) const {
        std::size_t b;
        if (dense) {
            std::int64_t i = static_cast<std::int64_t>(x) - ox;
            std::int64_t j = static_cast<std::int64_t>(z) - oz;
            if (i < 0 || j < 0 || i >= nx || j >= nz) return {nullptr, nullptr};
            b = static_cast<std::size_t>(i + j * nx);
        } else {
            b = hashed(x, z);
        }
        return {entries.data() + start[b], entries.data() + start[b + 1]};
    }

    // Numbers the buckets for entries filed within `bounds`, and empties them. `count` sizes the
    // table: about the number of entries or lookups, whichever is larger.
    void lay_out(const Aabb& bounds, std::size_t count) {
        Cells c = cells_of(bounds);
        std::int64_t w = static_cast<std::int64_t>(c.x1) - c.x0 + 1;
        std::int64_t h = static_cast<std::int64_t>(c.z1) - c.z0 + 1;
        std::size_t buckets;
        if (count == 0 || w <= 0 || h <= 0 ||
            w * h <= static_cast<std::int64_t>(4 * count + 1024)) {
            dense = true;
            ox = c.x0;
            oz = c.z0;
            nx = std::max<std::int64_t>(w, 1);
            nz = std::max<std::int64_t>(h, 1);
            buckets = static_cast<std::size_t>(nx * nz);
        } else {
            dense = false;
            shift = 64 - 6;
            while ((std::size_t{1} << (64 - shift)) < 4 * count) --shift;
            buckets = std::size_t{1} << (64 - shift);
        }
        start.assign(buckets + 1, 0);
        filed.clear();
    }
    // Files an entry over cells c (inside the layout); entries are numbered as filed.
    void file(std::uint32_t entry, const Cells& c) {
        if (range.size() <= entry) range.resize(entry + 1);
        range[entry] = c;
        filed.push_back(entry);
        std::uint32_t* s = start.data();
        each_cell(c, [s](std::size_t b, std::int32_t, std::int32_t) { ++s[b]; });
    }
    // Sorts the filed entries into their buckets. The counts, summed, end up as each bucket's
    // end; filling backwards from there leaves every bucket's start in place and its entries in
    // the order they were filed.
    void fill() {
        std::uint32_t* s = start.data();
        const std::size_t buckets = start.size() - 1;
        std::uint32_t sum = 0;
        for (std::size_t b = 0; b < buckets; ++b) sum = s[b] += sum;
        s[buckets] = sum;
        entries.resize(sum);
        std::uint32_t* out = entries.data();
        for (std::size_t k = filed.size(); k-- > 0;) {
            std::uint32_t e = filed[k];
            each_cell(range[e],
                      [s, out, e](std::size_t b, std::int32_t, std::int32_t) { out[--s[b]] = e; });
        }
    }
};

struct PhysicsScene::Broadphase {
    // Gathered at every step.
    std::vector<ColliderId> items;     // active non-terrain colliders, by id
    std::vector<ColliderId> triggers;  // the triggers among them
    Aabb extent;                       // of the items
    Aabb trigger_extent;
    double item_extent_sum = 0.0;  // sums of the colliders' widths, for the cell edges
    double trigger_extent_sum = 0.0;

    // The pair grid files triggers; an entry is an index into `filed`.
    struct Filed {
        Aabb box;
        std::int32_t x0, z0;  // first cell, for the corner rule
        ColliderId id;
        std::uint64_t group;
    };
    CellGrid pairs;
    std::vector<Filed> filed;
    std::vector<std::uint8_t> big;      // per collider id: 1 when tested directly
    std::vector<ColliderId> big_items;  // colliders tested directly, by id
    std::vector<ColliderId> big_triggers;

    // The ray grid files solids by collider id.
    CellGrid rays;
    bool rays_dirty = true;
    std::vector<ColliderId> ray_oversized;  // the solids tested by every ray
    std::vector<std::uint32_t> seen;        // per collider id: ray query stamp
    std::uint32_t seen_stamp = 0;
};

PhysicsScene::PhysicsScene(PhysicsSettings settings)
    : settings_(settings), broad_(std::make_unique<Broadphase>()) {}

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
    c.scaled = scale_shape(shape, pose.scale);
    c.user = user;
    c.group = group;
    hot_[id].flags = kLive | kEnabled | (trigger ? kTrigger : 0) |
                     (shape.kind == ShapeKind::Terrain ? kIsTerrain : 0);
    refresh_world(id);
    if (shape.kind == ShapeKind::Terrain) terrains_.push_back(id);
    ++live_colliders_;
    items_dirty_ = true;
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
    items_dirty_ = true;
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
    place(c.scaled, c.pose.position, c.pose.rotation, c.world);
    hot_[id].aabb = c.world.aabb;
    set_flag(id, kDirty, false);
}

void PhysicsScene::set_pose(ColliderId id, const Pose& pose) {
    if (!valid(id)) return;
    ColliderSlot& c = colliders_[id];
    c.pose = pose;
    c.scaled = scale_shape(c.shape, pose.scale);
    set_flag(id, kDirty, true);
    if (c.body != kNoId) {
        const BodyState& b = bodies_[c.body].state;
        glm::quat inv = glm::conjugate(b.rotation);
        c.body_offset = {inv * (pose.position - b.position), inv * pose.rotation, pose.scale};
        c.offset_moved = c.body_offset.position != glm::vec3(0.0f);
        c.offset_turned = c.body_offset.rotation != glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    }
    items_dirty_ = true;
}

void PhysicsScene::set_shape(ColliderId id, const ShapeDesc& shape) {
    if (!valid(id)) return;
    bool was_terrain = colliders_[id].shape.kind == ShapeKind::Terrain;
    colliders_[id].shape = shape;
    colliders_[id].scaled = scale_shape(shape, colliders_[id].pose.scale);
    set_flag(id, kDirty, true);
    bool is_terrain = shape.kind == ShapeKind::Terrain;
    set_flag(id, kIsTerrain, is_terrain);
    if (was_terrain && !is_terrain)
        terrains_.erase(std::remove(terrains_.begin(), terrains_.end(), id), terrains_.end());
    if (!was_terrain && is_terrain) terrains_.push_back(id);
    items_dirty_ = true;
}

void PhysicsScene::set_trigger(ColliderId id, bool trigger) {
    if (!valid(id)) return;
    set_flag(id, kTrigger, trigger);
    items_dirty_ = true;
}

void PhysicsScene::set_enabled(ColliderId id, bool enabled) {
    if (!valid(id) || has(id, kEnabled) == enabled) return;
    if (!enabled) end_pairs_of(id);
    set_flag(id, kEnabled, enabled);
    items_dirty_ = true;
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
        cs.pose.position = cs.offset_moved ? b.position + b.rotation * off.position : b.position;
        cs.pose.rotation = cs.offset_turned ? b.rotation * off.rotation : b.rotation;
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

namespace {

std::uint64_t pair_key(ColliderId a, ColliderId b) {
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(a) << 32) | b;
}

}  // namespace

namespace {

// The cell edge follows the colliders' typical width.
float cell_edge(float fixed, double width_sum, std::size_t count) {
    if (fixed > 0.0f) return fixed;
    float mean = count == 0 ? 2.0f : static_cast<float>(width_sum / count);
    return std::clamp(2.0f * mean, 0.5f, 256.0f);
}

const Aabb kNoBounds{glm::vec3(std::numeric_limits<float>::max()),
                     glm::vec3(-std::numeric_limits<float>::max())};

void grow(Aabb& into, const Aabb& a) {
    into.min = glm::min(into.min, a.min);
    into.max = glm::max(into.max, a.max);
}

}  // namespace

void PhysicsScene::gather() {
    Broadphase& g = *broad_;
    const std::size_t n = colliders_.size();
    g.items.clear();
    g.triggers.clear();
    g.extent = g.trigger_extent = kNoBounds;
    g.item_extent_sum = g.trigger_extent_sum = 0.0;
    for (ColliderId id = 0; id < n; ++id) {
        if (has(id, kDirty) && has(id, kLive)) refresh_world(id);
        if (!active(id) || has(id, kIsTerrain)) continue;
        const Aabb& a = hot_[id].aabb;
        const double width = std::max(a.max.x - a.min.x, a.max.z - a.min.z);
        g.items.push_back(id);
        g.item_extent_sum += width;
        grow(g.extent, a);
        if (has(id, kTrigger)) {
            g.triggers.push_back(id);
            g.trigger_extent_sum += width;
            grow(g.trigger_extent, a);
        }
    }
    items_dirty_ = false;
    g.rays_dirty = true;
}

void PhysicsScene::find_pairs(std::vector<std::uint64_t>& out) {
    Broadphase& g = *broad_;
    CellGrid& grid = g.pairs;
    out.clear();
    g.big.resize(colliders_.size(), 0);
    g.big_items.clear();
    g.big_triggers.clear();
    g.filed.clear();
    auto test = [&](ColliderId a, ColliderId b) {
        if (overlap(colliders_[a].world, colliders_[b].world)) out.push_back(pair_key(a, b));
    };

    // File the triggers.
    grid.set_cell(cell_edge(settings_.grid_cell_size, g.item_extent_sum, g.items.size()));
    grid.lay_out(g.trigger_extent, g.items.size());
    for (ColliderId t : g.triggers) {
        const Aabb& a = hot_[t].aabb;
        CellGrid::Cells c = grid.cells_of(a);
        if (CellGrid::oversize(c) || !grid.inside(c)) {
            g.big[t] = 1;
            g.big_triggers.push_back(t);
            continue;
        }
        g.big[t] = 0;
        grid.file(static_cast<std::uint32_t>(g.filed.size()), c);
        g.filed.push_back({a, c.x0, c.z0, t, colliders_[t].group});
    }
    grid.fill();

    // Every collider looks up the filed triggers of its cells.
    const Broadphase::Filed* filed = g.filed.data();
    const std::uint32_t* starts = grid.start.data();
    const std::uint32_t* entries = grid.entries.data();
    for (ColliderId i : g.items) {
        const Aabb& a = hot_[i].aabb;
        const bool trigger = has(i, kTrigger);
        if (trigger && g.big[i]) continue;
        CellGrid::Cells c = grid.cells_of(a);
        if (!trigger && CellGrid::oversize(c)) {
            g.big[i] = 1;
            g.big_items.push_back(i);
            continue;
        }
        g.big[i] = 0;
        if (!a.overlaps(g.trigger_extent)) continue;
        CellGrid::Cells v = c;  // the cells to visit
        if (grid.dense) {
            v.x0 = static_cast<std::int32_t>(std::max<std::int64_t>(v.x0, grid.ox));
            v.z0 = static_cast<std::int32_t>(std::max<std::int64_t>(v.z0, grid.oz));
            v.x1 = static_cast<std::int32_t>(std::min<std::int64_t>(v.x1, grid.ox + grid.nx - 1));
            v.z1 = static_cast<std::int32_t>(std::min<std::int64_t>(v.z1, grid.oz + grid.nz - 1));
        }
        for (std::int32_t z = v.z0; z <= v.z1; ++z) {
            const std::int64_t row = (static_cast<std::int64_t>(z) - grid.oz) * grid.nx - grid.ox;
            for (std::int32_t x = v.x0; x <= v.x1; ++x) {
                const std::size_t b =
                    grid.dense ? static_cast<std::size_t>(row + x) : grid.hashed(x, z);
                for (std::uint32_t k = starts[b], end = starts[b + 1]; k < end; ++k) {
                    const Broadphase::Filed& f = filed[entries[k]];
                    if (std::max(c.x0, f.x0) != x || std::max(c.z0, f.z0) != z) continue;
                    // Two triggers find each other: the pair is tested from the higher id.
                    if (f.id == i || (trigger && f.id > i) || !a.overlaps(f.box)) continue;
                    const std::uint64_t group = colliders_[i].group;
                    if (group != 0 && group == f.group) continue;
                    test(f.id, i);
                }
            }
        }
    }
    // Colliders spanning many cells against the filed triggers, then the big triggers against
    // everything.
    for (ColliderId i : g.big_items) {
        const std::uint64_t group = colliders_[i].group;
        for (const Broadphase::Filed& f : g.filed)
            if (group == 0 || group != f.group) test(f.id, i);
    }
    for (ColliderId t : g.big_triggers) {
        const std::uint64_t group = colliders_[t].group;
        for (ColliderId j : g.items) {
            if (j == t || (j < t && has(j, kTrigger) && g.big[j])) continue;
            if (group == 0 || group != colliders_[j].group) test(t, j);
        }
    }
    for (ColliderId tid : terrains_) {
        if (!active(tid)) continue;
        const std::uint64_t group = colliders_[tid].group;
        for (ColliderId j : has(tid, kTrigger) ? g.items : g.triggers)
            if (group == 0 || group != colliders_[j].group) test(tid, j);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

void PhysicsScene::build_ray_grid() {
    Broadphase& g = *broad_;
    CellGrid& grid = g.rays;
    const std::size_t n = colliders_.size();
    if (g.seen.size() < n) g.seen.resize(n, 0);
    g.ray_oversized.clear();
    const std::size_t solids = g.items.size() - g.triggers.size();
    grid.set_cell(
        cell_edge(settings_.grid_cell_size, g.item_extent_sum - g.trigger_extent_sum, solids));
    // Filed a little beyond their bounds, so a ray whose hit point rounds just past a collider's
    // edge still meets it in that cell.
    const float margin = 0.0625f * grid.cell;
    grid.lay_out(g.extent.expanded(margin), solids);
    for (ColliderId id : g.items) {
        if (has(id, kTrigger)) continue;
        CellGrid::Cells c = grid.cells_of(hot_[id].aabb.expanded(margin));
        if (CellGrid::oversize(c) || !grid.inside(c))
            g.ray_oversized.push_back(id);
        else
            grid.file(id, c);
    }
    grid.fill();
    g.rays_dirty = false;
}

void PhysicsScene::step(float dt) {
    events_.clear();
    events_.swap(pending_exits_);
    if (dt > 0.0f) integrate(dt);
    gather();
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
    if (items_dirty_) gather();
    if (broad_->rays_dirty) build_ray_grid();
    Broadphase& g = *broad_;
    const CellGrid& grid = g.rays;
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
    for (ColliderId id : g.ray_oversized) try_collider(id);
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
        std::int32_t x = grid.coord(p.x), z = grid.coord(p.z);
        int sx = dir.x > 0.0f ? 1 : (dir.x < 0.0f ? -1 : 0);
        int sz = dir.z > 0.0f ? 1 : (dir.z < 0.0f ? -1 : 0);
        const float inf = std::numeric_limits<float>::infinity();
        float tx = sx == 0 ? inf : ((x + (sx > 0 ? 1 : 0)) * grid.cell - origin.x) * inv.x;
        float tz = sz == 0 ? inf : ((z + (sz > 0 ? 1 : 0)) * grid.cell - origin.z) * inv.z;
        float dx = sx == 0 ? inf : grid.cell * std::abs(inv.x);
        float dz = sz == 0 ? inf : grid.cell * std::abs(inv.z);
        float t_cell = t_enter;
        for (int guard = 0; guard < 1 << 20; ++guard) {
            if (found && best.hit.distance < t_cell) break;
            auto [first, last] = grid.find(x, z);
            for (const std::uint32_t* e = first; e != last; ++e) {
                if (g.seen[*e] == g.seen_stamp) continue;
                g.seen[*e] = g.seen_stamp;
                try_collider(*e);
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
