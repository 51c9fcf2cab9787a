#pragma once
// A terrain surface given by heights on a regular grid. Local coordinates: sample (i, j) sits at
// x = i * cell_size, z = j * cell_size, so the terrain spans [0, size_x] x [0, size_z] from its
// corner, the way terrains are placed in a scene (the object position is the corner).
//
// Each cell is split into two triangles along the diagonal from (i, j) to (i+1, j+1). Heights,
// normals, ray casts, overlaps and the navigation mesh all use those same triangles, so a body
// resting on the ground, a ray hitting it and an agent walking on it agree on the height.
#include <algorithm>
#include <functional>
#include <vector>

#include "engine/geometry.hpp"

namespace eng {

class HeightField {
  public:
    HeightField() = default;
    // `heights` holds samples_x * samples_z values, row by row along x (index i + j * samples_x).
    // Fewer than 2 samples on an axis, a cell size that is not positive, or a wrong count of
    // heights gives an empty field (no surface anywhere).
    HeightField(int samples_x, int samples_z, float cell_size, std::vector<float> heights);

    // A field sampled from a function of local (x, z).
    static HeightField from_function(int samples_x, int samples_z, float cell_size,
                                     const std::function<float(float, float)>& height);

    bool empty() const { return heights_.empty(); }
    int samples_x() const { return nx_; }
    int samples_z() const { return nz_; }
    float cell_size() const { return cell_; }
    float size_x() const { return (nx_ - 1) * cell_; }
    float size_z() const { return (nz_ - 1) * cell_; }
    float sample(int i, int j) const { return heights_[static_cast<size_t>(i + j * nx_)]; }
    float min_height() const { return min_h_; }
    float max_height() const { return max_h_; }
    Aabb local_bounds() const { return {{0.0f, min_h_, 0.0f}, {size_x(), max_h_, size_z()}}; }

    // True when local (x, z) lies over the field.
    bool contains(float x, float z) const;
    // Height of the surface at local (x, z); coordinates outside are clamped to the edge.
    float height_at(float x, float z) const;
    // Upward unit normal of the surface triangle under local (x, z) (clamped like height_at).
    glm::vec3 normal_at(float x, float z) const;
    // Height and normal together (one lookup).
    float surface_at(float x, float z, glm::vec3& normal) const;
    // The two triangles of cell (i, j), in local coordinates, wound so that their normals point up.
    void cell_triangles(int i, int j, Triangle& first, Triangle& second) const;

    // A ray in local coordinates hits the surface only from above; a ray starting below the
    // surface (inside the ground) finds nothing.
    bool raycast(const glm::vec3& origin, const glm::vec3& direction, float max_distance,
                 RayHit& hit) const;

    // Whether a shape (local coordinates) touches the ground: it reaches the surface or lies under
    // it.
    bool overlaps(const Sphere& s) const;
    bool overlaps(const Capsule& c) const;
    bool overlaps(const Box& b) const;

    // A height no part of the surface over the local rectangle [x0, x1] x [z0, z1] rises above:
    // the highest sample of the blocks of cells the rectangle touches, so it is quick and can be
    // a little high, never low.
    float height_bound_in(float x0, float z0, float x1, float z1) const {
        if (block_max_.empty()) return -3.0e38f;
        const int bi0 = block_index(x0, blocks_x_), bi1 = block_index(x1, blocks_x_);
        const int bj0 = block_index(z0, blocks_z_), bj1 = block_index(z1, blocks_z_);
        float m = block_max_[static_cast<size_t>(bi0 + bj0 * blocks_x_)];
        for (int bj = bj0; bj <= bj1; ++bj)
            for (int bi = bi0; bi <= bi1; ++bi)
                m = std::max(m, block_max_[static_cast<size_t>(bi + bj * blocks_x_)]);
        return m;
    }

  private:
    template <typename Shape>
    bool overlaps_shape(const Shape& s, const Aabb& box, const glm::vec3& inside_probe) const;
    void cell_range(float x0, float z0, float x1, float z1, int& i0, int& j0, int& i1,
                    int& j1) const;

    int nx_ = 0;
    int nz_ = 0;
    float cell_ = 1.0f;
    float min_h_ = 0.0f;
    float max_h_ = 0.0f;
    std::vector<float> heights_;
    int block_index(float v, int blocks) const {
        const float b = v * inv_block_;
        return b <= 0.0f ? 0
                         : (b >= static_cast<float>(blocks - 1) ? blocks - 1 : static_cast<int>(b));
    }
    static constexpr int kBlock = 8;  // cells per block edge
    int blocks_x_ = 0;
    int blocks_z_ = 0;
    float inv_block_ = 0.0f;
    std::vector<float> block_max_;
};

}  // namespace eng
