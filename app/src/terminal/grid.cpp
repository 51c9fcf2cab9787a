/*
 * Keeps a screen as styled character cells in one row-major array and finds which runs of cells
 * differ between two such screens. Drawing ends in put, which drops cells outside the grid, so
 * callers may draw partly off it. Strings pass through printable on the way, so one stored char is
 * one column on the terminal. The front end composes a new grid, compares it with the one last
 * shown through changed_spans, and repaints just those runs.
 */
#include "app/terminal/grid.hpp"

#include <algorithm>

namespace app::term {

Grid::Grid(int width, int height)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      cells_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) {}

void Grid::put(int x, int y, char c, Style s) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    cells_[static_cast<std::size_t>(y * width_ + x)] = Cell{c, s};
}

// Returns how many characters were laid out, counting those put dropped at the grid's edge, so a
// caller can place something right after the text. A negative max draws nothing and gives 0.
int Grid::text(int x, int y, std::string_view s, Style st, int max) {
    const std::string clean = printable(s);
    const int n = std::min(static_cast<int>(clean.size()), max);
    for (int i = 0; i < n; ++i) put(x + i, y, clean[static_cast<std::size_t>(i)], st);
    return std::max(0, n);
}

void Grid::fill(Rect r, char c, Style s) {
    for (int y = r.y; y < r.bottom(); ++y)
        for (int x = r.x; x < r.right(); ++x) put(x, y, c, s);
}

void Grid::frame(Rect r, std::string_view title, Style s) {
    if (r.w < 2 || r.h < 2) return;
    fill({r.x + 1, r.y + 1, r.w - 2, r.h - 2}, ' ');
    for (int x = r.x + 1; x < r.right() - 1; ++x) {
        put(x, r.y, '-', s);
        put(x, r.bottom() - 1, '-', s);
    }
    for (int y = r.y + 1; y < r.bottom() - 1; ++y) {
        put(r.x, y, '|', s);
        put(r.right() - 1, y, '|', s);
    }
    for (int x : {r.x, r.right() - 1}) {
        put(x, r.y, '+', s);
        put(x, r.bottom() - 1, '+', s);
    }
    // With r.w = 10 at x = 0 the title gets at most 5 cells, 2 to 6, between blanks at 1 and 7; a
    // dash at 8 and the corner at 9 always remain. Below a width of 5 there is no room for this,
    // and the title is left out.
    if (!title.empty() && r.w > 4) {
        Style t = s;
        t.bold = true;
        put(r.x + 1, r.y, ' ', s);
        const int n = text(r.x + 2, r.y, title, t, r.w - 5);
        put(r.x + 2 + n, r.y, ' ', s);
    }
}

std::string Grid::row(int y) const {
    std::string out;
    if (y < 0 || y >= height_) return out;
    out.reserve(static_cast<std::size_t>(width_));
    for (int x = 0; x < width_; ++x) out += at(x, y).ch;
    return out;
}

std::string Grid::str() const {
    std::string out;
    for (int y = 0; y < height_; ++y) {
        std::string r = row(y);
        // For an all-blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is
        // erased.
        r.erase(r.find_last_not_of(' ') + 1);
        out += r;
        out += '\n';
    }
    return out;
}

// Spans are half-open: if a row showing "abcd" becomes "aXYd", the result is {y, 1, 3}. When the
// sizes differ no cell can be matched to its old self, so each row is sent whole; passing an empty
// grid as shown forces a full repaint this way.
std::vector<Span> changed_spans(const Grid& shown, const Grid& next) {
    std::vector<Span> out;
    const bool all = shown.width() != next.width() || shown.height() != next.height();
    for (int y = 0; y < next.height(); ++y) {
        if (all) {
            if (next.width() > 0) out.push_back({y, 0, next.width()});
            continue;
        }
        for (int x = 0; x < next.width();) {
            if (next.at(x, y) == shown.at(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < next.width() && !(next.at(x, y) == shown.at(x, y))) ++x;
            out.push_back({y, start, x});
        }
    }
    return out;
}

// Works on bytes and never makes the string longer. The two UTF-8 bytes of an accented letter
// become one '?', keeping columns aligned; a newline also becomes '?', so break lines before
// calling.
std::string printable(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
            ++i;
            continue;
        }
        // One '?' for the lead byte and its continuation bytes; a stray continuation byte or a
        // bad lead byte is one '?' of its own.
        out += '?';
        ++i;
        if (c >= 0xc0)
            while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xc0) == 0x80) ++i;
    }
    return out;
}

// Width is counted in bytes, before printable shrinks multi-byte characters, so such lines can end
// up narrower than allowed. At width 6, "to the hills" gives "to the" (2 + 1 + 3 fits exactly) and
// "hills". Runs of spaces collapse to one, and empty paragraphs yield no line.
std::vector<std::string> wrap(std::string_view text, int width) {
    std::vector<std::string> lines;
    if (width <= 0) return lines;
    const auto w = static_cast<std::size_t>(width);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view para = text.substr(start, end - start);
        std::string line;
        std::size_t i = 0;
        while (i < para.size()) {
            while (i < para.size() && para[i] == ' ') ++i;
            std::size_t j = para.find(' ', i);
            if (j == std::string_view::npos) j = para.size();
            std::string_view word = para.substr(i, j - i);
            i = j;
            if (word.empty()) break;
            if (!line.empty() && line.size() + 1 + word.size() > w) {
                lines.push_back(std::move(line));
                line.clear();
            }
            // At width 3, "abcdefgh" gives "abc" and "def"; the remaining "gh" opens the next
            // line, where later words may join it.
            while (word.size() > w) {  // a word longer than the line is cut
                if (!line.empty()) {
                    lines.push_back(std::move(line));
                    line.clear();
                }
                lines.emplace_back(word.substr(0, w));
                word.remove_prefix(w);
            }
            if (word.empty()) continue;
            if (!line.empty()) line += ' ';
            line += word;
        }
        if (!line.empty()) lines.push_back(std::move(line));
        if (end >= text.size()) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace app::term
