#pragma once
// The window's 3D view of the world: the terrain, every collider as its lit shape, the player and
// the animals as small models in their coats, and the effects that are on as sprites facing the
// camera, drawn with OpenGL from the shown camera into the current context. What cannot change
// while a scene holds it (the terrain, the colliders that no body moves) is turned into triangles
// once and kept until the scene or one of those colliders changes.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/terminal/snapshot.hpp"
#include "engine/engine.hpp"

namespace app::win {

struct Rgb {
    float r, g, b;
};

inline constexpr Rgb kSky{0.55f, 0.74f, 0.93f};

// How a coat is drawn: its colours and the marks on it.
enum class Pattern { Plain, Spots, Stripes, Blotches };
struct CoatLook {
    Rgb base;
    Rgb marks;
    Pattern pattern;
};
// The coat a material's texture names (the skins and the animals' coats), or nothing for a
// texture the table does not know.
const CoatLook* coat_look(std::string_view texture);

// What one drawing of the world handed OpenGL, for the render statistics.
struct DrawCounts {
    std::int64_t batches = 0;         // runs of triangles of one colour and state
    std::int64_t set_pass_calls = 0;  // changes of that state (lighting, blending, depth writes)
    std::int64_t draw_calls = 0;
    std::int64_t vertices = 0;
};

class WorldView {
  public:
    WorldView();
    ~WorldView();
    WorldView(const WorldView&) = delete;
    WorldView& operator=(const WorldView&) = delete;

    // Draws the world of `s` (which must be shown) over a cleared colour and depth buffer, for a
    // viewport of `aspect` width over height. Leaves depth test, lighting and blending off.
    DrawCounts draw(eng::Engine& engine, const term::Snapshot& s, float aspect);

  private:
    struct Cache;
    std::string scene_;
    std::unique_ptr<Cache> cache_;
};

}  // namespace app::win
