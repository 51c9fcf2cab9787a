/*
 * Holds a regular grid of heights over the xz plane, with its first sample at the local origin,
 * and answers point, ray and shape queries against the surface it forms. A cell is split into two
 * triangles along the diagonal from its (i, j) corner to its (i + 1, j + 1) corner; surface_at and
 * cell_triangles must keep the same split, or heights would disagree with ray hits and overlaps.
 * Ray and shape queries narrow the work to a run of cells, skip a cell whose highest corner is too
 * low, and test triangles last.
 */
#include "engine/height_field.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace eng {

HeightField::HeightField(int samples_x, int samples_z, float cell_size,
                         std::vector<float> heights) {
    // Bad input leaves the members at their defaults, the same state from_function returns for too
    // few samples. Writing !(cell_size > 0.0f) also rejects NaN, and the casts come before the
    // product so that it cannot overflow an int.
    if (samples_x < 2 || samples_z < 2 || !(cell_size > 0.0f) ||
        heights.size() != static_cast<size_t>(samples_x) * static_cast<size_t>(samples_z))
        return;
    nx_ = samples_x;
    nz_ = samples_z;
    cell_ = cell_size;
    heights_ = std::move(heights);
    auto [lo, hi] = std::minmax_element(heights_.begin(), heights_.end());
    min_h_ = *lo;
    max_h_ = *hi;
    // Block maxima include the samples on the far edges, so a block bounds all its cells.
    blocks_x_ = (nx_ - 2) / kBlock + 1;
    // Counts cells, which are one fewer than samples, and rounds up. If kBlock were 8, 17 samples
    // make 16 cells and (17 - 2) / 8 + 1 = 2 blocks, while 18 samples need a third.
    blocks_z_ = (nz_ - 2) / kBlock + 1;
    const int blocks_z = blocks_z_;
    inv_block_ = 1.0f / (kBlock * cell_);
    block_max_.assign(static_cast<size_t>(blocks_x_ * blocks_z),
                      -std::numeric_limits<float>::max());
    for (int j = 0; j < nz_; ++j)
        for (int i = 0; i < nx_; ++i) {
            float h = sample(i, j);
            // A sample on the line between two blocks counts for both. If kBlock were 8, j = 8
            // gives blocks 0 to 1 and j = 9 gives block 1 alone. The upper limit matters for the
            // last sample: with 17 of them, 16 / 8 = 2 is cut back to block 1.
            for (int bj = std::max(0, (j - 1) / kBlock); bj <= std::min(blocks_z - 1, j / kBlock);
                 ++bj)
                for (int bi = std::max(0, (i - 1) / kBlock);
                     bi <= std::min(blocks_x_ - 1, i / kBlock); ++bi) {
                    float& m = block_max_[static_cast<size_t>(bi + bj * blocks_x_)];
                    m = std::max(m, h);
                }
        }
}

HeightField HeightField::from_function(int samples_x, int samples_z, float cell_size,
                                       const std::function<float(float, float)>& height) {
    // Checked before the allocation, since a negative count cast to size_t would ask for a huge
    // vector.
    if (samples_x < 2 || samples_z < 2) return {};
    std::vector<float> h(static_cast<size_t>(samples_x) * static_cast<size_t>(samples_z));
    for (int j = 0; j < samples_z; ++j)
        for (int i = 0; i < samples_x; ++i)
            h[static_cast<size_t>(i + j * samples_x)] = height(i * cell_size, j * cell_size);
    return HeightField(samples_x, samples_z, cell_size, std::move(h));
}

// Both far edges count as inside, and a NaN coordinate fails the comparisons. Height plays no
// part.
bool HeightField::contains(float x, float z) const {
    return !empty() && x >= 0.0f && z >= 0.0f && x <= size_x() && z <= size_z();
}

namespace {

// A cell's indices and the position within it as fractions from 0 to 1; 1 occurs just on a far
// edge.
struct CellPos {
    int i, j;
    float fx, fz;
};

// Points off the field are pulled to the nearest edge. The index stops at nx - 2 so that i + 1 is
// still a sample: with nx = 5 and cell = 2, x = 8 gives gx = 4, i = 3 and fx = 1.
CellPos locate(float x, float z, int nx, int nz, float cell) {
    float gx = std::clamp(x / cell, 0.0f, static_cast<float>(nx - 1));
    float gz = std::clamp(z / cell, 0.0f, static_cast<float>(nz - 1));
    int i = std::min(static_cast<int>(gx), nx - 2);
    int j = std::min(static_cast<int>(gz), nz - 2);
    return {i, j, gx - i, gz - j};
}

}  // namespace

