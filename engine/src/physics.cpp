/*
 * Joins components and transforms to a simulation that knows them by ids. Enabling a collider or
 * rigid body registers it, and its id then marks it as taking part. A fixed step copies changed
 * transforms into the simulation, steps it, writes body poses back and then calls the trigger
 * hooks. Pose signatures kept per entry tell moves made by game code from those the simulation
 * made itself. Ray casts search the same simulation, after a sync if none has run this frame.
 */
#include "engine/physics.hpp"

#include <algorithm>

#include "engine/scene.hpp"

namespace eng {
namespace {

Pose world_pose(const GameObject& o) {
    const Transform& t = o.transform();
    return {t.position(), t.rotation(), t.lossy_scale()};
}

// Colliders are named in the simulation by their own handle, so an event about a collider that
// has died since resolves to nothing.
std::uint64_t user_of(const Object& o) {
    // The slot fills the high 32 bits and the generation the low 32, so slot 3 at generation 2
    // gives 0x0000000300000002.
    return (static_cast<std::uint64_t>(o.slot()) << 32) | o.generation();
}

Collider* collider_of(std::uint64_t user) {
    Object* o = detail::resolve_slot(static_cast<std::uint32_t>(user >> 32),
                                     static_cast<std::uint32_t>(user));
    return dynamic_cast<Collider*>(o);
}

}  // namespace

// Folds the transform versions from the object up to its root into one number, so a move of a
// parent shows up in its children too. The + 1 makes an ancestor count even at version 0: an
// object and parent both at 0 give 1, then 1000004. Callers compare the result for equality; its
// size means nothing.
std::uint64_t pose_version(const GameObject& o) {
    std::uint64_t s = 0;
    for (const GameObject* p = &o; p; p = p->parent())
        s = s * 1000003u + p->transform().version() + 1u;
    return s;
}

// ---------------------------------------------------------------- Terrain

float Terrain::sample_height(Vec3 world) const {
    // Terrain is shifted by its object's position but not turned or scaled, here and in the two
    // lookups below. Without data the ground is flat at the object's own height.
    if (!data) return transform().position().y;
    Vec3 o = transform().position();
    return data->height_at(world.x - o.x, world.z - o.z) + o.y;
}

Vec3 Terrain::normal_at(Vec3 world) const {
    if (!data) return {0, 1, 0};
    Vec3 o = transform().position();
    return data->normal_at(world.x - o.x, world.z - o.z);
}

bool Terrain::covers(Vec3 world) const {
    if (!data) return false;
    Vec3 o = transform().position();
    return data->contains(world.x - o.x, world.z - o.z);
}

// ---------------------------------------------------------------- colliders

Collider::~Collider() {
    if (id_ != kNoId)
        if (auto* w = PhysicsWorld::of_current()) w->remove(*this);
}

void Collider::on_enable() {
    PhysicsWorld::of(Engine::current()).add(*this);
}

void Collider::on_disable() {
    if (auto* w = PhysicsWorld::of_current()) w->remove(*this);
}

// The flag is stored even while the collider has no id, because add passes it on at registration.
void Collider::set_trigger(bool trigger) {
    trigger_ = trigger;
    if (id_ != kNoId)
        if (auto* w = PhysicsWorld::of_current()) w->scene().set_trigger(id_, trigger);
}

// Without an id there is nothing to update: add asks for the shape afresh when the collider is
// registered.
void Collider::shape_changed() {
    if (id_ != kNoId)
        if (auto* w = PhysicsWorld::of_current()) w->reshape(*this);
}

// The nearest Rigidbody going up the parents decides. If that one is not simulated the answer is
// null, even when a body further up is.
Rigidbody* Collider::attached_rigidbody() const {
    for (const GameObject* o = &game_object(); o; o = o->parent())
        if (auto* rb = o->get_component<Rigidbody>()) return rb->simulated() ? rb : nullptr;
    return nullptr;
}

WorldShape Collider::world_shape() const {
    return place(shape(), world_pose(game_object()));
}

// A registered collider answers with the simulation's box, which follows the transform at the next
// sync; an unregistered one works it out from the transform now.
Aabb Collider::bounds() const {
    if (id_ != kNoId)
        if (auto* w = PhysicsWorld::of_current()) return w->scene().world_shape(id_).aabb;
    return place(shape(), world_pose(game_object())).aabb;
}

void SphereCollider::set_center(Vec3 c) {
    center_ = c;
    shape_changed();
}
void SphereCollider::set_radius(float r) {
    radius_ = std::max(0.0f, r);
    shape_changed();
}
void BoxCollider::set_center(Vec3 c) {
    center_ = c;
    shape_changed();
}
void BoxCollider::set_size(Vec3 s) {
    size_ = glm::abs(s);
    shape_changed();
}
void CapsuleCollider::set_center(Vec3 c) {
    center_ = c;
    shape_changed();
}
void CapsuleCollider::set_radius(float r) {
    radius_ = std::max(0.0f, r);
    shape_changed();
}
void CapsuleCollider::set_height(float h) {
    height_ = std::max(0.0f, h);
    shape_changed();
}
void CapsuleCollider::set_direction(int axis) {
    // Axes run from 0 to 2, so 5 becomes 2 and -1 becomes 0.
    direction_ = std::clamp(axis, 0, 2);
    shape_changed();
}

// Data set on the collider itself wins over that of a Terrain on the same object.
ShapeDesc TerrainCollider::shape() const {
    if (data) return ShapeDesc::height_field(data);
    auto* t = get_component<Terrain>();
    return ShapeDesc::height_field(t ? t->data : nullptr);
}

// ---------------------------------------------------------------- rigid bodies

Rigidbody::~Rigidbody() {
    if (id_ != kNoId)
        if (auto* w = PhysicsWorld::of_current()) w->remove(*this);
}

// The state lives in the simulation while the body has an id and in local_ otherwise. A reference
// should not be kept across enabling or disabling, since the place it points to stops being the
// current one.
BodyState& Rigidbody::state() {
    if (id_ != kNoId)
        if (auto* w = PhysicsWorld::of_current()) return w->scene().body(id_);
    return local_;
}

const BodyState& Rigidbody::state() const {
    if (id_ != kNoId)
        if (auto* w = PhysicsWorld::of_current()) return w->scene().body(id_);
    return local_;
}

void Rigidbody::add_force(Vec3 force, ForceMode mode) {
    if (id_ != kNoId)
        if (auto* w = PhysicsWorld::of_current()) {
            w->scene().add_force(id_, force, mode);
            return;
        }
    apply_force(local_, force, mode);  // not simulated yet: kept for the first step
}

void Rigidbody::on_enable() {
    PhysicsWorld::of(Engine::current()).add(*this);
}

void Rigidbody::on_disable() {
    if (auto* w = PhysicsWorld::of_current()) w->remove(*this);
}

// ---------------------------------------------------------------- ray casts

GameObject* RaycastHit::game_object() const {
    Collider* c = collider.get();
    return c ? &c->game_object() : nullptr;
}

Transform* RaycastHit::transform() const {
    Collider* c = collider.get();
    return c ? &c->transform() : nullptr;
}

bool Physics::raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float max_distance,
                      std::uint32_t layer_mask, const GameObject* ignore) {
    auto* e = Engine::current_or_null();
    if (!e) return false;
    return PhysicsWorld::of(*e).raycast(origin, direction, hit, max_distance, layer_mask, ignore);
}

