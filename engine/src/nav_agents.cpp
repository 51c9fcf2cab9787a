/*
 * Walks agents over a Detour navigation mesh. An update first spends a shared budget of search
 * iterations on queued path requests, one sliced search at a time, then moves the live agents
 * along their corridors. New destinations, warps and partial paths put an agent in the queue, and
 * its serial number is raised so that a search begun for an earlier request can be recognised and
 * dropped. A sliced search keeps its progress in query_ between updates, so lookups made meanwhile
 * go through move_query_.
 */
#include "engine/nav_agents.hpp"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace eng {
namespace {

// Used for both the corridor's capacity and the buffer in finish_search, so a found path fits the
// corridor.
constexpr int kMaxPath = 256;
constexpr int kMaxCorners = 4;
// Lets an agent that rounding left a hair short of its stopping point count as arrived.
constexpr float kArriveEpsilon = 1e-4f;

glm::vec3 vec(const float* p) {
    return {p[0], p[1], p[2]};
}

}  // namespace

struct NavAgents::Agent {
    enum class State { Idle, Moving, Arrived };

    bool live = false;
    AgentId id = 0;
    NavAgentParams params;
    dtPathCorridor corridor;
    bool on_mesh = false;
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    State state = State::Idle;
    // A path is wanted or being searched. This can hold while the state is Moving, as the agent
    // follows its old path until the new one is ready.
    bool pending = false;
    // Lets queue() skip an id that is already waiting. It is separate from pending because
    // reset_path clears pending but leaves the id in the queue.
    bool queued = false;
    std::uint32_t serial = 0;
    dtPolyRef target_ref = 0;
    glm::vec3 target{0.0f};  // on the mesh, Detour's height
    bool partial = false;
    // The polygon where the last partial path ended. Reaching it again starts no new search, which
    // would otherwise repeat without end for an unreachable target.
    dtPolyRef last_partial_end = 0;
    float remaining = 0.0f;
};

// The budget is at least 1, since with 0 no search would ever advance. Full path searches get the
// larger node pool; local moves and lookups need less.
NavAgents::NavAgents(const NavMeshData& mesh, int search_iterations_per_update)
    : mesh_(mesh), budget_(std::max(1, search_iterations_per_update)) {
    query_ = dtAllocNavMeshQuery();
    move_query_ = dtAllocNavMeshQuery();
    query_->init(mesh_.detour_mesh(), 4096);
    move_query_->init(mesh_.detour_mesh(), 512);
}

NavAgents::~NavAgents() {
    dtFreeNavMeshQuery(query_);
    dtFreeNavMeshQuery(move_query_);
}

namespace {

// Half sizes of the box searched for a polygon near a point. A radius of 0.3 still gives 1
// sideways, while 0.8 gives 1.6.
void extents_for(const NavAgentParams& p, float out[3]) {
    out[0] = out[2] = std::max(1.0f, 2.0f * p.radius);
    out[1] = std::max(2.0f, p.height);
}

}  // namespace

// A freed slot is reused along with its corridor, so an id can later name another agent. State and
// pending are cleared before warp, which would otherwise queue a search for the slot's former
// target. If no polygon is near, the agent still exists, off the mesh, at the position given.
AgentId NavAgents::add(const glm::vec3& position, const NavAgentParams& params) {
    AgentId id;
    if (!free_.empty()) {
        id = free_.back();
        free_.pop_back();
    } else {
        id = static_cast<AgentId>(agents_.size());
        agents_.push_back(std::make_unique<Agent>());
        agents_.back()->corridor.init(kMaxPath);
    }
    Agent& a = *agents_[id];
    a.live = true;
    a.id = id;
    a.params = params;
    a.state = Agent::State::Idle;
    a.pending = a.queued = a.partial = false;
    a.velocity = glm::vec3(0.0f);
    a.remaining = 0.0f;
    a.serial = ++serial_counter_;
    a.on_mesh = false;
    a.position = position;
    ++live_;
    warp(id, position);
    return id;
}

// An entry left in the queue and a search in progress are not touched here; run_searches drops
// them when it finds the agent is no longer live.
void NavAgents::remove(AgentId id) {
    if (!valid(id)) return;
    agents_[id]->live = false;
    agents_[id]->pending = false;
    free_.push_back(id);
    --live_;
}

bool NavAgents::valid(AgentId id) const {
    return id < agents_.size() && agents_[id]->live;
}

// Here and in the getters below the id is not checked, so the caller must pass a valid one. The
// reference survives later adds because agents are allocated one by one.
NavAgentParams& NavAgents::params(AgentId id) {
    return agents_[id]->params;
}

void NavAgents::queue(AgentId id) {
    Agent& a = *agents_[id];
    if (a.queued) return;
    a.queued = true;
    queue_.push_back(id);
}

