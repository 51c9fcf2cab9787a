#include "engine/physics_scene.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

static_assert(std::is_trivially_copyable_v<WorldShape>);

WorldShape place(const ShapeDesc& shape, const Pose& pose) {
    WorldShape w;
    place(shape, pose, w);
    return w;
}

namespace {

float component(const glm::vec3& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// Exactly the identity. (A rotation that only equals it, with a negative zero, takes the general
// path, which gives the same result for it.)
bool unturned(const glm::quat& q) {
    static const glm::quat identity{1.0f, 0.0f, 0.0f, 0.0f};
    return std::memcmp(&q, &identity, sizeof q) == 0;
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
            std::construct_at(&w.sphere, Sphere{c, d.radius});
            w.aabb = bounds(w.sphere);
            break;
        case ShapeKind::Box: {
            const glm::vec3& h = d.half_extents;
            std::construct_at(&w.box, Box{c, h, rotation});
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
            std::construct_at(&w.capsule, Capsule{c - dir * d.half, c + dir * d.half, d.radius});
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
    // Each pair test answers the same either way round, so a mixed pair is put in one order
    // (sphere, capsule, box) and each test is written once. Two shapes of one kind keep theirs.
    auto rank = [](ShapeKind k) {
        return k == ShapeKind::Sphere ? 0 : k == ShapeKind::Capsule ? 1 : 2;
    };
    const bool swap = rank(b.kind) < rank(a.kind);
    const WorldShape& p = swap ? b : a;
    const WorldShape& q = swap ? a : b;
    switch (p.kind) {
        case ShapeKind::Sphere:
            switch (q.kind) {
                case ShapeKind::Sphere:
                    return overlap(p.sphere, q.sphere);
                case ShapeKind::Capsule:
                    return overlap(p.sphere, q.capsule);
                case ShapeKind::Box:
                    return overlap(p.sphere, q.box);
                default:
                    return false;
            }
        case ShapeKind::Capsule:
            if (q.kind == ShapeKind::Capsule) return overlap(p.capsule, q.capsule);
            return q.kind == ShapeKind::Box && overlap(p.capsule, q.box);
        case ShapeKind::Box:
            return q.kind == ShapeKind::Box && overlap(p.box, q.box);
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
// Broadphase: uniform grids over x and z that persist from step to step, one of the solids (which
// ray casts walk too) and one of the triggers. Every pair needs a trigger, and triggers are few:
// each trigger looks up the cells it covers in both. A pair sharing several cells is only tested
// in the cell holding the corner of their common area, so no pair is tested twice.
//
// Each collider is listed in the cells of its bounds grown by a quarter cell, and moves to other
// lists only once its bounds leave those, so a crowd moving a little each step costs one
// comparison per collider and re-files a few. Every cell keeps its list in one shared pool.
// Colliders spanning many cells, or beyond the area laid out, are kept on a short list that is
// tested directly; the area and the cell edge are laid out afresh when too many fall outside or
// the sizes drift.

// Cell coordinates over an area laid out densely, row by row.
struct PhysicsScene::CellFrame {
    struct Cells {
        std::int32_t x0, z0, x1, z1;
    };
    static constexpr int kMaxSpan = 8;

    float cell = 0.0f;
    float inv_cell = 0.0f;
    std::int32_t ox = 0, oz = 0, x_last = 0, z_last = 0;  // the cells of the area
    std::int32_t stride = 1;

    void set_cell(float c) {
        cell = c;
        inv_cell = 1.0f / c;
    }
    std::int32_t coord(float v) const {
        float c = std::min(std::max(v * inv_cell, -1.0e9f), 1.0e9f);
        auto i = static_cast<std::int32_t>(c);  // truncates; one down for negative fractions
        return i - (c < static_cast<float>(i) ? 1 : 0);
    }
#if defined(__SSE2__)
    // The four coordinates at once, exactly as coord() gives them one by one (NaN too).
    __m128i cells_vec(const Aabb& a, float grow) const {
        static_assert(sizeof(Aabb) == 6 * sizeof(float));
        // min.x, min.y, min.z, max.x and min.z, max.x, max.y, max.z, then the four wanted.
        const float* f = &a.min.x;
        const __m128 low = _mm_loadu_ps(f), high = _mm_loadu_ps(f + 2);
        __m128 v = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 2, 0));
        if (grow != 0.0f) v = _mm_add_ps(v, _mm_setr_ps(-grow, -grow, grow, grow));
        __m128 m = _mm_mul_ps(v, _mm_set1_ps(inv_cell));
        m = _mm_min_ps(_mm_set1_ps(1.0e9f), _mm_max_ps(_mm_set1_ps(-1.0e9f), m));
        const __m128i i = _mm_cvttps_epi32(m);
        return _mm_add_epi32(i, _mm_castps_si128(_mm_cmplt_ps(m, _mm_cvtepi32_ps(i))));
    }
#endif
    // The cells of a's bounds grown by `grow` on x and z.
    Cells cells_of(const Aabb& a, float grow = 0.0f) const {
#if defined(__SSE2__)
        const __m128i i = cells_vec(a, grow);
        Cells c;
        std::memcpy(&c, &i, sizeof c);
        return c;
#else
        return {coord(a.min.x - grow), coord(a.min.z - grow), coord(a.max.x + grow),
                coord(a.max.z + grow)};
#endif
    }
    // Whether the cells of a's bounds lie within r.
    bool within(const Aabb& a, const Cells& r) const {
#if defined(__SSE2__)
        static_assert(sizeof(Cells) == sizeof(__m128i));
        const __m128i c = cells_vec(a, 0.0f);
        __m128i lim;
        std::memcpy(&lim, &r, sizeof lim);
        const int low = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(c, lim))) & 0x3;
        const int high = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(c, lim))) & 0xc;
        return (low | high) == 0;
#else
        const Cells c = cells_of(a);
        return c.x0 >= r.x0 && c.z0 >= r.z0 && c.x1 <= r.x1 && c.z1 <= r.z1;
#endif
    }
    static bool oversize(const Cells& c) {
        return c.x1 - c.x0 >= kMaxSpan || c.z1 - c.z0 >= kMaxSpan;
    }
    bool inside(const Cells& c) const {
        return c.x0 >= ox && c.z0 >= oz && c.x1 <= x_last && c.z1 <= z_last;
    }
};