Vec3 Physics::gravity() {
    auto* w = PhysicsWorld::of_current();
    return w ? w->scene().settings().gravity : Vec3(0, -9.81f, 0);
}

// Makes the physics world if the engine has none yet, so a value set early is kept.
void Physics::set_gravity(Vec3 g) {
    if (auto* e = Engine::current_or_null()) PhysicsWorld::of(*e).scene().settings().gravity = g;
}

// ---------------------------------------------------------------- the world

PhysicsWorld& PhysicsWorld::of(Engine& e) {
    if (auto* m = e.module<PhysicsWorld>()) return *m;
    return e.add_module(std::make_unique<PhysicsWorld>());
}

PhysicsWorld* PhysicsWorld::of_current() {
    auto* e = Engine::current_or_null();
    return e ? e->module<PhysicsWorld>() : nullptr;
}

// The top two bits keep the two kinds of group apart: body 5 and the object in slot 5 share their
// low bits but get different groups.
std::uint64_t PhysicsWorld::group_of(const Collider& c, BodyId body) const {
    // Colliders of one body never pair with each other, nor do colliders of one static object.
    if (body != kNoId) return (1ull << 63) | body;
    return (1ull << 62) | c.game_object().slot();
}

// The collider starts out as a static one, with no body. The dirty flag has the next sync look for
// its body and change its group.
void PhysicsWorld::add(Collider& c) {
    if (c.id_ != kNoId) return;
    const GameObject& o = c.game_object();
    c.id_ =
        scene_.add_collider(c.shape(), world_pose(o), c.trigger_, user_of(c), group_of(c, kNoId));
    if (colliders_.size() <= c.id_) colliders_.resize(c.id_ + 1);
    colliders_[c.id_] = {&c, pose_version(o), o.layer, kNoId};
    scene_.set_layer(c.id_, o.layer);
    links_dirty_ = true;
}

