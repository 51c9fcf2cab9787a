#pragma once
// The terminal screen as plain data: a grid of character cells with a colour and attributes. The
// front end composes a whole grid for a frame and hands the terminal only the cells that differ
// from the last one it showed; tests read the grid as text.
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace app::term {

enum class Color : std::uint8_t { Default, Red, Green, Yellow, Blue, Magenta, Cyan, White };

struct Style {
    Color fg = Color::Default;
    bool bold = false;
    bool dim = false;
    bool reverse = false;
    bool operator==(const Style&) const = default;
};

struct Cell {
    char ch = ' ';
    Style style;
    bool operator==(const Cell&) const = default;
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    int right() const { return x + w; }   // one past the last column
    int bottom() const { return y + h; }  // one past the last row
    bool contains(int cx, int cy) const {
        return cx >= x && cx < right() && cy >= y && cy < bottom();
    }
    bool operator==(const Rect&) const = default;
};

class Grid {
  public:
    Grid() = default;
    Grid(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    const Cell& at(int x, int y) const { return cells_[static_cast<std::size_t>(y * width_ + x)]; }

    // Everything outside the grid is dropped, so callers may draw past the edges.
    void put(int x, int y, char c, Style s = {});
    // Writes printable text from (x, y), at most `max` columns; returns the columns written.
    int text(int x, int y, std::string_view s, Style st = {}, int max = INT_MAX);
    void fill(Rect r, char c, Style s = {});
    // A frame of '+', '-' and '|' around `r` (its outermost cells), cleared inside, with the title
    // set into the top edge.
    void frame(Rect r, std::string_view title, Style s = {});

    std::string row(int y) const;  // the characters of one row
    // All rows, trailing blanks trimmed, each ended by a line break: what capture-pane shows.
    std::string str() const;

    bool operator==(const Grid&) const = default;

  private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Cell> cells_;
};

// A run of cells on one row, [x0, x1).
struct Span {
    int y = 0, x0 = 0, x1 = 0;
    bool operator==(const Span&) const = default;
};

// The runs of cells of `next` that differ from `shown`, row by row: what the terminal has to be
// sent to show `next`. Every row whole when the sizes differ (the screen was resized).
std::vector<Span> changed_spans(const Grid& shown, const Grid& next);

// When the screen is composed: at most once every `interval` seconds, however fast the game runs;
// a composed screen is then sent only where it differs from the one shown (changed_spans).
class PaintPacer {
  public:
    explicit PaintPacer(double interval = 1.0 / 30.0) : interval_(interval) {}
    bool due(double now) const { return now - last_ >= interval_; }
    void composed(double now) { last_ = now; }

  private:
    double interval_;
    double last_ = -1e300;
};

// `s` with everything a terminal would act on replaced: control bytes become '?', and each UTF-8
// sequence becomes one '?' (one cell, as the grid holds single-byte characters). Game texts can
// come from settings and remote configuration, so nothing reaches the terminal unfiltered.
std::string printable(std::string_view s);

// Splits text into lines of at most `width` columns at blanks (a longer word is cut), keeping the
// text's own line breaks. Empty text gives no lines.
std::vector<std::string> wrap(std::string_view text, int width);

}  // namespace app::term
