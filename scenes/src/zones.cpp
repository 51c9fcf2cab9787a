/*
 * Builds a walk-in zone that offers the player a coat: a trigger box with a preview model and a
 * minimap marker, plus two canvas panels, all wired into one TryTexturesScript that is handed back
 * to the caller.
 */
#include "zones.hpp"

#include "game/openworld/TryTexturesScript.hpp"
#include "kit.hpp"

namespace scenes {

using namespace kit;

// The zone hangs under parent but its two panels hang under canvas, so moving the zone leaves them
// in place.
TryTexturesScript& tryon_zone(eng::Scene& s, eng::GameObject& parent, eng::Vec3 position,
                              const eng::MaterialRef& skin, eng::Renderer& player_body,
                              eng::GameObject& canvas, bool open_world) {
    eng::GameObject& zone = s.create("TryOnZone", &parent);
    zone.transform().set_local_position(position);
    auto& volume = zone.add_component<eng::BoxCollider>();
    volume.set_size({6, 4, 6});
    // As a trigger the box detects the player without blocking the way.
    volume.set_trigger(true);
    // The model must be the zone's first child: the zone reads the offered skin from it.
    eng::GameObject& model = s.create("Model", &zone);
    model.add_component<eng::Renderer>().set_shared_material(skin);
    zone.add_component<svc::MinimapMarker>().icon = "skin";

    auto& tryon = zone.add_component<TryTexturesScript>();
    tryon.isOpenworld = open_world;
    tryon.playerSkinns = player_body;

    eng::GameObject& offer = panel(s, "TryOnPanel", canvas, false);
    label(s, "Title", offer, "Try this coat for the rest of the run");
    // The label starts with empty text, and the script keeps a handle to it.
    tryon.timeRemaningtext = label(s, "Countdown", offer, "");
    tryon.yesButton = button(s, "YesButton", offer, "Watch ad");
    tryon.noButton = button(s, "NoButton", offer, "No thanks");
    tryon.panel = offer;

    // This notice is a panel of its own, not a child of the offer, so either can be shown without
    // the other.
    eng::GameObject& same = panel(s, "SameSkinNotice", canvas, false);
    label(s, "Text", same, "You are already wearing this coat");
    tryon.sameMaterialtext = same;
    return tryon;
}

}  // namespace scenes