struct PhysicsScene::ColliderIndex {
    using Cells = CellFrame::Cells;
    struct List {
        std::uint32_t at = 0, count = 0, cap = 0;  // a run of the pool
    };
    enum : std::uint8_t { kUnlisted = 0, kInCells = 1, kBig = 2 };

    CellFrame frame;
    bool laid_out = false;
    float basis_width = 0.0f;  // the mean width the cell edge was chosen for
    std::vector<List> lists;   // per cell of the area
    std::vector<ColliderId> pool;
    std::size_t waste = 0;              // pool slots left behind by lists that moved
    std::vector<Cells> range;           // per collider id, while in cells
    std::vector<std::uint8_t> where;    // per collider id
    std::vector<std::uint32_t> big_at;  // per collider id, while on the big list
    std::vector<ColliderId> big;
    std::size_t outside = 0;  // on the big list only for lying outside the area
    std::size_t filed = 0;    // colliders kept listed this step
    unsigned steps = 0;       // since their widths were last measured

    std::size_t cell_index(std::int32_t x, std::int32_t z) const {
        return static_cast<std::size_t>((z - frame.oz) * frame.stride + (x - frame.ox));
    }
    void resize(std::size_t n) {
        if (where.size() < n) {
            where.resize(n, kUnlisted);
            range.resize(n);
            big_at.resize(n, 0);
        }
    }
    void add(std::size_t cell, ColliderId id) {
        List& l = lists[cell];
        if (l.count == l.cap) {
            // Move the list to the end of the pool with room to grow; compact once half is left
            // behind.
            const std::uint32_t cap = l.cap == 0 ? 4 : 2 * l.cap;
            const auto at = static_cast<std::uint32_t>(pool.size());
            pool.resize(pool.size() + cap);
            std::copy_n(pool.begin() + l.at, l.count, pool.begin() + at);
            waste += l.cap;
            l.at = at;
            l.cap = cap;
        }
        pool[l.at + l.count++] = id;
    }
    void remove(std::size_t cell, ColliderId id) {
        List& l = lists[cell];
        ColliderId* first = pool.data() + l.at;
        for (std::uint32_t k = 0; k < l.count; ++k)
            if (first[k] == id) {
                first[k] = first[--l.count];
                return;
            }
    }
    void compact() {
        std::vector<ColliderId> packed;
        packed.reserve(pool.size() - waste);
        for (List& l : lists) {
            const auto at = static_cast<std::uint32_t>(packed.size());
            packed.insert(packed.end(), pool.begin() + l.at, pool.begin() + l.at + l.count);
            packed.resize(packed.size() + (l.cap - l.count));
            l.at = at;
        }
        pool.swap(packed);
        waste = 0;
    }
    void unlist(ColliderId id) {
        if (where[id] == kInCells) {
            const Cells& c = range[id];
            for (std::int32_t z = c.z0; z <= c.z1; ++z)
                for (std::int32_t x = c.x0; x <= c.x1; ++x) remove(cell_index(x, z), id);
        } else if (where[id] == kBig) {
            const ColliderId last = big.back();
            big[big_at[id]] = last;
            big_at[last] = big_at[id];
            big.pop_back();
        }
        where[id] = kUnlisted;
    }
    // Keeps the colliders listed where their bounds are now. Most still lie within the cells they
    // are listed in (which lie inside the area): one comparison each.
    template <typename Ids, typename BoxOf>
    void update(const Ids& ids, BoxOf&& box_of) {
        const std::uint8_t* in = where.data();
        const Cells* listed = range.data();
        for (ColliderId id : ids) {
            const Aabb& box = box_of(id);
            if (in[id] == kInCells && frame.within(box, listed[id])) continue;
            refile(id, box, frame.cells_of(box));
            in = where.data();
            listed = range.data();
        }
        filed += ids.size();
    }
    void refile(ColliderId id, const Aabb& box, const Cells& c) {
        const bool fits = laid_out && frame.inside(c);
        const bool big_now = !fits || CellFrame::oversize(c);
        if (where[id] == kBig && big_now) {
            outside += !fits;
            return;
        }
        if (big_now) {
            unlist(id);
            outside += !fits;
            where[id] = kBig;
            big_at[id] = static_cast<std::uint32_t>(big.size());
            big.push_back(id);
            return;
        }
        Cells r = frame.cells_of(box, 0.25f * frame.cell);
        r.x0 = std::max(r.x0, frame.ox);
        r.z0 = std::max(r.z0, frame.oz);
        r.x1 = std::min(r.x1, frame.x_last);
        r.z1 = std::min(r.z1, frame.z_last);
        auto holds = [](const Cells& c, std::int32_t x, std::int32_t z) {
            return x >= c.x0 && x <= c.x1 && z >= c.z0 && z <= c.z1;
        };
        if (where[id] == kInCells) {
            // Moving on by a cell or so: only the cells it leaves and enters change.
            const Cells old = range[id];
            for (std::int32_t z = old.z0; z <= old.z1; ++z)
                for (std::int32_t x = old.x0; x <= old.x1; ++x)
                    if (!holds(r, x, z)) remove(cell_index(x, z), id);
            for (std::int32_t z = r.z0; z <= r.z1; ++z)
                for (std::int32_t x = r.x0; x <= r.x1; ++x)
                    if (!holds(old, x, z)) add(cell_index(x, z), id);
        } else {
            unlist(id);
            for (std::int32_t z = r.z0; z <= r.z1; ++z)
                for (std::int32_t x = r.x0; x <= r.x1; ++x) add(cell_index(x, z), id);
        }
        where[id] = kInCells;
        range[id] = r;
        if (waste > 1024 && 2 * waste > pool.size()) compact();
    }
    // Calls f(id) once for every listed collider whose cells meet those of `box`: in the cell
    // holding the corner of their common area.
    template <typename F>
    void each_near(const Aabb& box, F&& f) const {
        if (!laid_out) return;
        const Cells q = frame.cells_of(box);
        const std::int32_t x0 = std::max(q.x0, frame.ox), x1 = std::min(q.x1, frame.x_last);
        const std::int32_t z0 = std::max(q.z0, frame.oz), z1 = std::min(q.z1, frame.z_last);
        const Cells* ranges = range.data();
        for (std::int32_t z = z0; z <= z1; ++z) {
            const List* row = lists.data() + cell_index(x0, z);
            for (std::int32_t x = x0; x <= x1; ++x, ++row) {
                const ColliderId* id = pool.data() + row->at;
                for (const ColliderId* end = id + row->count; id != end; ++id) {
                    const Cells& r = ranges[*id];
                    if ((q.x0 > r.x0 ? q.x0 : r.x0) == x && (q.z0 > r.z0 ? q.z0 : r.z0) == z)
                        f(*id);
                }
            }
        }
    }
    // Whether the area or the cell edge no longer suits the colliders of this step; `mean` is their
    // mean width, when measured (0 otherwise).
    bool stale(float fixed_cell, float mean) const {
        if (filed == 0) return false;
        if (!laid_out) return true;
        if (outside > filed / 8 + 16) return true;
        if (fixed_cell > 0.0f) return fixed_cell != frame.cell;
        return mean > 0.0f && (mean > 2.0f * basis_width || mean < 0.5f * basis_width);
    }
    // Lays the area out over `area` with cells of about `cell`, and empties it; the caller files
    // the colliders again. An area that cannot be laid out (unbounded) leaves them all on the big
    // list.
    void lay_out(const Aabb& area, float cell) {
        std::fill(where.begin(), where.end(), kUnlisted);
        big.clear();
        lists.clear();
        pool.clear();
        waste = 0;
        laid_out = false;
        // Some room around the colliders, and never more cells than a few each: a sparse world
        // gets coarser cells.
        const glm::vec3 size = area.max - area.min;
        const float room = 0.125f * std::max(size.x, size.z) + cell;
        const Aabb grown = area.expanded(room);
        const double cells_x = (static_cast<double>(grown.max.x) - grown.min.x) / cell;
        const double cells_z = (static_cast<double>(grown.max.z) - grown.min.z) / cell;
        const double budget = 16.0 * static_cast<double>(std::max<std::size_t>(filed, 64));
        if (cells_x * cells_z > budget)
            cell = static_cast<float>(cell * std::sqrt(cells_x * cells_z / budget));
        if (!(cell > 0.0f) || !std::isfinite(cell)) return;
        frame.set_cell(cell);
        const Cells c = frame.cells_of(grown);
        const std::int64_t w = static_cast<std::int64_t>(c.x1) - c.x0 + 1;
        const std::int64_t h = static_cast<std::int64_t>(c.z1) - c.z0 + 1;
        if (!(w > 0 && h > 0 && static_cast<double>(w) * static_cast<double>(h) <= 4.0 * budget))
            return;
        frame.ox = c.x0;
        frame.oz = c.z0;
        frame.x_last = c.x1;
        frame.z_last = c.z1;
        frame.stride = static_cast<std::int32_t>(w);
        lists.assign(static_cast<std::size_t>(w * h), List{});
        laid_out = true;
    }
    void begin_step(std::size_t n) {
        resize(n);
        outside = 0;
        filed = 0;
    }
};

