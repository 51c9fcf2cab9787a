#include "app/terminal/layout.hpp"

#include <algorithm>
#include <cctype>

namespace app::term {

namespace {

bool overlaps(const Rect& a, const Rect& b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

// The columns' filling; a box meeting a kept-clear rect moves down below it, and one that then no
// longer fits its column starts the next one, as a box too tall for the column's rest does.
std::vector<Rect> fill_columns(const std::vector<glm::ivec2>& sizes, Rect area, bool from_right,
                               const std::vector<Rect>& keep_clear, int& columns) {
    std::vector<Rect> out;
    out.reserve(sizes.size());
    columns = 1;
    if (area.w <= 0 || area.h <= 0) {
        out.assign(sizes.size(), Rect{area.x, area.y, 0, 0});
        return out;
    }
    // The column's near edge: its left edge, or its right edge when filling from the right.
    int edge = from_right ? area.right() : area.x;
    int column_width = 0;
    int y = area.y;
    bool started_over = false;
    for (glm::ivec2 size : sizes) {
        const int w = std::clamp(size.x, 0, area.w);
        const int h = std::clamp(size.y, 0, area.h);
        Rect r;
        for (;;) {
            if (y + h > area.bottom() && y > area.y) {
                edge += from_right ? -column_width : column_width;
                column_width = 0;
                y = area.y;
                ++columns;
            }
            const bool room = from_right ? edge - w >= area.x : edge + w <= area.right();
            if (!room) {
                edge = from_right ? area.right() : area.x;
                column_width = 0;
                y = area.y;
                started_over = true;
            }
            r = {from_right ? edge - w : edge, y, w, h};
            // Once the columns have run out, boxes cover what is there anyway.
            if (started_over) break;
            const auto hit = std::find_if(keep_clear.begin(), keep_clear.end(),
                                          [&](const Rect& k) { return overlaps(r, k); });
            if (hit == keep_clear.end()) break;
            // A column's own width may not move it sideways past the kept-clear rect: a box at
            // the top of an empty column that still cannot fit below it covers it after all.
            if (hit->bottom() + h > area.bottom() && column_width == 0 && y == area.y) break;
            y = std::max(y + 1, hit->bottom());
        }
        out.push_back(r);
        column_width = std::max(column_width, w);
        y = r.bottom();
    }
    return out;
}

}  // namespace

std::vector<Rect> layout_boxes(const std::vector<glm::ivec2>& sizes, Rect area, bool from_right,
                               const std::vector<Rect>& keep_clear) {
    int plain_columns = 0;
    auto plain = fill_columns(sizes, area, from_right, {}, plain_columns);
    if (keep_clear.empty()) return plain;
    int clear_columns = 0;
    auto clear = fill_columns(sizes, area, from_right, keep_clear, clear_columns);
    // Keeping clear of the ads is worth it only while it costs no extra column of boxes: on a
    // small screen a further column would cover the middle of the map, where the player is.
    return clear_columns > plain_columns ? plain : clear;
}

std::string_view hot_key_chars() {
    return "1234567890bceghijklmortuvxyz";
}

std::vector<char> HotKeyBook::deal(const std::vector<Button>& on_screen) {
    std::map<const void*, char> kept;
    for (const Button& b : on_screen)
        if (auto it = keys_.find(b.id); it != keys_.end()) kept.insert(*it);
    keys_ = std::move(kept);
    std::set<char> taken;
    for (const auto& [id, k] : keys_) taken.insert(k);
    const std::string_view chars = hot_key_chars();
    auto pick = [&](std::string_view label) -> char {
        for (char raw : label) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(raw)));
            if (std::isalpha(static_cast<unsigned char>(c)) &&
                chars.find(c) != std::string_view::npos && !taken.count(c))
                return c;
        }
        for (char c : chars)
            if (!taken.count(c)) return c;
        return 0;
    };
    std::vector<char> out;
    out.reserve(on_screen.size());
    for (const Button& b : on_screen) {
        auto it = keys_.find(b.id);
        if (it == keys_.end() && b.wants_key)
            if (const char k = pick(b.label)) {
                it = keys_.emplace(b.id, k).first;
                taken.insert(k);
            }
        out.push_back(it == keys_.end() ? 0 : it->second);
    }
    return out;
}

char LetterBook::letter_for(const std::string& name) {
    if (auto it = letters_.find(name); it != letters_.end()) return it->second;
    auto taken = [&](char c) {
        return std::any_of(letters_.begin(), letters_.end(),
                           [c](const auto& e) { return e.second == c; });
    };
    char pick = '?';
    for (char raw : name) {
        if (!std::isalpha(static_cast<unsigned char>(raw))) continue;
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(raw)));
        if (!taken(c)) {
            pick = c;
            break;
        }
    }
    if (pick == '?')
        for (char c = 'A'; c <= 'Z'; ++c)
            if (!taken(c)) {
                pick = c;
                break;
            }
    letters_[name] = pick;
    return pick;
}

}  // namespace app::term
