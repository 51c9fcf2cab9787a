#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/game_object.hpp"

namespace eng {

class Engine;

// A scene owns its objects. Order matters: parent before child, children in the order they were
// added, roots in creation order. That order is the one hooks and updates follow.
class Scene {
  public:
    Scene(std::string name, int build_index);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int build_index() const { return build_index_; }

    GameObject& create(std::string name, GameObject* parent = nullptr);
    const std::vector<GameObject*>& roots() const { return roots_; }
    std::size_t object_count() const { return objects_.size(); }
    // By path from a root ("Canvas/_main/PlayButton"), inactive objects included.
    GameObject* find(std::string_view path) const;

    // Depth first in scene order. The visitor must not add or remove objects.
    template <class F>
    void visit(F&& f) const {
        for (auto* r : roots_) visit_from(r, f);
    }
    template <class F>
    static void visit_from(GameObject* o, F& f) {
        f(*o);
        for (auto* c : o->children()) visit_from(c, f);
    }

    // Hooks run only once a scene is live: while its builder lays it out, nothing is woken.
    bool live() const { return live_; }

  private:
    friend class Engine;
    friend class GameObject;
    void adopt(std::unique_ptr<GameObject> object);
    std::unique_ptr<GameObject> release(GameObject& object);
    void add_root(GameObject& o) { roots_.push_back(&o); }
    void remove_root(GameObject& o);

    std::string name_;
    int build_index_;
    bool live_ = false;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<GameObject*> roots_;
};

using SceneBuilder = std::function<void(Scene&)>;

}  // namespace eng
