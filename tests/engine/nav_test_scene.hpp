#pragma once
// A small rolling terrain with a wall across its middle, shared by the navigation tests.
#include <cmath>
#include <memory>

#include "engine/nav_mesh_data.hpp"

namespace eng::test {

inline float rolling(float x, float z) {
    return 3.0f + 0.8f * std::sin(x * 0.15f) * std::cos(z * 0.1f) + 0.02f * x;
}

// 80 x 80 units, corner at (-40, 0, -40); the wall stands at the centre, 20 long along z.
inline NavBuildInput walled_terrain() {
    NavBuildInput in;
    in.terrains.push_back({std::make_shared<HeightField>(HeightField::from_function(
                               81, 81, 1.0f, [](float x, float z) { return rolling(x, z); })),
                           {-40.0f, 0.0f, -40.0f}});
    in.obstacles.push_back(Box{{0.0f, 4.0f, 0.0f}, {1.0f, 4.0f, 10.0f}, {}});
    return in;
}

inline float ground(const NavBuildInput& in, float x, float z) {
    const NavTerrain& t = in.terrains.front();
    return t.field->height_at(x - t.origin.x, z - t.origin.z) + t.origin.y;
}

// Whether the segment a-b passes within `clearance` of the wall (on the ground plane).
inline bool crosses_wall(glm::vec3 a, glm::vec3 b, float clearance) {
    for (int i = 0; i <= 64; ++i) {
        glm::vec3 p = a + (b - a) * (i / 64.0f);
        if (std::abs(p.x) < 1.0f + clearance && std::abs(p.z) < 10.0f + clearance) return true;
    }
    return false;
}

}  // namespace eng::test
