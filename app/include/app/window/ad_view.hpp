#pragma once
// Draws the ads of an AdScreen over the window: banners and medium rectangles as framed boxes
// in the ad networks' amber, a full-screen ad as a screen of its own with its controls.
#include "app/window/ad_layout.hpp"
#include "app/window/world_view.hpp"

namespace app::win {

// With a pixel projection (y down) set and `glyphs` the font's sheet (glyph_sheet.hpp) of
// `cell_w` x `cell_h` cells. Leaves blending and texturing off. Adds what it hands OpenGL to `n`.
void draw_ads(const AdScreen& ads, unsigned glyphs, int cell_w, int cell_h, DrawCounts& n);

}  // namespace app::win