// An agent off the mesh first tries to get back on where it stands. When no polygon is near the
// destination, the call fails before the old target is changed.
bool NavAgents::set_destination(AgentId id, const glm::vec3& destination) {
    if (!valid(id)) return false;
    Agent& a = *agents_[id];
    if (!a.on_mesh && !warp(id, a.position)) return false;
    float ext[3];
    extents_for(a.params, ext);
    dtPolyRef ref = 0;
    float pt[3];
    if (dtStatusFailed(
            move_query_->findNearestPoly(&destination.x, ext, &mesh_.filter(), &ref, pt)) ||
        !ref)
        return false;
    a.target_ref = ref;
    a.target = vec(pt);
    a.serial = ++serial_counter_;
    a.last_partial_end = 0;
    if (ref == a.corridor.getFirstPoly()) {
        // Same polygon: the path is that polygon, no search needed.
        a.corridor.setCorridor(pt, &ref, 1);
        a.pending = false;
        a.partial = false;
        a.state = Agent::State::Moving;
        return true;
    }
    a.pending = true;
    queue(id);
    return true;
}

// The agent stays where it is, with its corridor cut down to the polygon under it. The new serial
// makes run_searches abandon a search still under way.
void NavAgents::reset_path(AgentId id) {
    if (!valid(id)) return;
    Agent& a = *agents_[id];
    a.pending = false;
    a.state = Agent::State::Idle;
    a.velocity = glm::vec3(0.0f);
    a.remaining = 0.0f;
    a.serial = ++serial_counter_;
    if (a.on_mesh) a.corridor.reset(a.corridor.getFirstPoly(), a.corridor.getPos());
}

bool NavAgents::warp(AgentId id, const glm::vec3& position) {
    if (!valid(id)) return false;
    Agent& a = *agents_[id];
    float ext[3];
    extents_for(a.params, ext);
    dtPolyRef ref = 0;
    float pt[3];
    if (dtStatusFailed(move_query_->findNearestPoly(&position.x, ext, &mesh_.filter(), &ref, pt)) ||
        !ref) {
        a.on_mesh = false;
        a.position = position;
        a.velocity = glm::vec3(0.0f);
        return false;
    }
    a.on_mesh = true;
    a.corridor.reset(ref, pt);
    a.position = vec(pt);
    // The corridor keeps Detour's height for its own queries; the public position gets the height
    // from surface_height.
    a.position.y = mesh_.surface_height(a.position);
    a.velocity = glm::vec3(0.0f);
    // The reset above discarded the old path, so an agent with a destination needs one from its
    // new place. That includes one that had arrived, which will walk back.
    if (a.state != Agent::State::Idle || a.pending) {
        a.serial = ++serial_counter_;
        a.pending = true;
        a.last_partial_end = 0;
        queue(id);
    }
    return true;
}

glm::vec3 NavAgents::position(AgentId id) const {
    return agents_[id]->position;
}
glm::vec3 NavAgents::velocity(AgentId id) const {
    return agents_[id]->velocity;
}
glm::vec3 NavAgents::destination(AgentId id) const {
    const Agent& a = *agents_[id];
    glm::vec3 t = a.target;
    t.y = mesh_.surface_height(t);
    return t;
}
bool NavAgents::on_mesh(AgentId id) const {
    return agents_[id]->on_mesh;
}
bool NavAgents::has_path(AgentId id) const {
    const Agent& a = *agents_[id];
    return a.pending || a.state != Agent::State::Idle;
}
bool NavAgents::path_pending(AgentId id) const {
    return agents_[id]->pending;
}
bool NavAgents::moving(AgentId id) const {
    return agents_[id]->state == Agent::State::Moving;
}
// Infinity means the length is not yet known: either the first path is still being searched, or
// its end lies beyond the corners that move looks at.
float NavAgents::remaining_distance(AgentId id) const {
    const Agent& a = *agents_[id];
    if (a.pending && a.state == Agent::State::Idle) return std::numeric_limits<float>::infinity();
    if (a.state == Agent::State::Idle) return 0.0f;
    return a.remaining;
}

// A search may span several updates, and one update may finish several: with a budget of 100, a
// search that takes 60 leaves 40 for the next.
void NavAgents::run_searches() {
    int budget = budget_;
    while (budget > 0) {
        if (searching_ == kNone) {
            if (queue_.empty()) return;
            AgentId id = queue_.front();
            queue_.pop_front();
            if (!valid(id)) continue;
            Agent& a = *agents_[id];
            a.queued = false;
            if (!a.pending || !a.on_mesh) continue;
            float pos[3] = {a.corridor.getPos()[0], a.corridor.getPos()[1], a.corridor.getPos()[2]};
            dtStatus st = query_->initSlicedFindPath(a.corridor.getFirstPoly(), a.target_ref, pos,
                                                     &a.target.x, &mesh_.filter());
            // The agent keeps its state here, so one that was walking carries on along its old
            // path.
            if (dtStatusFailed(st)) {
                a.pending = false;
                continue;
            }
            searching_ = id;
            searching_serial_ = a.serial;
        }
        Agent& a = *agents_[searching_];
        if (!a.live || a.serial != searching_serial_) {  // retargeted, reset or removed meanwhile
            searching_ = kNone;
            continue;
        }
        int done = 0;
        dtStatus st = query_->updateSlicedFindPath(budget, &done);
        // Charging at least 1 makes the loop end even when Detour reports no iterations.
        budget -= std::max(done, 1);
        if (dtStatusInProgress(st)) continue;
        finish_search(a);
        searching_ = kNone;
    }
}

