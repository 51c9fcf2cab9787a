#pragma once
// Agents walking on a navigation mesh. Each agent follows the string-pulled corridor of its path
// at its own speed and comes to rest exactly on its destination, or `stopping_distance` short of
// it. Path searches run in slices with an iteration budget per update, first come first served,
// so many agents retargeted at once spread their cost over a few frames instead of stalling one.
//
// Agents do not steer around each other (no crowd avoidance): the animals of a scene rarely meet,
// and exact, repeatable arrival matters more here.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/nav_mesh_data.hpp"

namespace eng {

struct NavAgentParams {
    float radius = 0.5f;
    float height = 2.0f;
    float speed = 3.5f;  // units per second
    float stopping_distance = 0.0f;
};

using AgentId = std::uint32_t;

class NavAgents {
  public:
    explicit NavAgents(const NavMeshData& mesh, int search_iterations_per_update = 1024);
    ~NavAgents();
    NavAgents(const NavAgents&) = delete;
    NavAgents& operator=(const NavAgents&) = delete;

    // Places an agent at the mesh point nearest `position` (it stays off the mesh, and cannot
    // move, when there is none near).
    AgentId add(const glm::vec3& position, const NavAgentParams& params = {});
    void remove(AgentId id);
    bool valid(AgentId id) const;

    NavAgentParams& params(AgentId id);
    // Heads for the mesh point nearest `destination`. False (and the current path kept) when the
    // agent is off the mesh or no mesh lies near the destination.
    bool set_destination(AgentId id, const glm::vec3& destination);
    // Drops the path: the agent stops where it is.
    void reset_path(AgentId id);
    // Puts the agent at the mesh point nearest `position` at once; a destination it had is kept
    // and searched again from there.
    bool warp(AgentId id, const glm::vec3& position);

    glm::vec3 position(AgentId id) const;
    glm::vec3 velocity(AgentId id) const;
    glm::vec3 destination(AgentId id) const;  // the mesh point headed for
    bool on_mesh(AgentId id) const;
    bool has_path(AgentId id) const;      // heading somewhere, or resting at a destination
    bool path_pending(AgentId id) const;  // its search has not finished yet
    bool moving(AgentId id) const;
    // Along the path to the destination; +infinity while unknown (pending, or beyond the corners
    // in view), 0 without a path.
    float remaining_distance(AgentId id) const;

    // Runs searches within the budget, then moves every agent by dt.
    void update(float dt);

    std::size_t size() const { return live_; }
    std::size_t queued_searches() const { return queue_.size() + (searching_ != kNone ? 1 : 0); }

  private:
    struct Agent;
    static constexpr AgentId kNone = 0xffffffffu;
    void run_searches();
    void finish_search(Agent& a);
    void move(Agent& a, float dt);
    void queue(AgentId id);

    const NavMeshData& mesh_;
    dtNavMeshQuery* query_ = nullptr;       // sliced path searches
    dtNavMeshQuery* move_query_ = nullptr;  // corridor moves and lookups
    int budget_;
    std::vector<std::unique_ptr<Agent>> agents_;
    std::vector<AgentId> free_;
    std::deque<AgentId> queue_;
    AgentId searching_ = kNone;
    std::uint32_t searching_serial_ = 0;
    std::uint32_t serial_counter_ = 0;
    std::size_t live_ = 0;
};

}  // namespace eng
