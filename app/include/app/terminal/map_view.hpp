#pragma once
// How the top-down map lays the world onto terminal cells. The view looks straight down with the
// shown camera's heading pointing up the screen, so "up" on the keyboard walks where the camera
// looks. A terminal cell is about twice as tall as it is wide, so a row covers twice the ground a
// column does and circles stay round.
#include <glm/glm.hpp>

#include "app/terminal/grid.hpp"

namespace app::term {

struct MapView {
    Rect area;                   // the cells the map fills
    glm::vec2 centre{0, 0};      // world (x, z) shown in the middle cell
    glm::vec2 up{0, 1};          // world direction (unit, in x/z) that points up the screen
    float units_per_column = 2;  // world units one column spans; a row spans twice as many

    // The camera's heading seen from above; a camera looking straight down (or none) keeps +z up.
    static MapView looking(Rect area, glm::vec2 centre, glm::vec3 camera_forward, float units);

    // The world direction that points right on the screen (a clockwise quarter turn from `up`,
    // seen from above, in the engine's left-handed frame: facing +z, +x is to the right).
    glm::vec2 right() const { return {up.y, -up.x}; }
    int middle_column() const { return area.x + area.w / 2; }
    int middle_row() const { return area.y + area.h / 2; }

    // The cell a world point falls in (possibly outside the area).
    glm::ivec2 to_cell(glm::vec2 world) const;
    // The world point at the middle of a cell.
    glm::vec2 to_world(int column, int row) const;
    // A direction on the screen (x right, y up) as a world direction, and back.
    glm::vec2 to_world_direction(glm::vec2 screen) const {
        return screen.x * right() + screen.y * up;
    }
    glm::vec2 to_screen_direction(glm::vec2 world) const {
        return {glm::dot(world, right()), glm::dot(world, up)};
    }
    bool visible(glm::ivec2 cell) const { return area.contains(cell.x, cell.y); }
    // Where the line from the middle towards an off-map cell leaves the area: the cell on the
    // area's border in that direction, for pointing at what lies beyond it.
    glm::ivec2 edge_towards(glm::ivec2 cell) const;
};

// The side the map is seen from: the quarter (+z, +x, -z or -x up) the camera looks towards. A
// character grid turned by any angle shimmers as a following camera swings, so the view turns in
// quarters, and only once the camera has swung well past the middle between two (by `margin`
// degrees), so a camera looking along a diagonal does not flip it back and forth. A camera looking
// straight down keeps the quarter it had.
glm::vec2 quarter_towards(glm::vec2 previous_up, glm::vec3 camera_forward, float margin = 10);

// One of '^', '>', 'v', '<' for a heading on the screen (x right, y up).
char heading_arrow(glm::vec2 screen_direction);

}  // namespace app::term
