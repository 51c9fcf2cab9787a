#pragma once
// The window's 3D view of the world: the terrain, what stands on it and the player, drawn with
// OpenGL from the shown camera into the current context. Meshes that never change while a scene
// holds them are built once and kept until the scene changes.
#include <memory>
#include <string>

#include "app/terminal/snapshot.hpp"
#include "engine/engine.hpp"

namespace app::win {

struct Rgb {
    float r, g, b;
};

inline constexpr Rgb kSky{0.55f, 0.74f, 0.93f};

class WorldView {
  public:
    WorldView();
    ~WorldView();
    WorldView(const WorldView&) = delete;
    WorldView& operator=(const WorldView&) = delete;

    // Draws the world of `s` (which must be shown) over a cleared colour and depth buffer, for a
    // viewport of `aspect` width over height. Leaves depth test and lighting off.
    void draw(eng::Engine& engine, const term::Snapshot& s, float aspect);

  private:
    struct Meshes;
    std::string scene_;
    std::unique_ptr<Meshes> meshes_;
};

}  // namespace app::win