float HeightField::height_at(float x, float z) const {
    glm::vec3 unused;
    return surface_at(x, z, unused);
}

glm::vec3 HeightField::normal_at(float x, float z) const {
    glm::vec3 n;
    surface_at(x, z, n);
    return n;
}

float HeightField::surface_at(float x, float z, glm::vec3& normal) const {
    if (empty()) {
        normal = {0.0f, 1.0f, 0.0f};
        return 0.0f;
    }
    CellPos c = locate(x, z, nx_, nz_, cell_);
    float h00 = sample(c.i, c.j), h10 = sample(c.i + 1, c.j), h01 = sample(c.i, c.j + 1),
          h11 = sample(c.i + 1, c.j + 1);
    float dx, dz;  // slopes of the triangle under the point
    // With h00 = 0, h10 = 2, h01 = 1 and h11 = 4, the point (0.75, 0.25) uses dx = 2 and dz = 2,
    // giving height 2. On the diagonal both branches give the same height, so the surface has no
    // step there.
    if (c.fx >= c.fz) {
        dx = h10 - h00;
        dz = h11 - h10;
    } else {
        dz = h01 - h00;
        dx = h11 - h01;
    }
    // The slopes are per cell, so dividing by the cell size makes them rise per unit of length.
    // The y part stays positive, so the normal points upward.
    normal = glm::normalize(glm::vec3(-dx / cell_, 1.0f, -dz / cell_));
    return h00 + c.fx * dx + c.fz * dz;
}

// Both triangles list their corners so that the cross product of the edges from the first corner
// to the second and third points up.
void HeightField::cell_triangles(int i, int j, Triangle& first, Triangle& second) const {
    float x0 = i * cell_, x1 = (i + 1) * cell_, z0 = j * cell_, z1 = (j + 1) * cell_;
    glm::vec3 p00{x0, sample(i, j), z0}, p10{x1, sample(i + 1, j), z0};
    glm::vec3 p01{x0, sample(i, j + 1), z1}, p11{x1, sample(i + 1, j + 1), z1};
    first = {p00, p11, p10};   // the half with fx >= fz
    second = {p00, p01, p11};  // the half with fz > fx
}

// Gives inclusive cell indices. An area outside the field is clamped to edge cells, so callers
// must reject that case themselves, and must also rule out an empty field, where nx_ - 2 would be
// below the clamp's lower limit.
void HeightField::cell_range(float x0, float z0, float x1, float z1, int& i0, int& j0, int& i1,
                             int& j1) const {
    i0 = std::clamp(static_cast<int>(std::floor(x0 / cell_)), 0, nx_ - 2);
    j0 = std::clamp(static_cast<int>(std::floor(z0 / cell_)), 0, nz_ - 2);
    i1 = std::clamp(static_cast<int>(std::floor(x1 / cell_)), 0, nx_ - 2);
    j1 = std::clamp(static_cast<int>(std::floor(z1 / cell_)), 0, nz_ - 2);
}

