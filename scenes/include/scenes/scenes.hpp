#pragma once
// The game's scenes, in build order. Each builder lays out one scene's objects and the values a
// designer would set on them; the registry gives each its build index.
#include "engine/engine.hpp"

namespace scenes {

// The names the game loads scenes by.
inline constexpr const char* kStartScene = "start_cheetah";
inline constexpr const char* kMenuScene = "mainmenu_cheetah";
inline constexpr const char* kStoryScene = "Gameplay_cheetahfamily";
inline constexpr const char* kOpenWorldScene = "Gameplay_cheetahopenworld";

// Where each scene keeps its diagnostic overlays, hidden until the terminal's key shows them.
inline constexpr const char* kOverlaysPath = "Canvas/Overlays";

// Registers every scene that exists, in build order: 0 start, 1 menu, 2 story, 3 open world.
void register_all(eng::Engine& engine);

// The open world with its population scaled to about `animals` (0: the shipped one), for the
// benchmarks.
void build_openworld_with_population(eng::Scene& s, int animals);

}  // namespace scenes
