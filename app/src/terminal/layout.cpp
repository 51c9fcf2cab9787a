#include "app/terminal/layout.hpp"

#include <algorithm>
#include <cctype>

namespace app::term {

std::vector<Rect> layout_boxes(const std::vector<glm::ivec2>& sizes, Rect area, bool from_right) {
    std::vector<Rect> out;
    out.reserve(sizes.size());
    if (area.w <= 0 || area.h <= 0) {
        out.assign(sizes.size(), Rect{area.x, area.y, 0, 0});
        return out;
    }
    // The column's near edge: its left edge, or its right edge when filling from the right.
    int edge = from_right ? area.right() : area.x;
    int column_width = 0;
    int y = area.y;
    for (glm::ivec2 size : sizes) {
        const int w = std::clamp(size.x, 0, area.w);
        const int h = std::clamp(size.y, 0, area.h);
        if (y + h > area.bottom() && y > area.y) {
            edge += from_right ? -column_width : column_width;
            column_width = 0;
            y = area.y;
        }
        const bool room = from_right ? edge - w >= area.x : edge + w <= area.right();
        if (!room) {
            edge = from_right ? area.right() : area.x;
            column_width = 0;
            y = area.y;
        }
        out.push_back({from_right ? edge - w : edge, y, w, h});
        column_width = std::max(column_width, w);
        y += h;
    }
    return out;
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
