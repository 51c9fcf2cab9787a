/*
 * Implements the transform chain and the object tree with its activation state. A transform stores
 * only local values, and world values are worked out on each call by walking up through the
 * owner's parents. World setters convert to local values and end in the local setters, which raise
 * the version. Objects keep parent links, child lists and the scene's root list in step.
 * Activation changes go to the engine once the scene is live; before that, the cached flags are
 * changed here directly.
 */
#include "engine/game_object.hpp"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/math.hpp"
#include "engine/scene.hpp"

namespace eng {

// ---------------------------------------------------------------- Transform

void Transform::touch() {
    // Counts changes to this transform's own local values. Moving a parent shifts the children's
    // world pose without raising their versions.
    ++version_;
}

void Transform::set_local_position(Vec3 p) {
    local_position_ = p;
    touch();
}
void Transform::set_local_rotation(Quat q) {
    // Normalized on each store, so rounding from repeated products does not build up into a
    // scaling quaternion.
    local_rotation_ = glm::normalize(q);
    touch();
}
void Transform::set_local_scale(Vec3 s) {
    local_scale_ = s;
    touch();
}

Transform* Transform::parent() const {
    return owner_->parent() ? &owner_->parent()->transform() : nullptr;
}

// The parent's transform_point climbs further up by itself. With an unrotated root parent at (10,
// 0, 0) and scale 2, local (1, 0, 0) gives (12, 0, 0).
Vec3 Transform::position() const {
    const Transform* p = parent();
    if (!p) return local_position_;
    return p->transform_point(local_position_);
}

void Transform::set_position(Vec3 world) {
    const Transform* p = parent();
    set_local_position(p ? p->inverse_transform_point(world) : world);
}

Quat Transform::rotation() const {
    const Transform* p = parent();
    return p ? p->rotation() * local_rotation_ : local_rotation_;
}

// Solves parent * local = q for the local part, hence the inverse on the left.
void Transform::set_rotation(Quat q) {
    const Transform* p = parent();
    set_local_rotation(p ? glm::inverse(p->rotation()) * q : q);
}

// Multiplies scales axis by axis and ignores rotations, so the skew that a turned child gets under
// an unevenly scaled parent is not represented.
Vec3 Transform::lossy_scale() const {
    const Transform* p = parent();
    return p ? p->lossy_scale() * local_scale_ : local_scale_;
}

Vec3 Transform::local_euler_angles() const {
    return euler_degrees(local_rotation_);
}
void Transform::set_local_euler_angles(Vec3 d) {
    set_local_rotation(from_euler_degrees(d));
}
Vec3 Transform::euler_angles() const {
    return euler_degrees(rotation());
}
void Transform::set_euler_angles(Vec3 d) {
    set_rotation(from_euler_degrees(d));
}

Vec3 Transform::forward() const {
    return rotation() * Vec3(0, 0, 1);
}
Vec3 Transform::right() const {
    return rotation() * Vec3(1, 0, 0);
}
Vec3 Transform::up() const {
    return rotation() * Vec3(0, 1, 0);
}

// A local delta is turned by the world rotation but not scaled: (0, 0, 1) moves one world unit
// forward whatever the scale.
void Transform::translate(Vec3 delta, bool world_space) {
    set_position(position() + (world_space ? delta : rotation() * delta));
}

void Transform::rotate(Vec3 euler_degrees, bool world_space) {
    Quat q = from_euler_degrees(euler_degrees);
    // The side of the product matters: a turn on the left is about the world axes, one on the
    // right about the object's own axes.
    if (world_space)
        set_rotation(q * rotation());
    else
        set_local_rotation(local_rotation_ * q);
}

void Transform::look_at(Vec3 target, Vec3 up) {
    Vec3 dir = target - position();
    // Too close to give a direction, and normalizing it could yield NaN; the rotation stays as it
    // was.
    if (glm::length(dir) < 1e-6f) return;
    dir = glm::normalize(dir);
    Vec3 u = glm::normalize(up);
    // An up vector nearly parallel to the view direction leaves the sideways axis undefined.
    // Looking along (0, 1, 0) switches to Z as up; when the direction itself is mostly Z, X is
    // used.
    if (std::abs(glm::dot(dir, u)) > 0.9999f)
        u = std::abs(dir.z) < 0.9f ? Vec3(0, 0, 1) : Vec3(1, 0, 0);
    // quatLookAtLH keeps +Z forward, which is this engine's convention.
    set_rotation(glm::quatLookAtLH(dir, u));
}

// Moves the object along the circle and turns it by the same angle. Around the origin and +Y, 90
// degrees take (1, 0, 0) to (0, 0, -1). An axis of almost no length changes nothing.
void Transform::rotate_around(Vec3 point, Vec3 axis, float degrees) {
    if (glm::length(axis) < 1e-6f) return;
    Quat q = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    Vec3 p = position();
    set_position(point + q * (p - point));
    set_rotation(q * rotation());
}

Vec3 Transform::transform_point(Vec3 local) const {
    return position() + rotation() * (lossy_scale() * local);
}

// Undoes transform_point in reverse order: translation, rotation, then scale. An axis with zero
// scale cannot be undone and yields 0 instead of a division by zero.
Vec3 Transform::inverse_transform_point(Vec3 world) const {
    Vec3 s = lossy_scale();
    Vec3 v = glm::inverse(rotation()) * (world - position());
    for (int i = 0; i < 3; ++i) v[i] = s[i] != 0 ? v[i] / s[i] : 0;
    return v;
}

// Leaves out position and scale, so the length of the vector is kept.
Vec3 Transform::transform_direction(Vec3 local) const {
    return rotation() * local;
}

std::size_t Transform::child_count() const {
    return owner_->children().size();
}

Transform* Transform::child(std::size_t i) const {
    return i < owner_->children().size() ? &owner_->children()[i]->transform() : nullptr;
}

// Follows names separated by slashes down the tree, as in "arm/hand". At each level the first
// child of that name is taken, and a later namesake is not tried if the rest of the path fails. An
// empty path gives this transform.
Transform* Transform::find(std::string_view path) const {
    const GameObject* cur = owner_;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (auto* c : cur->children())
            if (c->name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return &const_cast<GameObject*>(cur)->transform();
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(Scene& scene, std::string name)
    : scene_(&scene), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

std::string GameObject::path() const {
    if (!parent_) return name_;
    return parent_->path() + "/" + name_;
}

void GameObject::set_active(bool active) {
    if (active_self_ == active) return;
    active_self_ = active;
    bool parent_active = !parent_ || parent_->active_in_hierarchy_;
    if (!parent_active) return;  // nothing changes below an inactive parent
    auto* engine = Engine::current_or_null();
    if (engine && scene_->live()) {
        if (active)
            engine->object_activated(*this);
        else
            engine->object_deactivated(*this);
        return;
    }
    // Still being built: only the cached flags change; hooks run when the scene goes live.
    auto mark = [](auto& self, GameObject& o, bool parent_up) -> void {
        // An object is active in the hierarchy only when it and all its ancestors are, so the
        // result is handed down to the children.
        o.active_in_hierarchy_ = parent_up && o.active_self_;
        for (auto* c : o.children_) self(self, *c, o.active_in_hierarchy_);
    };
    // True is right for the parent, since an inactive one has already caused a return above.
    mark(mark, *this, true);
}

// Leaves the object in neither a child list nor the root list; the caller has to put it into one
// of them.
void GameObject::detach_from_parent() {
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        parent_ = nullptr;
    } else {
        scene_->remove_root(*this);
    }
}

// A null parent makes the object a root of its present scene. Refusals come before the first
// change, so a refused call leaves the tree as it was.
void GameObject::set_parent(GameObject* parent) {
    if (parent == parent_ || parent == this) return;
    for (GameObject* p = parent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    if (dying_ || (parent && parent->dying_)) {
        log::error("'" + name_ + "' couldn't be parented: it or its new parent is being destroyed");
        return;
    }
    Scene* to = parent ? &parent->scene() : scene_;
    // The scenes can differ only when there is a parent, so its name may be read for the message.
    if (to != scene_ && (!to->live() || !scene_->live())) {
        log::error("'" + name_ + "' couldn't be parented under '" + parent->name() +
                   "': one of their scenes is not loaded");
        return;
    }
    // Pose and activity depend on the old chain of parents, so they are read before the links
    // change.
    Vec3 world_pos = transform_.position();
    Quat world_rot = transform_.rotation();
    bool was_active = active_in_hierarchy_;
    detach_from_parent();
    // Under an object of another scene (the persistent set, say) the subtree moves to that scene
    // with its ownership, so it lives and dies with its new parent rather than dangling from it
    // after its old scene unloads.
    if (to != scene_) {
        // Kept in a local so that the whole walk releases from the old scene, whatever adopting
        // does to scene_.
        Scene* from = scene_;
        auto move = [&](auto& self, GameObject& o) -> void {
            if (auto owned = from->release(o)) to->adopt(std::move(owned));
            for (auto* c : o.children_) self(self, *c);
        };
        move(move, *this);
    }
    parent_ = parent;
    if (parent)
        parent->children_.push_back(this);
    else
        scene_->add_root(*this);
    // Keep the world pose, as a mature engine does by default when reparenting.
    transform_.set_position(world_pos);
    transform_.set_rotation(world_rot);
    bool now_active = active_self_ && (!parent || parent->active_in_hierarchy_);
    if (auto* engine = Engine::current_or_null()) {
        engine->hierarchy_changed();
        if (scene_->live() && was_active != now_active) {
            if (now_active)
                engine->object_activated(*this);
            else
                engine->object_deactivated(*this);
        }
    }
    if (!scene_->live()) active_in_hierarchy_ = now_active;
}

void GameObject::attach(std::unique_ptr<Component> component) {
    component->owner_ = this;
    // Taken before the move, after which `component` is null. The engine is told last, when owner
    // and list are already in place.
    Component& c = *component;
    components_.push_back(std::move(component));
    if (auto* engine = Engine::current_or_null()) engine->component_added(c);
}

}  // namespace eng
