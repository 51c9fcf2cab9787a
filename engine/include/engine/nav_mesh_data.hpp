#pragma once
// A navigation mesh of one scene, built with Recast from the terrain's height field and the box
// obstacles standing on it, and queried with Detour. The mesh is tiled, so large terrains build in
// bounded pieces (in parallel on big terrains) and queries stay local.
//
// The walkable surface is the terrain itself: heights that the mesh reports over the terrain are
// taken from the height field, so a point found on the mesh, an agent walking there and a body
// resting there all agree on the height.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/geometry.hpp"
#include "engine/height_field.hpp"

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace eng {

struct NavBuildSettings {
    float cell_size = 0.3f;     // voxel edge on the ground plane
    float cell_height = 0.2f;   // voxel height
    float agent_radius = 0.5f;  // the mesh keeps this far from obstacles and ledges
    float agent_height = 2.0f;  // clearance needed under overhangs
    float max_climb = 0.9f;     // highest step an agent takes
    float max_slope = 45.0f;    // degrees; steeper ground is not walkable
    int tile_size = 64;         // tile edge in cells
    float edge_max_length = 12.0f;
    float edge_max_error = 1.3f;
    float region_min_size = 8.0f;  // cells; smaller islands are dropped
    float region_merge_size = 20.0f;
    float detail_sample_distance = 6.0f;   // in cells
    float detail_sample_max_error = 1.0f;  // in cell heights
    // Worker threads for the tiles. 1 (the default) builds on the calling thread, so nothing
    // starts threads behind a caller's back; 0 takes the cores this process may run on, at most
    // kMaxAutoThreads, for meshes of 256 tiles or more (the executable asks for that unless its
    // settings say otherwise). More workers than that only queue for a loaded machine's cores.
    int threads = 1;
    static constexpr int kMaxAutoThreads = 8;
};

// A terrain placed with its corner at `origin`.
struct NavTerrain {
    std::shared_ptr<const HeightField> field;
    glm::vec3 origin{0.0f};
};

// What the mesh is built from: the terrains (one or several, apart or touching) and the obstacles
// standing on them. Only the tiles over some terrain are built, so terrains far apart cost no more
// than each on its own.
struct NavBuildInput {
    std::vector<NavTerrain> terrains;
    std::vector<Box> obstacles;
};

// The cores this process may run on (its affinity mask), at least 1.
int available_cores();

class NavMeshData {
  public:
    ~NavMeshData();
    NavMeshData(const NavMeshData&) = delete;
    NavMeshData& operator=(const NavMeshData&) = delete;

    // Builds the mesh; on failure returns null and says why in `error`.
    static std::unique_ptr<NavMeshData> build(const NavBuildInput& input,
                                              const NavBuildSettings& settings,
                                              std::string* error = nullptr);

    // Builds keep the tiles they made for later builds while those fit in a small budget (the
    // story levels' plains); this drops them, so the next build starts cold.
    static void forget_kept_tiles();

    // How many threads build a mesh of `tiles` tiles with the `threads` setting.
    static int build_workers(int threads, int tiles);

    // The nearest point of the mesh within `max_distance` of `point` (straight-line distance).
    // When there is none, `out` is `point` itself and the result is false.
    bool sample_position(const glm::vec3& point, float max_distance, glm::vec3& out) const;

    // The corners of the shortest walkable path from `from` to `to` (both ends included). The path
    // ends at the point of the mesh nearest to `to` that can be reached. False when either end is
    // off the mesh.
    bool find_path(const glm::vec3& from, const glm::vec3& to,
                   std::vector<glm::vec3>& corners) const;

    // The mesh's height at a point on it: the height of the terrain under the point, where the
    // point lies on one.
    float surface_height(const glm::vec3& on_mesh) const;

    const NavBuildSettings& settings() const { return settings_; }
    int tile_count() const { return tile_count_; }
    int polygon_count() const { return polygon_count_; }

    // For the agents, which steer with Detour directly through queries of their own: a built mesh
    // is never changed, so one mesh can serve several engines (a cached mesh does).
    dtNavMesh* detour_mesh() const { return mesh_; }
    const dtQueryFilter& filter() const;

  private:
    NavMeshData() = default;
    // Nearest mesh point in the box around `point` nearer than sqrt(dist_sq); updates both.
    bool sample_within(const glm::vec3& point, const glm::vec3& half_extents, glm::vec3& out,
                       float& dist_sq) const;

    NavBuildSettings settings_;
    std::vector<NavTerrain> terrains_;
    dtNavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    // Path searches write the query's node pool; the nearest-point search only reads the mesh.
    mutable std::mutex path_mutex_;
    std::unique_ptr<dtQueryFilter> filter_;
    int tile_count_ = 0;
    int polygon_count_ = 0;
};

}  // namespace eng
