/*
 * Draws the engine's immediate-mode GUI items onto the character grid, scaling pixel positions to
 * cells, and measures what a repaint costs in the terms of the engine's render statistics. The
 * front end offers the statistics when it opens; for each frame it composes, the changed spans go
 * through count_paint to report_paint, even when there are none.
 */
#include "app/terminal/gui_pass.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace app::term {
namespace {

// Pixel 960 of 1920 on 80 columns is cell 40, but pixel 1919 rounds to 80, one past the last
// column, so positions need clamping by the caller. A screen without size maps to 0 instead of
// dividing by zero.
int nearest(float pixels, int screen, int cells) {
    if (screen <= 0) return 0;
    return static_cast<int>(std::lround(static_cast<double>(pixels) * cells / screen));
}

// The terminal colour nearest a label's: each channel either on or off.
Color terminal_color(const eng::Color& c) {
    const bool r = c.r >= 0.5f, g = c.g >= 0.5f, b = c.b >= 0.5f;
    static constexpr Color by_bits[8] = {Color::Default, Color::Red,  Color::Green,
                                         Color::Yellow,  Color::Blue, Color::Magenta,
                                         Color::Cyan,    Color::White};
    // The index has red as 1, green as 2 and blue as 4, so the table's order must follow those
    // bits: (1.0, 0.6, 0.2) gives 3, yellow. Black gives 0, the terminal's default colour.
    return by_bits[(r ? 1 : 0) | (g ? 2 : 0) | (b ? 4 : 0)];
}

}  // namespace

// Returns one rect per item, in item order. Only the top-left corner is clamped; a rect may reach
// past the grid's right or bottom edge, where drawing is clipped.
std::vector<Rect> draw_immediate(Grid& grid, const eng::Gui& gui, int screen_w, int screen_h) {
    std::vector<Rect> covered;
    for (const auto& item : gui.items) {
        // A corner on the screen in pixels stays on it in cells, even where the nearest cell
        // would round past the last one.
        const int x = std::clamp(nearest(item.rect.x, screen_w, grid.width()), 0,
                                 std::max(0, grid.width() - 1));
        const int y = std::clamp(nearest(item.rect.y, screen_h, grid.height()), 0,
                                 std::max(0, grid.height() - 1));
        // Split at the text's own line breaks first: the grid shows control bytes as '?'.
        const auto lines = wrap(item.text, std::max(1, grid.width() - x));
        if (item.kind == eng::Gui::Kind::TextArea) {
            const Style back{Color::Default, false, false, true};
            int w = std::max(1, nearest(item.rect.width, screen_w, grid.width()));
            int h = std::max(1, nearest(item.rect.height, screen_h, grid.height()));
            // The box grows beyond its scaled size when the text needs it, with 2 columns added
            // for a blank on either side.
            for (const auto& l : lines) w = std::max(w, static_cast<int>(l.size()) + 2);
            h = std::max(h, static_cast<int>(lines.size()));
            grid.fill({x, y, w, h}, ' ', back);
            covered.push_back({x, y, w, h});
            for (std::size_t i = 0; i < lines.size(); ++i)
                grid.text(x + 1, y + static_cast<int>(i), lines[i], back);
        } else {
            const Style st{terminal_color(item.style.color), true};
            int w = 0;
            for (std::size_t i = 0; i < lines.size(); ++i)
                w = std::max(w, grid.text(x, y + static_cast<int>(i), lines[i], st));
            covered.push_back({x, y, w, static_cast<int>(lines.size())});
        }
    }
    return covered;
}

// A span is a batch, a cell a draw call, and a change of style a set-pass call. The last style
// carries over between spans: bold, bold, plain in one span and plain in the next make 2 batches,
// 4 draw calls and 2 set-pass calls.
PaintCounts count_paint(const Grid& grid, const std::vector<Span>& spans) {
    PaintCounts n;
    const Style* last = nullptr;
    for (const Span& span : spans) {
        ++n.batches;
        for (int x = span.x0; x < span.x1; ++x) {
            const Style& st = grid.at(x, span.y).style;
            ++n.draw_calls;
            if (!last || !(*last == st)) ++n.set_pass_calls;
            last = &st;
        }
    }
    return n;
}

void offer_paint_stats(eng::RenderStatistics& stats) {
    stats.offer(eng::stat::kBatches);
    stats.offer(eng::stat::kSetPassCalls);
    stats.offer(eng::stat::kDrawCalls);
}

void report_paint(eng::RenderStatistics& stats, const PaintCounts& counts) {
    stats.report(eng::stat::kBatches, counts.batches);
    stats.report(eng::stat::kSetPassCalls, counts.set_pass_calls);
    stats.report(eng::stat::kDrawCalls, counts.draw_calls);
}

}  // namespace app::term