bool HeightField::raycast(const glm::vec3& origin, const glm::vec3& direction, float max_distance,
                          RayHit& hit) const {
    if (empty()) return false;
    // A ray that starts under the ground reports no hit.
    if (contains(origin.x, origin.z) && origin.y < height_at(origin.x, origin.z)) return false;
    glm::vec3 inv{1.0f / direction.x, 1.0f / direction.y, 1.0f / direction.z};
    Aabb box = local_bounds();
    float t_enter;
    if (!ray_aabb(origin, inv, max_distance, box, t_enter)) return false;
    // Exit distance from the bounds, so the walk over the cells stops where the field ends.
    float t_exit = max_distance;
    for (int a = 0; a < 3; ++a) {
        // A ray parallel to this pair of planes never leaves through them, and 0 times infinity
        // would give NaN.
        if (std::isinf(inv[a])) continue;
        float t1 = (box.min[a] - origin[a]) * inv[a], t2 = (box.max[a] - origin[a]) * inv[a];
        t_exit = std::min(t_exit, std::max(t1, t2));
    }
    glm::vec3 p = origin + direction * t_enter;
    int i, j, ign0, ign1;
    cell_range(p.x, p.z, p.x, p.z, i, j, ign0, ign1);
    int step_x = direction.x > 0.0f ? 1 : (direction.x < 0.0f ? -1 : 0);
    int step_z = direction.z > 0.0f ? 1 : (direction.z < 0.0f ? -1 : 0);
    const float inf = std::numeric_limits<float>::infinity();
    // Distance along the ray to the next grid line. With cells of 2 and origin x = 3 in cell 1, a
    // unit direction of +x gives (4 - 3) * 1 = 1, and -x gives (2 - 3) * -1 = 1.
    float t_next_x = step_x == 0 ? inf : ((i + (step_x > 0 ? 1 : 0)) * cell_ - origin.x) * inv.x;
    float t_next_z = step_z == 0 ? inf : ((j + (step_z > 0 ? 1 : 0)) * cell_ - origin.z) * inv.z;
    float dt_x = step_x == 0 ? inf : cell_ * std::abs(inv.x);
    float dt_z = step_z == 0 ? inf : cell_ * std::abs(inv.z);
    float t_cell = t_enter;
    for (;;) {
        float t_out = std::min({t_next_x, t_next_z, t_exit});
        // The ray's lowest height over this cell against the cell's highest corner.
        float y_low = std::min(origin.y + direction.y * t_cell, origin.y + direction.y * t_out);
        float cell_top =
            std::max({sample(i, j), sample(i + 1, j), sample(i, j + 1), sample(i + 1, j + 1)});
        // Cells are visited in the order the ray crosses them, so the first one with a hit ends
        // the walk.
        if (y_low <= cell_top) {
            Triangle a, b;
            cell_triangles(i, j, a, b);
            RayHit ha, hb;
            bool got_a = eng::raycast(origin, direction, max_distance, a, ha);
            bool got_b = eng::raycast(origin, direction, max_distance, b, hb);
            if (got_a || got_b) {
                hit = (got_a && (!got_b || ha.distance <= hb.distance)) ? ha : hb;
                return true;
            }
        }
        if (t_out >= t_exit) return false;
        // On a tie z steps first; x then follows after a span of zero length, so the walk still
        // moves one cell at a time.
        if (t_next_x < t_next_z) {
            i += step_x;
            t_cell = t_next_x;
            t_next_x += dt_x;
        } else {
            j += step_z;
            t_cell = t_next_z;
            t_next_z += dt_z;
        }
        if (i < 0 || j < 0 || i > nx_ - 2 || j > nz_ - 2) return false;
    }
}

template <typename Shape>
bool HeightField::overlaps_shape(const Shape& s, const Aabb& box,
                                 const glm::vec3& inside_probe) const {
    if (empty()) return false;
    if (box.max.x < 0.0f || box.max.z < 0.0f || box.min.x > size_x() || box.min.z > size_z())
        return false;
    if (box.min.y > height_bound_in(box.min.x, box.min.z, box.max.x, box.max.z)) return false;
    int i0, j0, i1, j1;
    cell_range(box.min.x, box.min.z, box.max.x, box.max.z, i0, j0, i1, j1);
    // A shape wholly under the ground may touch no triangle, so a probe point at or below the
    // surface already counts as an overlap.
    if (contains(inside_probe.x, inside_probe.z) &&
        inside_probe.y <= height_at(inside_probe.x, inside_probe.z))
        return true;
    auto touches = [&](int i, int j) {
        float top =
            std::max({sample(i, j), sample(i + 1, j), sample(i, j + 1), sample(i + 1, j + 1)});
        if (box.min.y > top) return false;
        Triangle a, b;
        cell_triangles(i, j, a, b);
        return overlap(s, a) || overlap(s, b);
    };
    // A shape touching the ground mostly does so right under its probe: that cell first.
    int pi, pj, unused_i, unused_j;
    cell_range(inside_probe.x, inside_probe.z, inside_probe.x, inside_probe.z, pi, pj, unused_i,
               unused_j);
    // The probe's cell can lie outside the box's range; it is then not tried first. When it was
    // tried, the loop below skips it.
    const bool probed = pi >= i0 && pi <= i1 && pj >= j0 && pj <= j1;
    if (probed && touches(pi, pj)) return true;
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i)
            if (!(probed && i == pi && j == pj) && touches(i, j)) return true;
    return false;
}

bool HeightField::overlaps(const Sphere& s) const {
    return overlaps_shape(s, bounds(s), s.center);
}

bool HeightField::overlaps(const Capsule& c) const {
    // Probe the lower end: a capsule standing on its lower cap is inside once that cap is.
    return overlaps_shape(c, bounds(c), c.a.y < c.b.y ? c.a : c.b);
}

bool HeightField::overlaps(const Box& b) const {
    return overlaps_shape(b, bounds(b), b.center);
}

}  // namespace eng
