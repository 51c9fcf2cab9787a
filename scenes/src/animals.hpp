#pragma once
// The hunted animals both gameplay scenes stand: the open world's population, read from one table
// of herds (kind, count, where, how spread), and the story scene's wanderers.
#include <initializer_list>

#include "engine/engine.hpp"

namespace scenes {

// The open world's animals under `parent`. `total` 0 stands the shipped population; any other
// number scales every herd in proportion so that about that many stand (the benchmarks use it).
// Returns how many it stood.
int populate_openworld(eng::Scene& s, eng::GameObject& parent, float (*ground_height)(float, float),
                       int total = 0);

// The shipped population's size.
int openworld_population();

// Wanderers of the story scene (they pay nothing there) at the given world spots.
void story_wanderers(eng::Scene& s, eng::GameObject& parent,
                     std::initializer_list<eng::Vec3> spots);

}  // namespace scenes
