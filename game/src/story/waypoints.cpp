/*
 * Moves an object along a path whose points are the children of the path object, taken in child
 * order. The walker is put on the first point and faced to the second, and each update then either
 * holds it still or carries it towards its current point. Reaching a point asks the path for the
 * next one. The walker stores only its current point; that the path has ended is kept on the path
 * itself, and nothing here clears it.
 */
#include "game/story/waypoints.hpp"

#include <algorithm>

#include "engine/animation.hpp"
#include "engine/log.hpp"
#include "engine/math.hpp"
#include "engine/time.hpp"

namespace {

constexpr float kReached = 0.1f;

// The point's place among its own parent's children.
std::size_t sibling_index(const eng::GameObject& o) {
    const eng::GameObject* parent = o.parent();
    if (!parent) return 0;
    const auto& kids = parent->children();
    return static_cast<std::size_t>(std::find(kids.begin(), kids.end(), &o) - kids.begin());
}

void face(eng::Transform& self, const eng::Ref<eng::GameObject>& target) {
    if (target) self.look_at(target->transform().position());
}

}  // namespace

// A null current asks for the first point. With three points, index 2 fails 2 + 1 < 3, so end is
// set and null returned. An empty path also returns null but leaves end alone, which is how
// stranded tells it from a finished one.
eng::Ref<eng::GameObject> waypoints::Getnextwaypoint(const eng::Ref<eng::GameObject>& current) {
    const auto& points = game_object().children();
    if (!current) return points.empty() ? nullptr : points.front();
    const std::size_t i = sibling_index(*current);
    if (i + 1 < points.size()) return points[i + 1];
    end = true;
    return nullptr;
}

namespace path_walk {

void place(eng::Transform& self, waypoints* path, eng::Ref<eng::GameObject>& current) {
    if (!path) return;
    current = path->Getnextwaypoint(current);
    if (!current) return;
    self.set_position(current->transform().position());
    // The second call picks the point to walk to. On a path of one point it sets end, so the
    // walker stands there from the start.
    current = path->Getnextwaypoint(current);
    face(self, current);
}

void step(eng::Transform& self, waypoints& path, eng::Ref<eng::GameObject>& current, float speed) {
    if (!current) return;
    const eng::Vec3 target = current->transform().position();
    self.set_position(eng::move_towards(self.position(), target, speed * eng::Time::delta()));
    if (eng::distance(self.position(), target) < kReached) {
        current = path.Getnextwaypoint(current);
        face(self, current);
    }
}

bool stranded(const eng::GameObject& self, const waypoints* path,
              const eng::Ref<eng::GameObject>& current, bool& logged) {
    // An animal whose path ended has no current point either, but it is not stranded: it stands
    // by the path's own rule.
    if (path && (current || path->end)) return false;
    if (!logged) {
        logged = true;
        eng::log::warn(self.path() + (path ? " has a path without points" : " has no path") +
                       "; it stands still.");
    }
    return true;
}

void set_run(const eng::GameObject& self, bool run) {
    if (auto* animator = self.get_component<eng::Animator>()) animator->set_bool("run", run);
}

}  // namespace path_walk

void path_follower::start() {
    path_walk::place(transform(), waypoints.get(), currentwaypoint);
}

bool path_follower::stands() const {
    if (waypoints->end) return true;
    return wait_beyond_ > 0 && player &&
           eng::distance(player->transform().position(), transform().position()) > wait_beyond_;
}

void path_follower::update() {
    // stranded has to come first: it catches a null path, which stands would dereference.
    if (path_walk::stranded(game_object(), waypoints.get(), currentwaypoint, logged_stranded_) ||
        stands()) {
        moveSpeed = 0;
        path_walk::set_run(game_object(), false);
        return;
    }
    // Restored each frame, because standing still sets moveSpeed to 0.
    moveSpeed = walking_speed_;
    path_walk::set_run(game_object(), true);
    path_walk::step(transform(), *waypoints, currentwaypoint, moveSpeed);
}

void parent_follower::awake() {
    player = eng::find_tagged("Animal");
}