void NavAgents::finish_search(Agent& a) {
    dtPolyRef path[kMaxPath];
    int n = 0;
    dtStatus st = query_->finalizeSlicedFindPath(path, &n, kMaxPath);
    a.pending = false;
    if (dtStatusFailed(st) || n == 0) {
        a.state = Agent::State::Idle;
        return;
    }
    // The agent kept walking its old path while this one was searched: join where it now is.
    dtPolyRef current = a.corridor.getFirstPoly();
    // If the path is 7, 9, 12 and the agent has walked into 9 meanwhile, k is 1 and the corridor
    // receives 9, 12.
    int k = 0;
    while (k < n && path[k] != current) ++k;
    // The agent has left the found path, so it is queued for another search from its present
    // polygon.
    if (k == n) {
        a.pending = true;
        a.serial = ++serial_counter_;
        queue(a.id);
        return;
    }
    float end[3] = {a.target.x, a.target.y, a.target.z};
    a.partial = path[n - 1] != a.target_ref;
    // The target is out of reach on this path, so aim for the point of the last polygon nearest to
    // it.
    if (a.partial) query_->closestPointOnPoly(path[n - 1], &a.target.x, end, nullptr);
    a.corridor.setCorridor(end, path + k, n - k);
    a.state = Agent::State::Moving;
}

void NavAgents::move(Agent& a, float dt) {
    // Cleared first, so an agent that does not move in this update reports no velocity.
    a.velocity = glm::vec3(0.0f);
    if (!a.on_mesh || a.state != Agent::State::Moving || !(dt > 0.0f)) return;
    float cv[kMaxCorners * 3];
    unsigned char cf[kMaxCorners];
    dtPolyRef cp[kMaxCorners];
    const dtQueryFilter* filter = &mesh_.filter();
    int n = a.corridor.findCorners(cv, cf, cp, kMaxCorners, move_query_, filter);
    glm::vec3 start = vec(a.corridor.getPos());
    float along = 0.0f;
    glm::vec3 prev = start;
    for (int i = 0; i < n; ++i) {
        along += glm::length(vec(&cv[i * 3]) - prev);
        prev = vec(&cv[i * 3]);
    }
    // No corners at all means the agent already stands at the end. Otherwise the last corner's
    // flag tells whether the path ends there or goes on past the corners fetched.
    bool end_in_view = n == 0 || (cf[n - 1] & DT_STRAIGHTPATH_END);
    float stop = std::max(0.0f, a.params.stopping_distance);
    auto arrive = [&] {
        a.state = Agent::State::Arrived;
        a.remaining = along;
        // A path cut short (search limits) is searched again from its end, once per end reached.
        dtPolyRef last = a.corridor.getLastPoly();
        if (a.partial && last != a.last_partial_end) {
            a.last_partial_end = last;
            a.serial = ++serial_counter_;
            a.pending = true;
            queue(a.id);
        }
    };
    if (end_in_view && along <= stop + kArriveEpsilon) {
        arrive();
        return;
    }
    float step = a.params.speed * dt;
    // With 5 left to go and a stopping distance of 1, a step of 6 is cut to 4.
    if (end_in_view) step = std::min(step, along - stop);
    glm::vec3 cur = start;
    float moved = 0.0f;
    // Spends the step corner by corner: a step of 3 with the first corner 2 away leaves 1 for the
    // next stretch. The division by seg happens only when seg is greater than step, so it is never
    // by zero.
    for (int i = 0; i < n && step > 0.0f; ++i) {
        glm::vec3 corner = vec(&cv[i * 3]);
        float seg = glm::length(corner - cur);
        bool reaches = seg <= step;
        glm::vec3 to = reaches ? corner : cur + (corner - cur) * (step / seg);
        a.corridor.movePosition(&to.x, move_query_, filter);
        // movePosition keeps the agent on the mesh and may stop short of the point asked for, so
        // the distance really covered is what gets counted.
        glm::vec3 now = vec(a.corridor.getPos());
        float d = glm::length(now - cur);
        step -= d;
        moved += d;
        cur = now;
        // Turn the corner only when it was reached; a move cut short ends this update.
        if (!reaches || glm::length(corner - cur) > 0.01f) break;
    }
    a.position = cur;
    a.position.y = mesh_.surface_height(cur);
    // Taken from the actual displacement, so it falls below the set speed when the agent is
    // blocked or cuts its step to stop.
    a.velocity = (cur - start) / dt;
    along = std::max(0.0f, along - moved);
    a.remaining = end_in_view ? along : std::numeric_limits<float>::infinity();
    if (end_in_view && along <= stop + kArriveEpsilon) arrive();
}

// Searching first lets an agent set off in the same update that completes its path.
void NavAgents::update(float dt) {
    run_searches();
    for (auto& p : agents_)
        if (p->live) move(*p, dt);
}

}  // namespace eng