void PhysicsWorld::remove(Collider& c) {
    if (c.id_ == kNoId) return;
    scene_.remove_collider(c.id_);
    // The entry is cleared before the id, which is its index.
    colliders_[c.id_] = Entry{};
    c.id_ = kNoId;
}

void PhysicsWorld::reshape(Collider& c) {
    scene_.set_shape(c.id_, c.shape());
}

// Mass, velocities and any forces gathered in local_ carry over, but the pose comes from the
// transform.
void PhysicsWorld::add(Rigidbody& b) {
    if (b.id_ != kNoId) return;
    BodyState s = b.local_;
    const Transform& t = b.transform();
    s.position = t.position();
    s.rotation = t.rotation();
    b.id_ = scene_.add_body(s);
    if (bodies_.size() <= b.id_) bodies_.resize(b.id_ + 1);
    bodies_[b.id_] = {&b, pose_version(b.game_object())};
    links_dirty_ = true;
}

void PhysicsWorld::remove(Rigidbody& b) {
    if (b.id_ == kNoId) return;
    // The settings stay with the component for when it takes part again.
    b.local_ = scene_.body(b.id_);
    // Forces still waiting are dropped, or they would act when the body is enabled again.
    b.local_.force = b.local_.torque = b.local_.velocity_change = Vec3(0);
    scene_.remove_body(b.id_);
    bodies_[b.id_] = BodyEntry{};
    for (auto& e : colliders_)
        if (e.body == b.id_) e.body = kNoId;  // the simulation let go of them already
    b.id_ = kNoId;
    links_dirty_ = true;
}

void PhysicsWorld::link() {
    for (ColliderId id = 0; id < colliders_.size(); ++id) {
        Entry& e = colliders_[id];
        if (!e.collider) continue;
        // Looked up afresh for each registered collider, since a body added or removed nearby may
        // change the answer. Where it does not, the simulation is left alone.
        Rigidbody* rb = e.collider->attached_rigidbody();
        BodyId body = rb ? rb->id_ : kNoId;
        if (body == e.body) continue;
        e.body = body;
        scene_.attach(id, body);
        scene_.set_group(id, group_of(*e.collider, body));
    }
    links_dirty_ = false;
}

void PhysicsWorld::sync() {
    // Bodies first: a collider's place on its body is worked out from both poses.
    for (auto& b : bodies_) {
        if (!b.body) continue;
        std::uint64_t sig = pose_version(b.body->game_object());
        // An equal signature means nobody moved the object since the last look, so the simulated
        // pose stands.
        if (sig == b.pose_sig) continue;
        BodyState& s = scene_.body(b.body->id_);
        const Transform& t = b.body->transform();
        s.position = t.position();
        s.rotation = t.rotation();
        b.pose_sig = sig;
    }
    // Links are made after the bodies have their new poses and before the colliders are placed.
    if (links_dirty_) link();
    for (ColliderId id = 0; id < colliders_.size(); ++id) {
        Entry& e = colliders_[id];
        if (!e.collider) continue;
        const GameObject& o = e.collider->game_object();
        std::uint64_t sig = pose_version(o);
        if (sig != e.pose_sig) {
            scene_.set_pose(id, world_pose(o));
            e.pose_sig = sig;
        }
        if (o.layer != e.layer) {
            scene_.set_layer(id, o.layer);
            e.layer = o.layer;
        }
    }
    // Lets ray casts later in this frame skip the sync.
    if (auto* eng = Engine::current_or_null()) synced_frame_ = eng->frame_count();
}

