#pragma once
// The terminal's side of the diagnostic overlays: the game's immediate-mode drawing put on the
// composed screen, and the render statistics the terminal can honestly count of what it paints.
#include <cstdint>
#include <vector>

#include "app/terminal/grid.hpp"
#include "engine/render_stats.hpp"
#include "engine/ui.hpp"

namespace app::term {

// Draws the items of `gui` over `grid`, each from the cell nearest its position in screen pixels
// (the device's screen of `screen_w` x `screen_h` spread over the whole grid). A terminal has one
// size of character, so text is drawn whole from the item's corner, clipped only at the screen's
// edge, rather than shrunk into the rectangle; a text area gets a backdrop at least as large as
// its rectangle. Returns the cells each item covers, for a front end that draws only parts of the
// grid over a world of its own.
std::vector<Rect> draw_immediate(Grid& grid, const eng::Gui& gui, int screen_w, int screen_h);

// What painting `spans` of `grid` hands the terminal: a batch per span (one cursor move and a run
// of cells), a draw call per cell, and a set-pass call per change of style from one painted cell
// to the next (the attributes the terminal is told to switch to). Vertices it has none of, so that
// counter is not offered.
struct PaintCounts {
    std::int64_t batches = 0;
    std::int64_t set_pass_calls = 0;
    std::int64_t draw_calls = 0;
};
PaintCounts count_paint(const Grid& grid, const std::vector<Span>& spans);

void offer_paint_stats(eng::RenderStatistics& stats);
void report_paint(eng::RenderStatistics& stats, const PaintCounts& counts);

}  // namespace app::term
