#include "engine/navigation.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/log.hpp"
#include "engine/math.hpp"
#include "engine/physics.hpp"
#include "engine/scene.hpp"

namespace eng {
namespace {

constexpr AgentId kNoAgent = 0xffffffffu;

// The module if there is one, without making it (for agents leaving, and teardown).
Navigation* existing() {
    auto* e = Engine::current_or_null();
    return e ? e->module<Navigation>() : nullptr;
}

// An obstacle for the mesh build: the box a solid collider fills.
Box obstacle_box(const WorldShape& w) {
    switch (w.kind) {
        case ShapeKind::Box:
            return w.box;
        case ShapeKind::Sphere:
            return {w.sphere.center, Vec3(w.sphere.radius), Quat(1, 0, 0, 0)};
        case ShapeKind::Capsule: {
            Vec3 axis = w.capsule.b - w.capsule.a;
            float half = 0.5f * glm::length(axis);
            float r = w.capsule.radius;
            return {(w.capsule.a + w.capsule.b) * 0.5f,
                    {r, half + r, r},
                    from_to_rotation(Vec3(0, 1, 0), half > 0.0f ? axis : Vec3(0, 1, 0))};
        }
        case ShapeKind::Terrain:
            break;
    }
    return {};
}

// FNV-1a over everything a build reads: heights, placements, obstacles and settings.
class Fingerprint {
  public:
    template <class T>
    void add(const T& v) {
        bytes(&v, sizeof v);
    }
    void bytes(const void* p, std::size_t n) {
        auto* c = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h_ = (h_ ^ c[i]) * 1099511628211ull;
    }
    std::uint64_t value() const { return h_; }

  private:
    std::uint64_t h_ = 14695981039346656037ull;
};

std::uint64_t fingerprint(const NavBuildInput& in, const NavBuildSettings& s) {
    Fingerprint f;
    for (const NavTerrain& t : in.terrains) {
        const HeightField& hf = *t.field;
        f.add(t.origin);
        f.add(hf.samples_x());
        f.add(hf.samples_z());
        f.add(hf.cell_size());
        for (int j = 0; j < hf.samples_z(); ++j)
            for (int i = 0; i < hf.samples_x(); ++i) f.add(hf.sample(i, j));
    }
    for (const Box& b : in.obstacles) {
        f.add(b.center);
        f.add(b.half_extents);
        f.add(b.rotation);
    }
    f.add(s);
    return f.value();
}

// The process-wide cache of built meshes. A mesh is never changed once built and its users
// search it with queries of their own, so engines on other threads may share one.
struct MeshCache {
    struct Entry {
        std::uint64_t key = 0;
        std::shared_ptr<const NavMeshData> mesh;
        std::uint64_t used = 0;
    };
    std::mutex mutex;
    std::vector<Entry> entries;
    std::uint64_t clock = 0;