struct PhysicsScene::Broadphase {
    // A list refilled at every step, its storage kept.
    struct Ids {
        std::vector<ColliderId> store;
        std::size_t count = 0;
        const ColliderId* begin() const { return store.data(); }
        const ColliderId* end() const { return store.data() + count; }
        std::size_t size() const { return count; }
    };
    // The active colliders other than terrains, by id.
    Ids triggers;
    Ids solids;
    ColliderIndex index;  // of the solids
    ColliderIndex trigger_index;
    float ray_low = 0.0f, ray_high = 0.0f;  // the solids' lowest and highest points
    bool ray_heights_dirty = true;
    std::vector<std::uint32_t> seen;  // per collider id: ray query stamp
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
        groups_.emplace_back();
    }
    ColliderSlot& c = colliders_[id];
    c = ColliderSlot{};
    c.shape = shape;
    c.pose = pose;
    c.scaled = scale_shape(shape, pose.scale);
    c.user = user;
    groups_[id] = group;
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
    unlink(id);
    if (c.shape.kind == ShapeKind::Terrain)
        terrains_.erase(std::remove(terrains_.begin(), terrains_.end(), id), terrains_.end());
    c = ColliderSlot{};
    hot_[id] = Hot{};
    groups_[id] = 0;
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
    if (valid(id)) groups_[id] = group;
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
    unlink(id);
    if (body >= bodies_.size() || !bodies_[body].live) return;
    // Appended, so a body's colliders keep the order they were attached in.
    c.body = body;
    ColliderId* at = &bodies_[body].first;
    while (*at != kNoId) at = &colliders_[*at].next;
    *at = id;
    set_pose(id, c.pose);
}

