#pragma once
// Stand-in for the minimap package: a marker component on each tracked object, and the display
// that shows one marker per tracked object. The game removes an animal's marker when it dies (a
// removal that takes effect at the next frame, asked for again without effect) or switches the
// marker component off (the marker hides until it is switched on again).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/game_object.hpp"

namespace svc {

class MinimapMarker : public eng::Behaviour {
  public:
    std::string icon = "animal";
    // Asks for the marker to go; it is gone from the next frame on, for good.
    void remove_marker();
    bool removed() const;
    bool shown() const { return is_active_and_enabled() && !removed(); }

  private:
    bool removal_asked_ = false;
    std::uint64_t asked_in_frame_ = 0;
};

class Minimap : public eng::Behaviour {
  public:
    struct Marker {
        eng::Ref<eng::GameObject> object;
        std::string icon;
        eng::Vec3 position{0};
    };
    // The markers on show, one per tracked object, in scene order.
    std::vector<Marker> markers() const;
};

}  // namespace svc
