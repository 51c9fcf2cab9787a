#pragma once
// Banners and medium rectangles on show, drawn over the game where their network put them: a
// player sees the ads the game is built around, and where they cover it.
#include <optional>
#include <string>
#include <vector>

#include "app/terminal/grid.hpp"
#include "engine/engine.hpp"

namespace app::term {

struct AdView {
    bool medium = false;  // a medium rectangle, else a banner
    bool direct = false;  // served by the direct network, else by the mediation SDK
    int column = 1;       // 0 left, 1 centre, 2 right
    int row = 0;          // 0 top, 1 middle, 2 bottom
    // Its size as the network makes it, in density-independent pixels; a full-width one spans the
    // screen's width (an adaptive or smart banner) at that height.
    int width_dp = 320, height_dp = 50;
    bool full_width = false;
};

// The ad views both networks have on screen now.
std::vector<AdView> read_ad_views(eng::Engine& engine);

// Where a view's box goes in `area`; none when the area is too small to frame it.
std::optional<Rect> ad_view_rect(const AdView& v, Rect area);

// Each view a framed box at its place in `area`: a banner three rows high, a medium rectangle a
// larger block.
void draw_ad_views(Grid& grid, const std::vector<AdView>& views, Rect area);

}  // namespace app::term