void PhysicsScene::unlink(ColliderId id) {
    ColliderSlot& c = colliders_[id];
    if (c.body != kNoId && c.body < bodies_.size()) {
        for (ColliderId* at = &bodies_[c.body].first; *at != kNoId; at = &colliders_[*at].next)
            if (*at == id) {
                *at = c.next;
                break;
            }
    }
    c.body = kNoId;
    c.next = kNoId;
    set_flag(id, kMoving, false);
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
    for (ColliderId c = bodies_[id].first; c != kNoId;) {
        ColliderSlot& cs = colliders_[c];
        set_flag(c, kMoving, false);
        c = cs.next;
        cs.body = cs.next = kNoId;
    }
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

namespace {

constexpr float kSkin = 0.01f;  // how close above the ground a body counts as resting on it

}  // namespace

void PhysicsScene::integrate(float dt) {
    // The ground bodies rest on, as the terrains were placed at the last step.
    ground_.clear();
    for (ColliderId tid : terrains_) {
        const WorldShape& t = colliders_[tid].world;
        if (has(tid, kEnabled) && !has(tid, kTrigger) && t.terrain)
            ground_.push_back({t.aabb, t.terrain_origin, t.terrain});
    }
    ground_top_ = -std::numeric_limits<float>::max();
    for (const Ground& t : ground_) ground_top_ = std::max(ground_top_, t.box.max.y + kSkin);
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

            static const glm::vec3 no_torque{0.0f};
            if (b.angular_velocity == glm::vec3(0.0f) && std::isfinite(inv_mass * dt) &&
                std::memcmp(&b.torque, &no_torque, sizeof no_torque) == 0) {
                // Not turning and no torque: all that follows would leave it at exactly +0.
                b.angular_velocity = glm::vec3(0.0f);
            } else {
                b.angular_velocity += b.torque * inv_mass * dt;
                if (b.angular_drag > 0.0f)
                    b.angular_velocity *= 1.0f / (1.0f + b.angular_drag * dt);
                if (b.constraints) zero_frozen(b.angular_velocity, b.constraints, 3);
                float w2 = glm::dot(b.angular_velocity, b.angular_velocity);
                if (w2 > 1e-18f) {
                    float w = std::sqrt(w2);
                    b.rotation =
                        glm::normalize(glm::angleAxis(w * dt, b.angular_velocity / w) * b.rotation);
                }
            }
        }
        // The colliders riding on the body take its new pose (most sit at its origin, unturned).
        // The solid ones are placed at once for the ground test, the others when the step
        // gathers them, after any lift.
        const bool on_ground = !b.kinematic && !ground_.empty();
        float push = -std::numeric_limits<float>::max();
        glm::vec3 normal{0.0f, 1.0f, 0.0f};
        for (ColliderId c = slot.first; c != kNoId; c = colliders_[c].next) {
            ColliderSlot& cs = colliders_[c];
            const Pose& off = cs.body_offset;
            cs.pose.position =
                cs.offset_moved ? b.position + b.rotation * off.position : b.position;
            cs.pose.rotation = cs.offset_turned ? b.rotation * off.rotation : b.rotation;
            Hot& h = hot_[c];
            h.flags =
                b.kinematic ? (h.flags & static_cast<std::uint8_t>(~kMoving)) : (h.flags | kMoving);
            if ((h.flags & (kEnabled | kTrigger | kIsTerrain)) == kEnabled) {
                place(cs.scaled, cs.pose.position, cs.pose.rotation, cs.world);
                h.aabb = cs.world.aabb;
                h.flags &= static_cast<std::uint8_t>(~kDirty);
                // Most bodies are clear of every terrain's highest point.
                if (on_ground && !(cs.world.aabb.min.y > ground_top_))
                    ground_push(cs.world, push, normal);
            } else {
                set_flag(c, kDirty, true);
            }
        }
        if (!b.kinematic) rest_on_terrain(slot, push, normal);
        b.force = b.torque = b.velocity_change = glm::vec3(0.0f);
    }
}

