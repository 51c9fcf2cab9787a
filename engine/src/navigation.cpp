#include "engine/navigation.hpp"

#include <algorithm>
#include <cmath>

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

}  // namespace

// ---------------------------------------------------------------- NavMesh

NavMeshHit NavMesh::sample_position(Vec3 point, float max_distance) {
    NavMeshHit out;
    out.position = point;
    auto* nav = Navigation::of_current();
    if (!nav || !nav->mesh()) return out;
    Vec3 found;
    if (!nav->mesh()->sample_position(point, max_distance, found)) return out;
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

namespace {
NavAgents* agents_of(AgentId id) {
    auto* nav = existing();
    if (id == kNoAgent || !nav || !nav->agents() || !nav->agents()->valid(id)) return nullptr;
    return nav->agents();
}
}  // namespace

bool NavMeshAgent::set_destination(Vec3 target) {
    auto* a = agents_of(id_);
    return a && a->set_destination(id_, target);
}
Vec3 NavMeshAgent::destination() const {
    auto* a = agents_of(id_);
    return a && a->has_path(id_) ? a->destination(id_) : transform().position();
}
void NavMeshAgent::reset_path() {
    if (auto* a = agents_of(id_)) a->reset_path(id_);
}
bool NavMeshAgent::has_path() const {
    auto* a = agents_of(id_);
    return a && a->has_path(id_);
}
bool NavMeshAgent::path_pending() const {
    auto* a = agents_of(id_);
    return a && a->path_pending(id_);
}
float NavMeshAgent::remaining_distance() const {
    auto* a = agents_of(id_);
    return a ? a->remaining_distance(id_) : 0.0f;
}
Vec3 NavMeshAgent::velocity() const {
    auto* a = agents_of(id_);
    return a && !stopped_ ? a->velocity(id_) : Vec3(0);
}
bool NavMeshAgent::is_on_nav_mesh() const {
    auto* a = agents_of(id_);
    return a && a->on_mesh(id_);
}
bool NavMeshAgent::warp(Vec3 position) {
    auto* a = agents_of(id_);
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
    // no agents): that scene's mesh is built now.
    if (Scene* s = e.active_scene(); s && s->live()) nav.build(*s);
    return nav;
}

Navigation* Navigation::of_current() {
    auto* e = Engine::current_or_null();
    return e ? &of(*e) : nullptr;
}

void Navigation::build(Scene& scene) {
    for (auto* a : members_) a->id_ = kNoAgent;
    agents_.reset();
    mesh_.reset();
    mesh_scene_ = nullptr;

    // The mesh is the scene's walkable ground as laid out, whatever is shown at load: every
    // terrain, and every solid static collider standing on it (a level shown later has its mesh).
    NavBuildInput input;
    scene.visit([&](GameObject& o) {
        if (auto* t = o.get_component<Terrain>(); t && t->data)
            input.terrains.push_back({t->data, t->transform().position()});
        for (auto* c : o.get_components<Collider>()) {
            if (c->is_trigger() || !c->navigation_static) continue;
            if (c->shape().kind == ShapeKind::Terrain || o.get_component_in_parent<Rigidbody>())
                continue;
            input.obstacles.push_back(obstacle_box(c->world_shape()));
        }
    });
    if (input.terrains.empty()) return;  // a scene without ground has no mesh (the menu, say)

    std::uint64_t key = fingerprint(input, settings);
    std::string error;
    if (last_mesh_ && key == last_input_)
        mesh_ = last_mesh_;
    else
        mesh_ = NavMeshData::build(input, settings, &error);
    last_mesh_ = mesh_;
    last_input_ = key;
    if (!mesh_) {
        log::error("No navigation mesh for scene '" + scene.name() + "': " + error);
        return;
    }
    mesh_scene_ = &scene;
    agents_ = std::make_unique<NavAgents>(*mesh_);
    for (auto* a : members_) place(*a);
}

void Navigation::scene_loaded(Scene& scene) {
    build(scene);
}

void Navigation::scene_unloading(Scene& scene) {
    if (&scene != mesh_scene_) return;
    for (auto* a : members_) a->id_ = kNoAgent;
    agents_.reset();
    mesh_.reset();
    mesh_scene_ = nullptr;
}

void Navigation::add(NavMeshAgent& a) {
    if (std::find(members_.begin(), members_.end(), &a) == members_.end()) members_.push_back(&a);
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
