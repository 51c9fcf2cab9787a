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
    AgentId id_ = 0xffffffffu;
    bool stopped_ = false;
    // Where the agent last put its object; the object found elsewhere was moved by game code.
    Vec3 written_{0};
};

// The engine module: builds the mesh at scene load and moves the agents every frame.
class Navigation : public EngineModule {
  public:
    // Made on first use; made after a scene went live, it builds that scene's mesh at once.
    static Navigation& of(Engine& e);
    static Navigation* of_current();  // null without a running engine

    // Used for the next mesh built; scenes and tests may change them before loading.
    NavBuildSettings settings;

    const NavMeshData* mesh() const { return mesh_.get(); }
    NavAgents* agents() { return agents_.get(); }
    // Builds the mesh of `scene` now (the engine does it when a scene has loaded).
    void build(Scene& scene);

    void scene_loaded(Scene& scene) override;
    void scene_unloading(Scene& scene) override;
    void after_update(float dt) override;

  private:
    friend class NavMeshAgent;
    void add(NavMeshAgent& a);
    void remove(NavMeshAgent& a);
    void place(NavMeshAgent& a);

    std::shared_ptr<NavMeshData> mesh_;
    std::unique_ptr<NavAgents> agents_;
    // The last mesh built and what it was built from: a scene loaded again (a restart) gets it
    // back instead of waiting for the same build.
    std::shared_ptr<NavMeshData> last_mesh_;
    std::uint64_t last_input_ = 0;
    const Scene* mesh_scene_ = nullptr;
    std::vector<NavMeshAgent*> members_;
};

}  // namespace eng