void PhysicsWorld::write_back() {
    bool moved = false;
    for (auto& b : bodies_) {
        if (!b.body) continue;
        const BodyState& s = scene_.body(b.body->id_);
        // Kinematic bodies are led by their transforms, so nothing is written back to them.
        if (s.kinematic) continue;
        Transform& t = b.body->transform();
        if (t.position() != s.position) {
            t.set_position(s.position);
            moved = true;
        }
        if (t.rotation() != s.rotation) {
            t.set_rotation(s.rotation);
            moved = true;
        }
        // Stamped after the write, so the next sync does not take the simulation's own move for
        // one by game code.
        b.pose_sig = pose_version(b.body->game_object());
    }
    if (!moved) return;
    // The simulation already placed the colliders that ride on bodies; what the transforms now say
    // is the same, so it need not be read back at the next sync.
    for (auto& e : colliders_)
        if (e.collider && e.body != kNoId) e.pose_sig = pose_version(e.collider->game_object());
}

void PhysicsWorld::dispatch() {
    const auto events = scene_.events();  // a hook may add or remove colliders
    // Held as handles because one hook may destroy a receiver or collider that is still to be
    // visited.
    std::vector<Ref<Behaviour>> receivers;
    auto gather = [&](Collider& c) {
        receivers.clear();
        GameObject& o = c.game_object();
        for (auto* b : o.get_components<Behaviour>()) receivers.emplace_back(b);
        // Behaviours on the body's object hear about its child colliders as well. The object test
        // stops them being called twice when both sit on one object.
        if (Rigidbody* rb = c.attached_rigidbody(); rb && &rb->game_object() != &o)
            for (auto* b : rb->game_object().get_components<Behaviour>()) receivers.emplace_back(b);
    };
    for (const TriggerEvent& ev : events) {
        bool enter = ev.kind == TriggerEvent::Kind::Enter;
        Ref<Collider> a(collider_of(ev.user_a)), b(collider_of(ev.user_b));
        for (int side = 0; side < 2; ++side) {
            Collider* self = side == 0 ? a.get() : b.get();
            // Both colliders must still exist. Side 0 tells a about b, side 1 tells b about a.
            if (!self || !(side == 0 ? b : a)) continue;
            gather(*self);
            for (auto& r : receivers) {
                // Looked up again for each call, since the hook before it may have ended or
                // disabled any of these.
                Behaviour* h = r.get();
                Collider* other = (side == 0 ? b : a).get();
                if (!h || !other || !h->is_active_and_enabled()) continue;
                if (enter)
                    h->on_trigger_enter(*other);
                else
                    h->on_trigger_exit(*other);
            }
        }
    }
}

// The order matters: game moves go in before the step, and hooks run last so that they see the new
// transforms.
void PhysicsWorld::fixed_step(float dt) {
    sync();
    scene_.step(dt);
    write_back();
    dispatch();
}

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float max_distance,
                           std::uint32_t layer_mask, const GameObject* ignore) {
    auto* e = Engine::current_or_null();
    // The first cast in a frame syncs. Objects moved after that are found at their old place until
    // the next sync.
    if (e && synced_frame_ != e->frame_count()) sync();
    std::uint64_t group = 0;
    if (ignore) {
        // Builds the same number as group_of, so ignoring an object on a simulated body skips that
        // body's colliders. Without such a body, colliders on its children are not covered, as
        // their groups use their own slots.
        group = (1ull << 62) | ignore->slot();
        for (const GameObject* o = ignore; o; o = o->parent())
            if (auto* rb = o->get_component<Rigidbody>()) {
                if (rb->id_ != kNoId) group = (1ull << 63) | rb->id_;
                break;
            }
    }
    RaycastResult r;
    if (!scene_.raycast(origin, direction, max_distance, r, group, layer_mask)) return false;
    Collider* c = collider_of(r.user);
    // From here back, a false result leaves hit untouched.
    if (!c) return false;
    hit.collider = Ref<Collider>(c);
    hit.point = r.hit.point;
    hit.normal = r.hit.normal;
    hit.distance = r.hit.distance;
    return true;
}

}  // namespace eng
