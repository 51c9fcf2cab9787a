/*
 * Lists the markers to draw on the minimap, and lets a marker be removed with effect from the
 * following frame.
 */
#include "services/minimap.hpp"

#include "engine/engine.hpp"
#include "engine/time.hpp"

namespace svc {

void MinimapMarker::remove_marker() {
    if (removal_asked_) return;  // the first request stands
    removal_asked_ = true;
    asked_in_frame_ = eng::Time::frame_count();
}

bool MinimapMarker::removed() const {
    // Asked for in frame 10, the removal reads false throughout frame 10 and true from frame 11.
    return removal_asked_ && eng::Time::frame_count() > asked_in_frame_;
}

std::vector<Minimap::Marker> Minimap::markers() const {
    std::vector<Marker> out;
    for (auto* m : eng::find_objects_of_type<MinimapMarker>()) {
        if (!m->shown()) continue;
        eng::GameObject& o = m->game_object();
        // Compares with the last entry only, so it relies on an object's markers being found one
        // after another.
        if (!out.empty() && out.back().object.get() == &o) continue;  // one marker per object
        out.push_back({eng::Ref<eng::GameObject>(&o), m->icon, o.transform().position()});
    }
    return out;
}

}  // namespace svc
