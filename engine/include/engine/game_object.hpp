#pragma once
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/component.hpp"
#include "engine/detail/pool.hpp"
#include "engine/object.hpp"

namespace eng {

class Scene;
class GameObject;

using Vec3 = glm::vec3;
using Quat = glm::quat;

// Position, rotation and scale relative to the parent. World values are worked out from the parent
// chain on demand: hierarchies here are shallow, and caching would have to be invalidated on every
// write of an ancestor.
class Transform {
  public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}

    GameObject& game_object() const { return *owner_; }

    Vec3 local_position() const { return local_position_; }
    void set_local_position(Vec3 p);
    Quat local_rotation() const { return local_rotation_; }
    void set_local_rotation(Quat q);
    Vec3 local_scale() const { return local_scale_; }
    void set_local_scale(Vec3 s);

    Vec3 position() const;
    void set_position(Vec3 p);
    Quat rotation() const;
    void set_rotation(Quat q);
    Vec3 lossy_scale() const;
    Vec3 local_euler_angles() const;  // degrees
    void set_local_euler_angles(Vec3 degrees);
    Vec3 euler_angles() const;  // degrees
    void set_euler_angles(Vec3 degrees);

    Vec3 forward() const;  // +Z of the object in world space
    Vec3 right() const;    // +X
    Vec3 up() const;       // +Y
    void translate(Vec3 delta, bool world_space = false);
    void rotate(Vec3 euler_degrees, bool world_space = false);
    // Turns +Z towards the target, keeping world up.
    void look_at(Vec3 target, Vec3 up = {0, 1, 0});
    void rotate_around(Vec3 point, Vec3 axis, float degrees);
    Vec3 transform_point(Vec3 local) const;
    Vec3 inverse_transform_point(Vec3 world) const;
    Vec3 transform_direction(Vec3 local) const;

    Transform* parent() const;
    std::size_t child_count() const;
    Transform* child(std::size_t i) const;  // null past the end
    // Path below this transform ("Panel/Button"), inactive objects included.
    Transform* find(std::string_view path) const;

    // Bumped on every write, so systems that mirror transforms (physics) can see moves cheaply.
    std::uint64_t version() const { return version_; }

  private:
    void touch();
    GameObject* owner_;
    Vec3 local_position_{0};
    Quat local_rotation_{1, 0, 0, 0};
    Vec3 local_scale_{1};
    std::uint64_t version_ = 0;
};

class GameObject : public Object {
  public:
    GameObject(Scene& scene, std::string name);
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag) { tag_ = std::move(tag); }
    bool compare_tag(std::string_view tag) const { return tag_ == tag; }

    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    // Runs awake/on_enable (or on_disable) for the subtree before it returns.
    void set_active(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    void set_parent(GameObject* parent);
    Scene& scene() const { return *scene_; }
    // "Canvas/_main/PlayButton": names from the root down.
    std::string path() const;
    // The object's layer, for ray masks and the front end's drawing.
    int layer = 0;

    template <class T>
    T& add_component() {
        static_assert(std::is_base_of_v<Component, T>);
        std::unique_ptr<T> owned;
        if constexpr (detail::pooled<T>()) {
            detail::ComponentPool& pool = detail::pool_of<T>();
            void* slot = pool.allocate();
            try {
                owned.reset(::new (slot) T());
            } catch (...) {
                pool.release(slot);
                throw;
            }
        } else {
            owned = std::make_unique<T>();
        }
        T& ref = *owned;
        if constexpr (std::is_base_of_v<Behaviour, T>) ref.skip_ = Behaviour::hooks_of<T>();
        attach(std::move(owned));
        return ref;
    }
    template <class T>
    T* get_component() const {
        for (const auto& c : components_)
            if (auto p = dynamic_cast<T*>(c.get())) return p;
        return nullptr;
    }
    template <class T>
    std::vector<T*> get_components() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto p = dynamic_cast<T*>(c.get())) out.push_back(p);
        return out;
    }
    template <class T>
    T* get_component_in_children(bool include_inactive = false) const {
        if (!include_inactive && !active_in_hierarchy_) return nullptr;
        if (auto p = get_component<T>()) return p;
        for (auto* c : children_)
            if (auto p = c->get_component_in_children<T>(include_inactive)) return p;
        return nullptr;
    }
    template <class T>
    std::vector<T*> get_components_in_children(bool include_inactive = false) const {
        std::vector<T*> out;
        collect_in_children<T>(out, include_inactive);
        return out;
    }
    template <class T>
    T* get_component_in_parent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (auto p = o->get_component<T>()) return p;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Marked by destroy(): still working until the end of the frame, but no longer found.
    bool destroy_pending() const { return destroy_pending_; }
    // Being torn down (its destroy carried out, or its scene unloading): its hooks run their last.
    bool dying() const { return dying_; }

  private:
    friend class Engine;
    friend class Scene;
    friend class Transform;
    template <class T>
    void collect_in_children(std::vector<T*>& out, bool include_inactive) const {
        if (!include_inactive && !active_in_hierarchy_) return;
        for (const auto& c : components_)
            if (auto p = dynamic_cast<T*>(c.get())) out.push_back(p);
        for (auto* c : children_) c->collect_in_children<T>(out, include_inactive);
    }
    void attach(std::unique_ptr<Component> component);
    void detach_from_parent();

    Scene* scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool active_self_ = true;
    bool active_in_hierarchy_ = true;
    bool destroy_pending_ = false;
    bool dying_ = false;
    // Destroyed and torn down, still in its parent's child list until the end-of-frame sweep.
    bool unlinked_ = false;
    std::size_t scene_index_ = 0;  // in its scene's ownership list, so a release is O(1)
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::get_component() const {
    return owner_ ? owner_->get_component<T>() : nullptr;
}

}  // namespace eng
