/*
 * Converts between positions on the world's ground plane (x and z) and cells of a map area, with
 * the view's centre at the middle cell and its up direction towards the top. A row spans twice the
 * world units of a column, to suit terminal cells being taller than wide.
 */
#include "app/terminal/map_view.hpp"

#include <algorithm>
#include <cmath>

namespace app::term {

MapView MapView::looking(Rect area, glm::vec2 centre, glm::vec3 camera_forward, float units) {
    MapView v;
    v.area = area;
    v.centre = centre;
    v.units_per_column = units;
    const glm::vec2 flat(camera_forward.x, camera_forward.z);
    // A camera looking almost straight down has no usable flat direction, and normalizing it would
    // divide by nearly zero, so the default up stays.
    if (glm::length(flat) > 1e-3f) v.up = glm::normalize(flat);
    return v;
}

// At 2 units per column, a point 10 units right and 8 up lands 5 columns right and 2 rows above
// the middle; the row is subtracted because rows count downwards.
glm::ivec2 MapView::to_cell(glm::vec2 world) const {
    const glm::vec2 d = world - centre;
    const float col = glm::dot(d, right()) / units_per_column;
    const float row = glm::dot(d, up) / (2 * units_per_column);
    return {middle_column() + static_cast<int>(std::lround(col)),
            middle_row() - static_cast<int>(std::lround(row))};
}

glm::vec2 MapView::to_world(int column, int row) const {
    const float col = static_cast<float>(column - middle_column()) * units_per_column;
    const float up_units = static_cast<float>(middle_row() - row) * 2 * units_per_column;
    return centre + col * right() + up_units * up;
}

// Slides the cell along its line to the middle until it meets the border. With the middle at (10,
// 5) in a 21 by 11 area at the origin, (30, 9) needs t = 0.5 and becomes (20, 7).
glm::ivec2 MapView::edge_towards(glm::ivec2 cell) const {
    if (visible(cell) || area.w <= 0 || area.h <= 0) return cell;
    const glm::vec2 mid(static_cast<float>(middle_column()), static_cast<float>(middle_row()));
    const glm::vec2 d(static_cast<float>(cell.x) - mid.x, static_cast<float>(cell.y) - mid.y);
    float t = 1;
    if (d.x > 0) t = std::min(t, (static_cast<float>(area.right() - 1) - mid.x) / d.x);
    if (d.x < 0) t = std::min(t, (static_cast<float>(area.x) - mid.x) / d.x);
    if (d.y > 0) t = std::min(t, (static_cast<float>(area.bottom() - 1) - mid.y) / d.y);
    if (d.y < 0) t = std::min(t, (static_cast<float>(area.y) - mid.y) / d.y);
    glm::ivec2 out(static_cast<int>(std::lround(mid.x + d.x * t)),
                   static_cast<int>(std::lround(mid.y + d.y * t)));
    out.x = std::clamp(out.x, area.x, area.right() - 1);
    out.y = std::clamp(out.y, area.y, area.bottom() - 1);
    return out;
}

glm::vec2 quarter_towards(glm::vec2 previous_up, glm::vec3 camera_forward, float margin) {
    const glm::vec2 flat(camera_forward.x, camera_forward.z);
    if (glm::length(flat) < 1e-3f) return previous_up;
    const glm::vec2 f = glm::normalize(flat);
    // The margin stops the map flipping back and forth near a diagonal: with 10 degrees, a heading
    // 50 degrees off keeps the old up, while 56 switches to the nearest axis. The dot product is a
    // cosine only if previous_up has unit length.
    const float keep = std::cos(glm::radians(45.0f + margin));
    if (glm::dot(f, previous_up) >= keep) return previous_up;
    if (std::abs(f.x) > std::abs(f.y)) return {f.x > 0 ? 1.0f : -1.0f, 0.0f};
    return {0.0f, f.y > 0 ? 1.0f : -1.0f};
}

// Positive y points up the map; ties between the axes go vertical, and a zero vector gives '^'.
char heading_arrow(glm::vec2 d) {
    if (std::abs(d.x) > std::abs(d.y)) return d.x > 0 ? '>' : '<';
    return d.y < 0 ? 'v' : '^';
}

}  // namespace app::term
