#pragma once
// Zones that stand in both the open world and the story scene.
#include "engine/engine.hpp"
#include "engine/rendering.hpp"

class TryTexturesScript;

namespace scenes {

// A skin try-on zone at `position` under `parent`: its trigger volume, the model wearing `skin`
// (the zone's first child) and its offer panel on `canvas`.
TryTexturesScript& tryon_zone(eng::Scene& s, eng::GameObject& parent, eng::Vec3 position,
                              const eng::MaterialRef& skin, eng::Renderer& player_body,
                              eng::GameObject& canvas, bool open_world);

}  // namespace scenes