    std::shared_ptr<const NavMeshData> find(std::uint64_t key) {
        std::lock_guard lock(mutex);
        for (auto& e : entries)
            if (e.key == key) {
                e.used = ++clock;
                return e.mesh;
            }
        return nullptr;
    }
    // Keeps `mesh` unless another thread cached the same build first; returns the kept one.
    std::shared_ptr<const NavMeshData> keep(std::uint64_t key,
                                            std::shared_ptr<const NavMeshData> mesh) {
        std::lock_guard lock(mutex);
        for (auto& e : entries)
            if (e.key == key) {
                e.used = ++clock;
                return e.mesh;
            }
        if (entries.size() >= Navigation::kMeshCacheSize)
            entries.erase(
                std::min_element(entries.begin(), entries.end(),
                                 [](const Entry& a, const Entry& b) { return a.used < b.used; }));
        entries.push_back({key, mesh, ++clock});
        return mesh;
    }
};

MeshCache& mesh_cache() {
    static MeshCache cache;
    return cache;
}

bool overlaps_ground(const Aabb& a, const NavBuildInput& in) {
    for (const NavTerrain& t : in.terrains)
        if (a.max.x >= t.origin.x && a.min.x <= t.origin.x + t.field->size_x() &&
            a.max.z >= t.origin.z && a.min.z <= t.origin.z + t.field->size_z())
            return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------- NavMesh

NavMeshHit NavMesh::sample_position(Vec3 point, float max_distance) {
    NavMeshHit out;
    out.position = point;
    auto* nav = Navigation::of_current();
    const NavMeshData* mesh = nav ? nav->mesh() : nullptr;
    if (!mesh) return out;
    Vec3 found;
    if (!mesh->sample_position(point, max_distance, found)) return out;
    out.hit = true;
    out.position = found;
    out.distance = glm::distance(found, point);
    return out;
}

// ---------------------------------------------------------------- NavMeshAgent

NavMeshAgent::~NavMeshAgent() {
    if (auto* nav = existing()) nav->remove(*this);
}

void NavMeshAgent::on_enable() {
    Navigation::of(Engine::current()).add(*this);
}

void NavMeshAgent::on_disable() {
    if (auto* nav = existing()) nav->remove(*this);
}

NavAgents* Navigation::agents_for(const NavMeshAgent& agent) {
    auto* nav = existing();
    if (!nav) return nullptr;
    nav->refresh();
    if (agent.id_ == kNoAgent || !nav->agents_ || !nav->agents_->valid(agent.id_)) return nullptr;
    return nav->agents_.get();
}

bool NavMeshAgent::set_destination(Vec3 target) {
    auto* a = Navigation::agents_for(*this);
    return a && a->set_destination(id_, target);
}
Vec3 NavMeshAgent::destination() const {
    auto* a = Navigation::agents_for(*this);
    return a && a->has_path(id_) ? a->destination(id_) : transform().position();
}
void NavMeshAgent::reset_path() {
    if (auto* a = Navigation::agents_for(*this)) a->reset_path(id_);
}
bool NavMeshAgent::has_path() const {
    auto* a = Navigation::agents_for(*this);
    return a && a->has_path(id_);
}
bool NavMeshAgent::path_pending() const {
    auto* a = Navigation::agents_for(*this);
    return a && a->path_pending(id_);
}
float NavMeshAgent::remaining_distance() const {
    auto* a = Navigation::agents_for(*this);
    return a ? a->remaining_distance(id_) : 0.0f;
}
Vec3 NavMeshAgent::velocity() const {
    auto* a = Navigation::agents_for(*this);
    return a && !stopped_ ? a->velocity(id_) : Vec3(0);
}
bool NavMeshAgent::is_on_nav_mesh() const {
    auto* a = Navigation::agents_for(*this);
    return a && a->on_mesh(id_);
}
bool NavMeshAgent::warp(Vec3 position) {
    auto* a = Navigation::agents_for(*this);
    if (!a || !a->warp(id_, position)) return false;
    written_ = a->position(id_);
    transform().set_position(written_);
    return true;
}

// ---------------------------------------------------------------- Navigation

Navigation& Navigation::of(Engine& e) {
    if (auto* m = e.module<Navigation>()) return *m;
    Navigation& nav = e.add_module(std::make_unique<Navigation>());
    // First asked for after a scene went live (an agent shown later, a search from a scene with
    // no agents): that scene's ground is taken now.
    if (Scene* s = e.active_scene(); s && s->live()) nav.build(*s);
    return nav;
}

Navigation* Navigation::of_current() {
    auto* e = Engine::current_or_null();
    return e ? &of(*e) : nullptr;
}

std::size_t Navigation::cached_mesh_count() {
    auto& cache = mesh_cache();
    std::lock_guard lock(cache.mutex);
    return cache.entries.size();
}

void Navigation::clear_mesh_cache() {
    auto& cache = mesh_cache();
    std::lock_guard lock(cache.mutex);
    cache.entries.clear();
}

const NavMeshData* Navigation::mesh() {
    refresh();
    return mesh_.get();
}

void Navigation::drop_mesh() {
    for (auto* a : members_) a->id_ = kNoAgent;
    agents_.reset();
    mesh_.reset();
}

void Navigation::build(Scene& scene) {
    drop_mesh();
    // The ground as laid out, shown or not; runs of the game create no terrain later.
    ground_scene_ = &scene;
    in_mesh_.clear();
    not_shown_.clear();
    scene.visit([&](GameObject& o) {
        for (auto* t : o.get_components<Terrain>())
            if (t->data) not_shown_.emplace_back(*t);
    });
    rebuild();
}

void Navigation::refresh() {
    for (const auto& r : not_shown_)
        if (Terrain* t = r.get(); t && t->is_active_and_enabled()) {
            rebuild();
            return;
        }
}

void Navigation::rebuild() {
    // Agents under way go on to where they were heading on the new mesh.
    std::vector<std::pair<NavMeshAgent*, Vec3>> heading;
    if (agents_)
        for (auto* a : members_)
            if (a->id_ != kNoAgent && agents_->has_path(a->id_))
                heading.emplace_back(a, agents_->destination(a->id_));
    drop_mesh();
    std::erase_if(not_shown_, [&](const Ref<Terrain>& r) {
        Terrain* t = r.get();
        if (t && t->is_active_and_enabled()) in_mesh_.push_back(r);
        return !t || t->is_active_and_enabled();
    });
    NavBuildInput input;
    for (const auto& r : in_mesh_)
        if (Terrain* t = r.get()) input.terrains.push_back({t->data, t->transform().position()});
    if (input.terrains.empty()) return;  // no ground shown (the menu, a level not yet chosen)
    // Every solid static collider over that ground, shown or not. Those beyond it cannot change
    // what is walkable there, and leaving them out keeps one level's mesh the same whatever the
    // rest of the scene holds, so the cache finds it.
    Scene& scene = *ground_scene_;
    scene.visit([&](GameObject& o) {
        for (auto* c : o.get_components<Collider>()) {
            if (c->is_trigger() || !c->navigation_static) continue;
            if (c->shape().kind == ShapeKind::Terrain || o.get_component_in_parent<Rigidbody>())
                continue;
            Box box = obstacle_box(c->world_shape());
            if (overlaps_ground(bounds(box), input)) input.obstacles.push_back(box);
        }
    });

    std::uint64_t key = fingerprint(input, settings);
    auto& cache = mesh_cache();
    mesh_ = cache.find(key);
    if (!mesh_) {
        std::string error;
        std::shared_ptr<const NavMeshData> built = NavMeshData::build(input, settings, &error);
        if (!built) {
            log::error("No navigation mesh for scene '" + scene.name() + "': " + error);
            return;
        }
        mesh_ = cache.keep(key, std::move(built));
    }
    agents_ = std::make_unique<NavAgents>(*mesh_);
    for (auto* a : members_) place(*a);
    for (auto& [a, destination] : heading) agents_->set_destination(a->id_, destination);
}

void Navigation::scene_loaded(Scene& scene) {
    build(scene);
}

void Navigation::scene_unloading(Scene& scene) {
    if (&scene != ground_scene_) return;
    drop_mesh();
    ground_scene_ = nullptr;
    in_mesh_.clear();
    not_shown_.clear();
}

void Navigation::add(NavMeshAgent& a) {
    if (std::find(members_.begin(), members_.end(), &a) == members_.end()) members_.push_back(&a);
    refresh();
    if (agents_ && a.id_ == kNoAgent) place(a);
}

void Navigation::remove(NavMeshAgent& a) {
    if (agents_ && a.id_ != kNoAgent && agents_->valid(a.id_)) agents_->remove(a.id_);
    a.id_ = kNoAgent;
    members_.erase(std::remove(members_.begin(), members_.end(), &a), members_.end());
}

void Navigation::place(NavMeshAgent& a) {
    NavAgentParams p;
    p.radius = a.radius;
    p.height = a.height;
    p.speed = a.speed;
    p.stopping_distance = a.stopping_distance;
    a.id_ = agents_->add(a.transform().position(), p);
    if (agents_->on_mesh(a.id_)) a.transform().set_position(agents_->position(a.id_));
    a.written_ = a.transform().position();
}

void Navigation::after_update(float dt) {
    refresh();
    if (!agents_) return;
    for (auto* a : members_) {
        if (a->id_ == kNoAgent) continue;
        NavAgentParams& p = agents_->params(a->id_);
        p.radius = a->radius;
        p.height = a->height;
        p.speed = a->stopped_ ? 0.0f : std::max(0.0f, a->speed);
        p.stopping_distance = a->stopping_distance;
        // Game code moved the object: the agent goes on from where it was put. Turning it, as
        // the animals do to face things, is no move, and neither is a rigid body on the object
        // settling a little up or down onto the ground.
        Vec3 now = a->transform().position();
        Vec3 d = now - a->written_;
        if (glm::length(glm::vec2(d.x, d.z)) > 1e-3f || std::abs(d.y) > 0.5f)
            agents_->warp(a->id_, now);
    }
    agents_->update(dt);
    for (auto* a : members_) {
        if (a->id_ == kNoAgent || !agents_->on_mesh(a->id_)) continue;
        Transform& t = a->transform();
        Vec3 pos = agents_->position(a->id_);
        if (pos != t.position()) t.set_position(pos);
        Vec3 v = agents_->velocity(a->id_);
        v.y = 0;
        if (a->update_rotation && glm::length(v) > 1e-3f && dt > 0.0f)
            t.set_rotation(rotate_towards(t.rotation(), look_rotation(v), a->angular_speed * dt));
        a->written_ = t.position();
    }
}

}  // namespace eng
