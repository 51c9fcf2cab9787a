#include "engine/scene.hpp"

#include <algorithm>

#include "engine/engine.hpp"

namespace eng {

Scene::Scene(std::string name, int build_index)
    : name_(std::move(name)), build_index_(build_index) {}

Scene::~Scene() {
    // Children first would not matter for memory, but components may look at their object in
    // their destructors: drop components before objects.
    for (auto& o : objects_) o->components_.clear();
    objects_.clear();
}

GameObject& Scene::create(std::string name, GameObject* parent) {
    auto owned = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& o = *owned;
    o.scene_index_ = objects_.size();
    objects_.push_back(std::move(owned));
    if (parent && &parent->scene() == this) {
        o.parent_ = parent;
        parent->children_.push_back(&o);
        o.active_in_hierarchy_ = parent->active_in_hierarchy_;
        // A child made by a hook of a dying parent dies with it: never woken, never found.
        o.dying_ = parent->dying_;
        o.destroy_pending_ = parent->destroy_pending_;
    } else {
        roots_.push_back(&o);
    }
    return o;
}

GameObject* Scene::find(std::string_view path) const {
    if (path.empty()) return nullptr;
    auto slash = path.find('/');
    std::string_view root = path.substr(0, slash);
    for (auto* r : roots_) {
        if (r->name() != root) continue;
        if (slash == std::string_view::npos) return r;
        if (auto* t = r->transform().find(path.substr(slash + 1))) return &t->game_object();
    }
    return nullptr;
}

void Scene::remove_root(GameObject& o) {
    roots_.erase(std::remove(roots_.begin(), roots_.end(), &o), roots_.end());
}

void Scene::adopt(std::unique_ptr<GameObject> object) {
    object->scene_ = this;
    object->scene_index_ = objects_.size();
    objects_.push_back(std::move(object));
}

std::unique_ptr<GameObject> Scene::release(GameObject& object) {
    const std::size_t i = object.scene_index_;
    if (i >= objects_.size() || objects_[i].get() != &object) return nullptr;
    auto owned = std::move(objects_[i]);
    if (i + 1 != objects_.size()) {
        objects_[i] = std::move(objects_.back());
        objects_[i]->scene_index_ = i;
    }
    objects_.pop_back();
    return owned;
}

}  // namespace eng