// How far a placed solid must rise to rest on the ground, and the ground's normal there, when that
// is more than `push` so far.
void PhysicsScene::ground_push(const WorldShape& w, float& push, glm::vec3& normal) const {
    auto consider = [&](float p, const glm::vec3& n) {
        if (p > push) {
            push = p;
            normal = n;
        }
    };
    for (const Ground& t : ground_) {
        if (w.aabb.min.x > t.box.max.x || w.aabb.max.x < t.box.min.x ||
            w.aabb.min.z > t.box.max.z || w.aabb.max.z < t.box.min.z ||
            w.aabb.min.y > t.box.max.y + kSkin)
            continue;
        const HeightField& hf = *t.field;
        glm::vec3 o = t.origin;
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
                        corner += m[a] * (w.box.half_extents[a] * ((k >> a) & 1 ? 1.0f : -1.0f));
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

void PhysicsScene::shift(BodySlot& slot, const glm::vec3& d) {
    slot.state.position += d;
    for (ColliderId c = slot.first; c != kNoId; c = colliders_[c].next) {
        ColliderSlot& cs = colliders_[c];
        cs.pose.position += d;
        if (has(c, kDirty)) continue;
        // Already placed this step: a move is a plain shift, no need to place it again.
        switch (cs.world.kind) {
            case ShapeKind::Sphere:
                cs.world.sphere.center += d;
                break;
            case ShapeKind::Capsule:
                cs.world.capsule.a += d;
                cs.world.capsule.b += d;
                break;
            case ShapeKind::Box:
                cs.world.box.center += d;
                break;
            case ShapeKind::Terrain:
                cs.world.terrain_origin += d;
                break;
        }
        cs.world.aabb = {cs.world.aabb.min + d, cs.world.aabb.max + d};
        hot_[c].aabb = cs.world.aabb;
    }
}

// Lifts the body by `push` onto the ground found under its solids, and lets the ground take the
// velocity into it.
void PhysicsScene::rest_on_terrain(BodySlot& slot, float push, const glm::vec3& normal) {
    BodyState& b = slot.state;
    b.grounded = false;
    if (ground_.empty()) return;
    if (push < -kSkin) return;
    b.grounded = true;
    b.ground_normal = normal;
    if (push > 0.0f && !(b.constraints & kFreezePositionY)) shift(slot, {0.0f, push, 0.0f});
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
float cell_edge(float fixed, float mean_width) {
    if (fixed > 0.0f) return fixed;
    return std::clamp(2.0f * (mean_width > 0.0f ? mean_width : 1.0f), 0.5f, 256.0f);
}

const Aabb kNoBounds{glm::vec3(std::numeric_limits<float>::max()),
                     glm::vec3(-std::numeric_limits<float>::max())};

void grow(Aabb& into, const Aabb& a) {
    into.min = glm::min(into.min, a.min);
    into.max = glm::max(into.max, a.max);
}

}  // namespace

namespace {

// The pairs come out nearly sorted (by trigger, most of which pair with a few colliders): an
// insertion sort, unless they turn out far from it.
void sort_keys(std::vector<std::uint64_t>& keys) {
    std::size_t moves = 0;
    const std::size_t budget = 8 * keys.size() + 64;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const std::uint64_t k = keys[i];
        std::size_t j = i;
        for (; j > 0 && k < keys[j - 1]; --j) keys[j] = keys[j - 1];
        keys[j] = k;
        moves += i - j;
        if (moves > budget) {
            std::sort(keys.begin(), keys.end());
            return;
        }
    }
}

}  // namespace

// Keeps the colliders of `ids` listed where they are now, laying the grid out afresh when it no
// longer suits them.
template <typename Ids>
void PhysicsScene::keep_filed(ColliderIndex& index, const Ids& ids) {
    const Hot* hot = hot_.data();
    auto box_of = [hot](ColliderId id) -> const Aabb& { return hot[id].aabb; };
    index.update(ids, box_of);
    // The cell edge follows the colliders' mean width; it drifts slowly, so it is measured now
    // and then, and whenever the grid is laid out afresh.
    auto mean_width = [&] {
        double sum = 0.0;
        for (ColliderId id : ids) {
            const Aabb& a = hot[id].aabb;
            sum += std::max(a.max.x - a.min.x, a.max.z - a.min.z);
        }
        return ids.size() == 0 ? 0.0f : static_cast<float>(sum / ids.size());
    };
    float mean = 0.0f;
    if (++index.steps >= 32) {
        index.steps = 0;
        mean = mean_width();
    }
    if (index.stale(settings_.grid_cell_size, mean)) {
        if (!(mean > 0.0f)) mean = mean_width();
        // Over the colliders of finite bounds: any others stay on the short list.
        Aabb area = kNoBounds;
        for (ColliderId id : ids) {
            const Aabb& a = hot[id].aabb;
            if (std::isfinite(a.min.x + a.min.z + a.max.x + a.max.z) &&
                a.max.x - a.min.x < std::numeric_limits<float>::max() &&
                a.max.z - a.min.z < std::numeric_limits<float>::max())
                grow(area, a);
        }
        index.lay_out(area, cell_edge(settings_.grid_cell_size, mean));
        index.basis_width = mean;
        index.begin_step(colliders_.size());
        index.update(ids, box_of);
    }
}

void PhysicsScene::gather() {
    Broadphase& g = *broad_;
    ColliderIndex& index = g.index;
    const std::size_t n = colliders_.size();
    if (g.seen.size() < n) g.seen.resize(n, 0);
    index.begin_step(n);
    g.trigger_index.begin_step(n);
    // Filled in place: a step sees every collider once.
    if (g.triggers.store.size() < n) g.triggers.store.resize(n);
    if (g.solids.store.size() < n) g.solids.store.resize(n);
    ColliderId* triggers = g.triggers.store.data();
    ColliderId* solids = g.solids.store.data();
    std::size_t trigger_count = 0, solid_count = 0;
    for (ColliderId id = 0; id < n; ++id) {
        std::uint8_t f = hot_[id].flags;
        if ((f & (kDirty | kLive)) == (kDirty | kLive)) {
            refresh_world(id);
            f = hot_[id].flags;
        }
        const bool item = (f & (kLive | kEnabled | kIsTerrain)) == (kLive | kEnabled);
        if (item && !(f & kTrigger)) {
            solids[solid_count++] = id;
        } else {
            if (index.where[id] != ColliderIndex::kUnlisted) index.unlist(id);
            if (item) triggers[trigger_count++] = id;
        }
        if (!(item && (f & kTrigger)) && g.trigger_index.where[id] != ColliderIndex::kUnlisted)
            g.trigger_index.unlist(id);
    }
    g.triggers.count = trigger_count;
    g.solids.count = solid_count;
    keep_filed(index, g.solids);
    keep_filed(g.trigger_index, g.triggers);
    items_dirty_ = false;
    g.ray_heights_dirty = true;
}

namespace {
// Overlap left in place after a push: resting contacts stay touching (so a body pressed against a
// wall counts as touching it) without being pushed back and forth.
constexpr float kContactSlop = 0.005f;
}  // namespace

void PhysicsScene::resolve_contacts() {
    Broadphase& g = *broad_;
    ColliderIndex& index = g.index;
    const Hot* hot = hot_.data();
    const std::uint64_t* groups = groups_.data();
    auto moving = [&](ColliderId id) -> BodySlot* {
        const BodyId b = colliders_[id].body;
        if (b == kNoId || b >= bodies_.size()) return nullptr;
        BodySlot& slot = bodies_[b];
        return slot.live && !slot.state.kinematic ? &slot : nullptr;
    };
    contacts_.clear();
    bool any_moving = false;
    for (ColliderId id : g.solids)
        if (hot[id].flags & kMoving) {
            any_moving = true;
            break;
        }
    if (!any_moving) return;
    auto test = [&](ColliderId p, ColliderId q) {
        const bool pm = hot[p].flags & kMoving, qm = hot[q].flags & kMoving;
        if (!(pm || qm) || !hot[p].aabb.overlaps(hot[q].aabb)) return;
        if (groups[p] != 0 && groups[p] == groups[q]) return;
        // Taken from the side of a moving body.
        const ColliderId c = pm ? p : q, o = pm ? q : p;
        glm::vec3 normal;
        float depth;
        if (penetration(colliders_[c].world, colliders_[o].world, normal, depth) &&
            depth > kContactSlop)
            contacts_.push_back({c, o, normal, depth});
    };
    // The solids' grid, cell by cell in memory order: each pair sharing cells is tested once, in
    // the cell holding the corner of their common cells. Most cells hold one collider or none.
    if (index.laid_out) {
        const CellFrame& f = index.frame;
        const ColliderIndex::Cells* ranges = index.range.data();
        const ColliderIndex::List* list = index.lists.data();
        for (std::int32_t z = f.oz; z <= f.z_last; ++z)
            for (std::int32_t x = f.ox; x <= f.x_last; ++x, ++list) {
                if (list->count < 2) continue;
                const ColliderId* ids = index.pool.data() + list->at;
                for (std::uint32_t i = 0; i + 1 < list->count; ++i)
                    for (std::uint32_t j = i + 1; j < list->count; ++j) {
                        const ColliderId p = ids[i], q = ids[j];
                        const ColliderIndex::Cells &rp = ranges[p], &rq = ranges[q];
                        if (std::max(rp.x0, rq.x0) != x || std::max(rp.z0, rq.z0) != z) continue;
                        test(p, q);
                    }
            }
    }
    // Those too large to file (or off the grid) against every solid, each pair of them once.
    for (ColliderId b : index.big)
        for (ColliderId o : g.solids)
            if (o != b && !(index.where[o] == ColliderIndex::kBig && o < b)) test(b, o);
    if (contacts_.empty()) return;
    // Each body's share of a push: none for a body that cannot move along it.
    auto share = [](const BodySlot* b) {
        if (!b || (b->state.constraints & kFreezePosition) == kFreezePosition) return 0.0f;
        return b->state.mass > 0.0f ? 1.0f / b->state.mass : 0.0f;
    };
    shifted_solids_.clear();
    shifted_triggers_.clear();
    auto push = [&](BodySlot& b, glm::vec3 d) {
        zero_frozen(d, b.state.constraints, 0);
        if (d == glm::vec3(0.0f)) return;
        shift(b, d);
        for (ColliderId c = b.first; c != kNoId; c = colliders_[c].next)
            if ((hot_[c].flags & (kLive | kEnabled | kIsTerrain)) == (kLive | kEnabled))
                (has(c, kTrigger) ? shifted_triggers_ : shifted_solids_).push_back(c);
    };
    for (const Contact& k : contacts_) {
        BodySlot* a = moving(k.a);
        BodySlot* b = moving(k.b);
        if (!a) continue;
        const float wa = share(a), wb = share(b), w = wa + wb;
        if (!(w > 0.0f)) continue;
        const glm::vec3 apart = k.normal * (k.depth - kContactSlop);
        push(*a, apart * (wa / w));
        if (b) push(*b, -apart * (wb / w));
        // Take away the velocity that drives them together; what runs along the contact stays.
        glm::vec3& va = a->state.velocity;
        const glm::vec3 vb = b ? b->state.velocity : glm::vec3(0.0f);
        const float closing = glm::dot(va - vb, k.normal);
        if (closing < 0.0f) {
            const float j = -closing / w;
            va += k.normal * (j * wa);
            zero_frozen(va, a->state.constraints, 0);
            if (b) {
                b->state.velocity -= k.normal * (j * wb);
                zero_frozen(b->state.velocity, b->state.constraints, 0);
            }
        }
    }
    // The pushed colliders are filed where they now are, for this step's trigger pairs.
    auto box_of = [hot](ColliderId id) -> const Aabb& { return hot[id].aabb; };
    std::sort(shifted_solids_.begin(), shifted_solids_.end());
    shifted_solids_.erase(std::unique(shifted_solids_.begin(), shifted_solids_.end()),
                          shifted_solids_.end());
    std::sort(shifted_triggers_.begin(), shifted_triggers_.end());
    shifted_triggers_.erase(std::unique(shifted_triggers_.begin(), shifted_triggers_.end()),
                            shifted_triggers_.end());
    if (index.laid_out) index.update(shifted_solids_, box_of);
    if (g.trigger_index.laid_out) g.trigger_index.update(shifted_triggers_, box_of);
    g.ray_heights_dirty = true;
}

void PhysicsScene::find_pairs(std::vector<std::uint64_t>& out) {
    Broadphase& g = *broad_;
    const ColliderIndex& index = g.index;
    out.clear();
    auto test = [&](ColliderId a, ColliderId b) {
        if (overlap(colliders_[a].world, colliders_[b].world)) out.push_back(pair_key(a, b));
    };
    const std::uint64_t* groups = groups_.data();
    auto apart = [groups](ColliderId a, ColliderId b) {
        return groups[a] != 0 && groups[a] == groups[b];
    };

    // Terrains first: the pairs then come out nearly in order.
    for (ColliderId tid : terrains_) {
        if (!active(tid)) continue;
        for (ColliderId j : g.triggers)
            if (!apart(tid, j)) test(tid, j);
        if (has(tid, kTrigger))
            for (ColliderId j : g.solids)
                if (!apart(tid, j)) test(tid, j);
    }
    // Each trigger against the solids near it and those too large to file, then against the
    // triggers near it (each pair once, from the lower id: its key then falls among that
    // trigger's others).
    const ColliderIndex& trigger_index = g.trigger_index;
    const Hot* hot = hot_.data();
    for (ColliderId t : g.triggers) {
        if (trigger_index.where[t] == ColliderIndex::kBig) continue;
        const Aabb& box = hot[t].aabb;
        index.each_near(box, [&](ColliderId s) {
            if (box.overlaps(hot[s].aabb) && !apart(t, s)) test(t, s);
        });
        for (ColliderId s : index.big)
            if (!apart(t, s)) test(t, s);
        trigger_index.each_near(box, [&](ColliderId u) {
            if (u > t && box.overlaps(hot[u].aabb) && !apart(t, u)) test(t, u);
        });
    }
    // Triggers too large to file against everything, each pair of them once.
    for (ColliderId t : trigger_index.big) {
        for (ColliderId j : g.solids)
            if (!apart(t, j)) test(t, j);
        for (ColliderId j : g.triggers) {
            if (j == t || (j < t && trigger_index.where[j] == ColliderIndex::kBig)) continue;
            if (!apart(t, j)) test(t, j);
        }
    }
    sort_keys(out);
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

void PhysicsScene::step(float dt) {
    events_.clear();
    events_.swap(pending_exits_);
    if (dt > 0.0f) integrate(dt);
    gather();
    if (dt > 0.0f) resolve_contacts();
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
    Broadphase& g = *broad_;
    const ColliderIndex& index = g.index;
    const CellFrame& grid = index.frame;
    if (g.ray_heights_dirty) {
        // How high the solids reach, so a walk skips the cells a ray crosses above or below them.
        float low = std::numeric_limits<float>::max(), high = -low;
        for (ColliderId id : g.solids) {
            low = std::min(low, hot_[id].aabb.min.y);
            high = std::max(high, hot_[id].aabb.max.y);
        }
        g.ray_low = low;
        g.ray_high = high;
        g.ray_heights_dirty = false;
    }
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
        if (ignore_group != 0 && groups_[id] == ignore_group) return;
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
    for (ColliderId id : index.big) try_collider(id);
    for (ColliderId id : terrains_) try_collider(id);

    // The walk covers the cells laid out (with a cell to spare for rounding), as high as the solids
    // reach: the solids off them were tried above.
    const Aabb area{{static_cast<float>(grid.ox - 1) * grid.cell, g.ray_low,
                     static_cast<float>(grid.oz - 1) * grid.cell},
                    {static_cast<float>(grid.x_last + 2) * grid.cell, g.ray_high,
                     static_cast<float>(grid.z_last + 2) * grid.cell}};
    float t_enter = 0.0f;
    if (index.laid_out && ray_aabb(origin, inv, max_distance, area, t_enter)) {
        float t_exit = max_distance;
        for (int a = 0; a < 3; ++a) {
            if (std::isinf(inv[a])) continue;
            float t1 = (area.min[a] - origin[a]) * inv[a];
            float t2 = (area.max[a] - origin[a]) * inv[a];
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
            if (x >= grid.ox && x <= grid.x_last && z >= grid.oz && z <= grid.z_last) {
                const ColliderIndex::List& l = index.lists[index.cell_index(x, z)];
                for (std::uint32_t k = 0; k < l.count; ++k) {
                    const ColliderId id = index.pool[l.at + k];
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
