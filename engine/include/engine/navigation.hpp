#pragma once
// Navigation as components: the scene's navigation mesh, built when the scene has loaded from its
// terrain and the solid static colliders standing on it, and agents that walk it. Agents move
// after the frame's updates, at the scaled frame delta, so they stand still while the game is
// paused, and write their object's position (and, with `update_rotation`, its heading).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/component.hpp"
#include "engine/engine.hpp"
#include "engine/nav_agents.hpp"
#include "engine/nav_mesh_data.hpp"

namespace eng {

class Navigation;
class Terrain;

struct NavMeshHit {
    bool hit = false;
    // The nearest point of the mesh; when nothing was found, the point that was asked about.
    Vec3 position{0};
    float distance = 0;
};

// The calls game code makes, on the current scene's mesh.
struct NavMesh {
    // The nearest point of the mesh within max_distance of `point` (straight-line distance).
    static NavMeshHit sample_position(Vec3 point, float max_distance);
};

class NavMeshAgent : public Behaviour {
  public:
    ~NavMeshAgent() override;
    float speed = 3.5f;         // units per second
    float angular_speed = 120;  // degrees per second, when turning the object
    float stopping_distance = 0;
    bool update_rotation = true;  // turn the object to face where it walks
    float radius = 0.5f;
    float height = 2.0f;

    // Heads for the mesh point nearest `target`. False, and nothing changes, when the agent is
    // not on a mesh (switched off, inactive, or placed off it) or no mesh lies near the target.
    bool set_destination(Vec3 target);
    Vec3 destination() const;
    void reset_path();
    bool has_path() const;
    bool path_pending() const;
    float remaining_distance() const;
    Vec3 velocity() const;
    bool is_on_nav_mesh() const;
    // Puts the agent (and its object) at the mesh point nearest `position`.
    bool warp(Vec3 position);
    // A stopped agent keeps its path but does not move.
    bool is_stopped() const { return stopped_; }
    void set_is_stopped(bool stopped) { stopped_ = stopped; }

    void on_enable() override;
    void on_disable() override;

  private:
    friend class Navigation;
    class Terrain;
    AgentId id_ = 0xffffffffu;
    bool stopped_ = false;
    // Where the agent last put its object; the object found elsewhere was moved by game code.
    Vec3 written_{0};
};

// The engine module: builds the mesh of the ground that is shown and moves the agents every
// frame.
//
// The mesh covers the terrains of the active scene that have been shown since it loaded, and the
// solid static colliders standing on them. Ground hidden at load (a story level waiting for the
// level manager) costs nothing until it is shown; the next time navigation is needed after that
// (an agent switched on, a search, the agents' move) the mesh is built again over all the ground
// shown so far. Ground hidden again stays in the mesh, so hiding and showing never rebuilds.
class Navigation : public EngineModule {
  public:
    static constexpr int kModuleOrder = 200;  // see Engine::add_module
    // Made on first use; made after a scene went live, it takes that scene's ground at once.
    static Navigation& of(Engine& e);
    static Navigation* of_current();  // null without a running engine

    // Used for the next mesh built; scenes and tests may change them before loading.
    NavBuildSettings settings;

    // The mesh over the ground shown so far (brought up to date first); null without any.
    const NavMeshData* mesh();
    NavAgents* agents() { return agents_.get(); }
    // Takes the ground laid out in `scene` and builds the mesh over what of it is shown (the
    // engine does it when a scene has loaded).
    void build(Scene& scene);

    void scene_loaded(Scene& scene) override;
    void scene_unloading(Scene& scene) override;
    void after_update(float dt) override;

    // Built meshes are kept for the whole process, keyed by everything a build reads, so a scene
    // loaded again (a restart, the next story level shown twice, a switch back from the other
    // mode, another engine in the same process) gets its mesh back instead of building it again.
    // The least recently used mesh makes way once the cache holds this many.
    static constexpr std::size_t kMeshCacheSize = 8;
    static std::size_t cached_mesh_count();
    static void clear_mesh_cache();

  private:
    friend class NavMeshAgent;
    // The agents `agent` walks with, once the mesh has taken any ground shown since it was built
    // (which may place the agent anew, so its id is read after this).
    static NavAgents* agents_for(const NavMeshAgent& agent);
    void add(NavMeshAgent& a);
    void remove(NavMeshAgent& a);
    void place(NavMeshAgent& a);
    // Rebuilds when ground hidden at the last build has been shown since.
    void refresh();
    void rebuild();
    void drop_mesh();

    std::shared_ptr<const NavMeshData> mesh_;
    std::unique_ptr<NavAgents> agents_;
    Scene* ground_scene_ = nullptr;        // whose ground is taken
    std::vector<Ref<Terrain>> in_mesh_;    // the ground the mesh is built over
    std::vector<Ref<Terrain>> not_shown_;  // laid out, hidden at the last build
    std::vector<NavMeshAgent*> members_;
};

}  // namespace eng
