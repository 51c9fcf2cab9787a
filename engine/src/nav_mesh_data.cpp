#include "engine/nav_mesh_data.hpp"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

namespace eng {
namespace {

constexpr unsigned short kWalkFlag = 1;
constexpr int kMaxVertsPerPoly = 6;

struct HeightfieldDel {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDel {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDel {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDel {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDel {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

struct TileResult {
    unsigned char* data = nullptr;
    int size = 0;
    int tx = 0, tz = 0;
    bool failed = false;
    const char* error = "";
};

struct Layout {
    glm::vec3 bmin{0.0f}, bmax{0.0f};  // whole mesh
    int tile_size = 64;
    float tile_world = 0.0f;
};

// The outline of a box seen from above: the convex hull of its corners on the ground plane, as
// (x, y, z) triples counter-clockwise.
std::vector<float> footprint(const Box& b) {
    glm::mat3 m = glm::mat3_cast(b.rotation);
    std::vector<glm::vec2> pts;
    for (int k = 0; k < 8; ++k) {
        glm::vec3 p = b.center;
        for (int ax = 0; ax < 3; ++ax)
            p += m[ax] * (b.half_extents[ax] * ((k >> ax) & 1 ? 1.0f : -1.0f));
        pts.push_back({p.x, p.z});
    }
    std::sort(pts.begin(), pts.end(), [](const glm::vec2& a, const glm::vec2& c) {
        return a.x < c.x || (a.x == c.x && a.y < c.y);
    });
    auto cross = [](const glm::vec2& o, const glm::vec2& a, const glm::vec2& c) {
        return (a.x - o.x) * (c.y - o.y) - (a.y - o.y) * (c.x - o.x);
    };
    std::vector<glm::vec2> hull(2 * pts.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {  // lower chain, then upper chain
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    for (std::size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
        hull[k++] = pts[i - 1];
    }
    hull.resize(k > 1 ? k - 1 : k);
    std::vector<float> out;
    for (const auto& p : hull) out.insert(out.end(), {p.x, b.center.y, p.y});
    return out;
}

// Tiles that hold the same voxels and obstacles, seen from their own corner, come out the same:
// most tiles of a flat plain (every story level) are such tiles. So each tile is voxelised and
// built with its corner at the origin and moved into place afterwards; a tile built once serves
// every later one like it, and the mesh is the same whichever of them a worker built first.
struct TileKey {
    std::uint64_t a = 0, b = 0;
    bool operator==(const TileKey&) const = default;
};
struct TileKeyHash {
    std::size_t operator()(const TileKey& k) const {
        return static_cast<std::size_t>(k.a ^ (k.b * 0x9E3779B97F4A7C15ull));
    }
};

// Two independent 64-bit hashes, so that two different tiles passing for one is out of reach.
class TileHasher {
  public:
    void word(std::uint32_t w) {
        for (int i = 0; i < 4; ++i) a_ = (a_ ^ ((w >> (8 * i)) & 0xffu)) * 1099511628211ull;
        b_ = (b_ ^ w) * 0x9E3779B97F4A7C15ull;
        b_ ^= b_ >> 29;
    }
    void floats(const float* f, int n) {
        for (int i = 0; i < n; ++i) {
            std::uint32_t w;
            std::memcpy(&w, &f[i], sizeof w);
            word(w);
        }
    }
    TileKey key() const { return {a_, b_}; }

  private:
    std::uint64_t a_ = 14695981039346656037ull, b_ = 0x2545F4914F6CDD1Dull;
};

// The tiles one mesh build has made so far, in their own frame, shared by its workers. Every key
// starts from `context`, what else a tile's data depends on (the settings and the mesh's height
// range), so tiles from other builds can be offered too.
struct TileShare {
    struct Built {
        std::vector<unsigned char> data;  // empty: nothing walkable
    };
    std::mutex mutex;
    std::unordered_map<TileKey, Built, TileKeyHash> built;
    std::uint64_t context = 0;

    TileHasher hasher() const {
        TileHasher h;
        h.word(static_cast<std::uint32_t>(context));
        h.word(static_cast<std::uint32_t>(context >> 32));
        return h;
    }
};

// The tiles of the last builds, kept for the process while they fit in kKeptTileBytes: the ten
// story levels share one plain placed at ten places, so a later level's build finds its tiles
// here and only places them, and the mesh comes out byte for byte as a first build makes it. A
// build whose tiles do not fit (the open world's hills) leaves what is kept alone.
constexpr std::size_t kKeptTileBytes = 1u << 20;
struct KeptTiles {
    std::mutex mutex;
    std::unordered_map<TileKey, TileShare::Built, TileKeyHash> built;
};
KeptTiles& kept_tiles() {
    static KeptTiles kept;
    return kept;
}

std::uint64_t tile_context(const NavBuildSettings& s, const Layout& layout) {
    NavBuildSettings own = s;
    own.threads = 1;  // how many built it changes nothing in a tile
    std::uint64_t h = 14695981039346656037ull;
    auto add = [&h](const void* p, std::size_t n) {
        auto* c = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ c[i]) * 1099511628211ull;
    };
    add(&own, sizeof own);
    add(&layout.tile_size, sizeof layout.tile_size);
    add(&layout.tile_world, sizeof layout.tile_world);
    add(&layout.bmin.y, sizeof layout.bmin.y);
    add(&layout.bmax.y, sizeof layout.bmax.y);
    return h;
}

// Moves a tile built at the origin to its place in the mesh: the tile's corner at `corner`, its
// grid position (tx, tz).
void place_tile(unsigned char* data, int tx, int tz, const glm::vec3& corner) {
    auto* h = reinterpret_cast<dtMeshHeader*>(data);
    h->x = tx;
    h->y = tz;
    for (float* b : {h->bmin, h->bmax}) {
        b[0] += corner.x;
        b[2] += corner.z;
    }
    // The blob's layout, as Detour lays it out: header, vertices, polygons, links, detail
    // meshes, detail vertices, and then what holds no positions.
    const int header = dtAlign4(sizeof(dtMeshHeader));
    const int verts = dtAlign4(static_cast<int>(sizeof(float)) * 3 * h->vertCount);
    const int polys = dtAlign4(static_cast<int>(sizeof(dtPoly)) * h->polyCount);
    const int links = dtAlign4(static_cast<int>(sizeof(dtLink)) * h->maxLinkCount);
    const int details = dtAlign4(static_cast<int>(sizeof(dtPolyDetail)) * h->detailMeshCount);
    auto shift = [&](int offset, int count) {
        auto* v = reinterpret_cast<float*>(data + offset);
        for (int i = 0; i < count; ++i) {
            v[i * 3] += corner.x;
            v[i * 3 + 2] += corner.z;
        }
    };
    shift(header, h->vertCount);
    shift(header + verts + polys + links + details, h->detailVertCount);
}

// A tile's result from tile data built at the origin: a copy, moved into place.
TileResult placed_copy(const std::vector<unsigned char>& local, int tx, int tz,
                       const glm::vec3& corner) {
    TileResult out;
    out.tx = tx;
    out.tz = tz;
    if (local.empty()) return out;
    out.data = static_cast<unsigned char*>(dtAlloc(local.size(), DT_ALLOC_PERM));
    if (!out.data) {
        out.failed = true;
        out.error = "out of memory for a tile";
        return out;
    }
    std::memcpy(out.data, local.data(), local.size());
    out.size = static_cast<int>(local.size());
    place_tile(out.data, tx, tz, corner);
    return out;
}

// Rasterises the terrain cells and obstacles that touch one tile (plus its border) and runs the
// Recast pipeline on them, ending with Detour tile data, or no data for a tile with nothing
// walkable; or takes the tile from `share` when one like it was built already.
TileResult build_tile(const NavBuildInput& in, const NavBuildSettings& s, const Layout& layout,
                      int tx, int tz, TileShare& share) {
    TileResult out;
    out.tx = tx;
    out.tz = tz;
    rcContext ctx(false);
    rcConfig cfg{};
    cfg.cs = s.cell_size;
    cfg.ch = s.cell_height;
    cfg.walkableSlopeAngle = s.max_slope;
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agent_height / s.cell_height));
    cfg.walkableClimb = static_cast<int>(std::floor(s.max_climb / s.cell_height));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agent_radius / s.cell_size));
    cfg.maxEdgeLen = static_cast<int>(s.edge_max_length / s.cell_size);
    cfg.maxSimplificationError = s.edge_max_error;
    cfg.minRegionArea = static_cast<int>(s.region_min_size * s.region_min_size);
    cfg.mergeRegionArea = static_cast<int>(s.region_merge_size * s.region_merge_size);
    cfg.maxVertsPerPoly = kMaxVertsPerPoly;
    cfg.tileSize = layout.tile_size;
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;
    cfg.detailSampleDist =
        s.detail_sample_distance < 0.9f ? 0.0f : s.cell_size * s.detail_sample_distance;
    cfg.detailSampleMaxError = s.cell_height * s.detail_sample_max_error;

    // The tile's own frame: its corner at the origin; `world_min` and `world_max` are its
    // bounds, border included, where it stands.
    const glm::vec3 corner{layout.bmin.x + tx * layout.tile_world, 0.0f,
                           layout.bmin.z + tz * layout.tile_world};
    const float border = cfg.borderSize * cfg.cs;
    cfg.bmin[0] = -border;
    cfg.bmin[1] = layout.bmin.y;
    cfg.bmin[2] = -border;
    cfg.bmax[0] = layout.tile_world + border;
    cfg.bmax[1] = layout.bmax.y;
    cfg.bmax[2] = layout.tile_world + border;
    const float world_min[3] = {corner.x - border, cfg.bmin[1], corner.z - border};
    const float world_max[3] = {corner.x + layout.tile_world + border, cfg.bmax[1],
                                corner.z + layout.tile_world + border};

    // A tile wholly over one terrain that is level there, with no obstacle near, voxelises to one
    // span a column at that level however the terrain's cells fall: such tiles are known to be
    // alike without voxelising them (the middle of every story level).
    std::optional<TileKey> level_key;
    {
        const NavTerrain* under = nullptr;
        int touching = 0;
        for (const NavTerrain& t : in.terrains)
            if (!(world_max[0] < t.origin.x || world_min[0] > t.origin.x + t.field->size_x() ||
                  world_max[2] < t.origin.z || world_min[2] > t.origin.z + t.field->size_z())) {
                ++touching;
                under = &t;
            }
        bool clear = true;
        for (const Box& b : in.obstacles) {
            Aabb a = bounds(b);
            if (!(a.max.x < world_min[0] || a.min.x > world_max[0] || a.max.z < world_min[2] ||
                  a.min.z > world_max[2]))
                clear = false;
        }
        if (touching == 1 && clear) {
            const HeightField& hf = *under->field;
            const glm::vec3 o = under->origin;
            const bool inside = o.x < world_min[0] && o.x + hf.size_x() > world_max[0] &&
                                o.z < world_min[2] && o.z + hf.size_z() > world_max[2];
            if (inside) {
                const float c = hf.cell_size();
                auto cell = [](float v, float cs, int n) {
                    return std::clamp(static_cast<int>(std::floor(v / cs)), 0, n - 2);
                };
                int i0 = cell(world_min[0] - o.x, c, hf.samples_x()),
                    i1 = cell(world_max[0] - o.x, c, hf.samples_x()) + 1;
                int j0 = cell(world_min[2] - o.z, c, hf.samples_z()),
                    j1 = cell(world_max[2] - o.z, c, hf.samples_z()) + 1;
                const float h = hf.sample(i0, j0);
                bool level = true;
                for (int j = j0; j <= j1 && level; ++j)
                    for (int i = i0; i <= i1 && level; ++i) level = hf.sample(i, j) == h;
                if (level) {
                    TileHasher hasher = share.hasher();
                    hasher.word(0x4c4556u);  // apart from every voxel key
                    const float y = o.y + h;
                    hasher.floats(&y, 1);
                    level_key = hasher.key();
                    std::lock_guard lock(share.mutex);
                    if (auto it = share.built.find(*level_key); it != share.built.end())
                        return placed_copy(it->second.data, tx, tz, corner);
                }
            }
        }
    }

    std::unique_ptr<rcHeightfield, HeightfieldDel> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                       cfg.cs, cfg.ch)) {
        out.failed = true;
        out.error = "out of memory for the voxel grid";
        return out;
    }

    // Terrain triangles under the tile.
    for (const NavTerrain& terrain : in.terrains) {
        const HeightField& hf = *terrain.field;
        const glm::vec3 o = terrain.origin;
        if (world_max[0] < o.x || world_min[0] > o.x + hf.size_x() || world_max[2] < o.z ||
            world_min[2] > o.z + hf.size_z())
            continue;
        float c = hf.cell_size();
        auto cell = [](float v, float cs, int n) {
            return std::clamp(static_cast<int>(std::floor(v / cs)), 0, n - 2);
        };
        int i0 = cell(world_min[0] - o.x, c, hf.samples_x()),
            i1 = cell(world_max[0] - o.x, c, hf.samples_x());
        int j0 = cell(world_min[2] - o.z, c, hf.samples_z()),
            j1 = cell(world_max[2] - o.z, c, hf.samples_z());
        int vx = i1 - i0 + 2, vz = j1 - j0 + 2;
        std::vector<float> verts(static_cast<size_t>(vx * vz * 3));
        for (int j = 0; j < vz; ++j)
            for (int i = 0; i < vx; ++i) {
                float* v = &verts[static_cast<size_t>((i + j * vx) * 3)];
                v[0] = o.x + (i0 + i) * c - corner.x;
                v[1] = o.y + hf.sample(i0 + i, j0 + j);
                v[2] = o.z + (j0 + j) * c - corner.z;
            }
        std::vector<int> tris;
        tris.reserve(static_cast<size_t>((vx - 1) * (vz - 1) * 6));
        for (int j = 0; j + 1 < vz; ++j)
            for (int i = 0; i + 1 < vx; ++i) {
                int v00 = i + j * vx, v10 = v00 + 1, v01 = v00 + vx, v11 = v01 + 1;
                // The same split and winding as the height field's own triangles (normals up).
                tris.insert(tris.end(), {v00, v11, v10, v00, v01, v11});
            }
        int nt = static_cast<int>(tris.size() / 3);
        std::vector<unsigned char> areas(static_cast<size_t>(nt), 0);
        rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), vx * vz, tris.data(),
                                nt, areas.data());
        if (!rcRasterizeTriangles(&ctx, verts.data(), vx * vz, tris.data(), areas.data(), nt,
                                  *solid, cfg.walkableClimb)) {
            out.failed = true;
            out.error = "could not rasterise the terrain";
            return out;
        }
    }

    // Obstacles are solid and never walkable, top included.
    static const int kBoxTris[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                     2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    static const unsigned char kNullAreas[12] = {};
    std::vector<Box> obstacles;  // those touching the tile, in its frame
    for (const Box& world : in.obstacles) {
        Aabb a = bounds(world);
        if (a.max.x < world_min[0] || a.min.x > world_max[0] || a.max.z < world_min[2] ||
            a.min.z > world_max[2])
            continue;
        Box b = world;
        b.center -= corner;
        obstacles.push_back(b);
        float v[24];
        glm::mat3 m = glm::mat3_cast(b.rotation);
        for (int k = 0; k < 8; ++k) {
            glm::vec3 p = b.center;
            for (int ax = 0; ax < 3; ++ax)
                p += m[ax] * (b.half_extents[ax] * ((k >> ax) & 1 ? 1.0f : -1.0f));
            v[k * 3] = p.x;
            v[k * 3 + 1] = p.y;
            v[k * 3 + 2] = p.z;
        }
        rcRasterizeTriangles(&ctx, v, 8, kBoxTris, kNullAreas, 12, *solid, cfg.walkableClimb);
    }

    // The tile's key: its voxels and its obstacles in its own frame.
    TileHasher hasher = share.hasher();
    for (int z = 0; z < solid->height; ++z)
        for (int x = 0; x < solid->width; ++x) {
            for (const rcSpan* sp = solid->spans[x + z * solid->width]; sp; sp = sp->next)
                hasher.word(sp->smin | (sp->smax << 13) | (sp->area << 26));
            hasher.word(0xffffffffu);
        }
    for (const Box& b : obstacles) {
        hasher.floats(&b.center.x, 3);
        hasher.floats(&b.half_extents.x, 3);
        hasher.floats(&b.rotation.x, 4);
    }
    const TileKey key = hasher.key();
    {
        std::lock_guard lock(share.mutex);
        if (auto it = share.built.find(key); it != share.built.end())
            return placed_copy(it->second.data, tx, tz, corner);
    }
    // Built here in the tile's frame, kept for tiles like it, then moved into place.
    auto done = [&](TileResult local) {
        if (local.failed) return local;
        std::vector<unsigned char> bytes;
        if (local.data) bytes.assign(local.data, local.data + local.size);
        {
            std::lock_guard lock(share.mutex);
            share.built.try_emplace(key, TileShare::Built{bytes});
            if (level_key) share.built.try_emplace(*level_key, TileShare::Built{bytes});
        }
        if (local.data) place_tile(local.data, tx, tz, corner);
        return local;
    };

    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, CompactDel> chf(rcAllocCompactHeightfield());
    if (!chf ||
        !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
        out.failed = true;
        out.error = "could not build the compact voxel grid";
        return out;
    }
    solid.reset();
    // Recast voxelises surfaces, not volumes: ground inside an obstacle keeps its own span with
    // the obstacle's faces far above and below it. Clear everything within each obstacle's
    // footprint and height range so such ground is not walkable.
    for (const Box& b : obstacles) {
        Aabb a = bounds(b);
        std::vector<float> hull = footprint(b);
        rcMarkConvexPolyArea(&ctx, hull.data(), static_cast<int>(hull.size() / 3), a.min.y, a.max.y,
                             RC_NULL_AREA, *chf);
    }
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) ||
        !rcBuildLayerRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea)) {
        out.failed = true;
        out.error = "could not build the walkable regions";
        return out;
    }
    std::unique_ptr<rcContourSet, ContourDel> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) {
        out.failed = true;
        out.error = "could not trace the region outlines";
        return out;
    }
    if (cset->nconts == 0) return done(out);  // nothing walkable here
    std::unique_ptr<rcPolyMesh, PolyMeshDel> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) {
        out.failed = true;
        out.error = "could not build the polygons";
        return out;
    }
    std::unique_ptr<rcPolyMeshDetail, DetailDel> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                         cfg.detailSampleMaxError, *dmesh)) {
        out.failed = true;
        out.error = "could not build the height detail";
        return out;
    }
    if (pmesh->npolys == 0) return done(out);
    if (pmesh->nverts >= 0xffff) {
        out.failed = true;
        out.error = "a tile has too many vertices; use a smaller tile size";
        return out;
    }
    for (int i = 0; i < pmesh->npolys; ++i)
        pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

    dtNavMeshCreateParams p{};
    p.verts = pmesh->verts;
    p.vertCount = pmesh->nverts;
    p.polys = pmesh->polys;
    p.polyAreas = pmesh->areas;
    p.polyFlags = pmesh->flags;
    p.polyCount = pmesh->npolys;
    p.nvp = pmesh->nvp;
    p.detailMeshes = dmesh->meshes;
    p.detailVerts = dmesh->verts;
    p.detailVertsCount = dmesh->nverts;
    p.detailTris = dmesh->tris;
    p.detailTriCount = dmesh->ntris;
    p.walkableHeight = s.agent_height;
    p.walkableRadius = s.agent_radius;
    p.walkableClimb = s.max_climb;
    p.tileX = 0;  // set where the tile is placed
    p.tileY = 0;
    p.tileLayer = 0;
    std::copy(pmesh->bmin, pmesh->bmin + 3, p.bmin);
    std::copy(pmesh->bmax, pmesh->bmax + 3, p.bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    if (!dtCreateNavMeshData(&p, &out.data, &out.size)) {
        out.failed = true;
        out.error = "could not pack a tile";
        return out;
    }
    return done(out);
}

unsigned int ilog2_ceil(unsigned int v) {
    unsigned int bits = 0;
    while ((1u << bits) < v) ++bits;
    return bits;
}

// Collects the nearest point of the polygons a box query touches.
class NearestPolygon : public dtPolyQuery {
  public:
    NearestPolygon(const dtNavMeshQuery& q, const glm::vec3& p, const NavMeshData& mesh,
                   float best_sq_limit, float slack)
        : best_sq(best_sq_limit), query_(q), point_(p), mesh_(mesh), slack_(slack) {}

    void process(const dtMeshTile* tile, dtPoly** polys, dtPolyRef* refs, int count) override {
        for (int i = 0; i < count; ++i) {
            const dtPoly* poly = polys[i];
            // Cheap lower bound first: the distance to the box around the polygon's outline and
            // its height detail. Most polygons a large search box touches end here.
            glm::vec3 lo{std::numeric_limits<float>::max()}, hi{-std::numeric_limits<float>::max()};
            for (int k = 0; k < poly->vertCount; ++k) {
                const float* v = &tile->verts[poly->verts[k] * 3];
                lo = glm::min(lo, glm::vec3(v[0], v[1], v[2]));
                hi = glm::max(hi, glm::vec3(v[0], v[1], v[2]));
            }
            const dtPolyDetail& pd = tile->detailMeshes[poly - tile->polys];
            for (unsigned k = 0; k < pd.vertCount; ++k) {
                float y = tile->detailVerts[(pd.vertBase + k) * 3 + 1];
                lo.y = std::min(lo.y, y);
                hi.y = std::max(hi.y, y);
            }
            // The reported height may be the terrain's, which the mesh follows within a voxel.
            lo.y -= slack_;
            hi.y += slack_;
            glm::vec3 gap = glm::max(glm::max(lo - point_, point_ - hi), glm::vec3(0.0f));
            if (glm::dot(gap, gap) >= best_sq) continue;
            float closest[3];
            if (dtStatusFailed(query_.closestPointOnPoly(refs[i], &point_.x, closest, nullptr)))
                continue;
            glm::vec3 c{closest[0], closest[1], closest[2]};
            c.y = mesh_.surface_height(c);
            glm::vec3 d = c - point_;
            float d2 = glm::dot(d, d);
            if (d2 < best_sq) {
                best_sq = d2;
                best = c;
                ref = refs[i];
            }
        }
    }

    float best_sq = std::numeric_limits<float>::max();
    glm::vec3 best{0.0f};
    dtPolyRef ref = 0;

  private:
    const dtNavMeshQuery& query_;
    glm::vec3 point_;
    const NavMeshData& mesh_;
    float slack_;
};

bool finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

int available_cores() {
    // A container or `taskset` may give the process fewer cores than the machine has.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void NavMeshData::forget_kept_tiles() {
    KeptTiles& kept = kept_tiles();
    std::lock_guard lock(kept.mutex);
    kept.built.clear();
}

int NavMeshData::build_workers(int threads, int tiles) {
    int workers = threads;
    if (workers <= 0) {
        int cores = std::min(available_cores(), NavBuildSettings::kMaxAutoThreads);
        workers = tiles >= 256 ? std::min(cores, tiles / 16) : 1;
    }
    return std::clamp(workers, 1, std::max(1, tiles));
}

NavMeshData::~NavMeshData() {
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
}

const dtQueryFilter& NavMeshData::filter() const {
    return *filter_;
}

std::unique_ptr<NavMeshData> NavMeshData::build(const NavBuildInput& input,
                                                const NavBuildSettings& settings_in,
                                                std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<NavMeshData> {
        if (error) *error = why;
        return nullptr;
    };
    std::vector<NavTerrain> terrains;
    for (const NavTerrain& t : input.terrains)
        if (t.field && !t.field->empty()) terrains.push_back(t);
    if (terrains.empty()) return fail("no terrain to build on");
    NavBuildSettings s = settings_in;
    if (!(s.cell_size > 0.0f) || !(s.cell_height > 0.0f) || s.tile_size < 8 ||
        !(s.agent_height > 0.0f) || s.agent_radius < 0.0f || s.max_climb < 0.0f)
        return fail("invalid navigation build settings");

    Layout layout;
    layout.bmin = glm::vec3(std::numeric_limits<float>::max());
    layout.bmax = glm::vec3(-std::numeric_limits<float>::max());
    for (const NavTerrain& t : terrains) {
        const HeightField& hf = *t.field;
        layout.bmin =
            glm::min(layout.bmin, t.origin + glm::vec3(0.0f, hf.min_height() - 1.0f, 0.0f));
        layout.bmax = glm::max(
            layout.bmax, t.origin + glm::vec3(hf.size_x(), hf.max_height() + s.agent_height + 1.0f,
                                              hf.size_z()));
    }
    for (const Box& b : input.obstacles) {
        Aabb a = bounds(b);
        layout.bmin.y = std::min(layout.bmin.y, a.min.y);
        layout.bmax.y = std::max(layout.bmax.y, a.max.y);
    }
    if ((layout.bmax.y - layout.bmin.y) / s.cell_height >= RC_SPAN_MAX_HEIGHT)
        return fail("the terrain is too tall for the cell height");
    // The tiles over some terrain, fewer than 32-bit polygon references can address.
    std::vector<std::pair<int, int>> wanted;
    layout.tile_size = s.tile_size;
    for (;;) {
        layout.tile_world = layout.tile_size * s.cell_size;
        wanted.clear();
        for (const NavTerrain& t : terrains) {
            glm::vec3 lo = t.origin - layout.bmin;
            int x0 = static_cast<int>(std::floor(lo.x / layout.tile_world));
            int z0 = static_cast<int>(std::floor(lo.z / layout.tile_world));
            int x1 = std::max(
                x0,
                static_cast<int>(std::ceil((lo.x + t.field->size_x()) / layout.tile_world)) - 1);
            int z1 = std::max(
                z0,
                static_cast<int>(std::ceil((lo.z + t.field->size_z()) / layout.tile_world)) - 1);
            for (int z = z0; z <= z1; ++z)
                for (int x = x0; x <= x1; ++x) wanted.push_back({z, x});
        }
        std::sort(wanted.begin(), wanted.end());
        wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
        if (wanted.size() <= 4096) break;
        layout.tile_size *= 2;
    }
    s.tile_size = layout.tile_size;
    int tiles = static_cast<int>(wanted.size());
    NavBuildInput in{terrains, input.obstacles};

    std::vector<TileResult> results(static_cast<size_t>(tiles));
    const int workers = build_workers(s.threads, tiles);
    std::atomic<int> next{0};
    TileShare share;
    share.context = tile_context(s, layout);
    {
        KeptTiles& kept = kept_tiles();
        std::lock_guard lock(kept.mutex);
        share.built = kept.built;
    }
    auto work = [&] {
        for (int k = next.fetch_add(1); k < tiles; k = next.fetch_add(1))
            results[static_cast<size_t>(k)] =
                build_tile(in, s, layout, wanted[k].second, wanted[k].first, share);
    };
    if (workers == 1) {
        work();
    } else {
        std::vector<std::thread> pool;
        for (int w = 0; w < workers; ++w) pool.emplace_back(work);
        for (auto& t : pool) t.join();
    }

    auto free_results = [&] {
        for (auto& r : results) dtFree(r.data);
    };
    for (const auto& r : results) {
        if (r.failed) {
            std::string why = r.error;
            free_results();
            return fail(why);
        }
    }
    {
        std::size_t bytes = 0;
        for (const auto& [key, tile] : share.built) bytes += tile.data.size() + sizeof key;
        if (bytes <= kKeptTileBytes) {
            KeptTiles& kept = kept_tiles();
            std::lock_guard lock(kept.mutex);
            kept.built = std::move(share.built);
        }
    }

    std::unique_ptr<NavMeshData> nav(new NavMeshData());
    nav->settings_ = s;
    nav->terrains_ = std::move(terrains);
    nav->mesh_ = dtAllocNavMesh();
    nav->query_ = dtAllocNavMeshQuery();
    nav->filter_ = std::make_unique<dtQueryFilter>();
    if (!nav->mesh_ || !nav->query_) {
        free_results();
        return fail("out of memory for the navigation mesh");
    }
    unsigned int tile_bits = ilog2_ceil(static_cast<unsigned int>(tiles));
    unsigned int poly_bits = 22 - tile_bits;
    dtNavMeshParams params{};
    params.orig[0] = layout.bmin.x;
    params.orig[1] = layout.bmin.y;
    params.orig[2] = layout.bmin.z;
    params.tileWidth = layout.tile_world;
    params.tileHeight = layout.tile_world;
    params.maxTiles = 1 << tile_bits;
    params.maxPolys = 1 << poly_bits;
    if (dtStatusFailed(nav->mesh_->init(&params))) {
        free_results();
        return fail("could not set up the navigation mesh");
    }
    for (auto& r : results) {
        if (!r.data) continue;
        const auto* header = reinterpret_cast<const dtMeshHeader*>(r.data);
        if (header->polyCount > params.maxPolys) {
            free_results();
            return fail("a tile has too many polygons; use a smaller tile size");
        }
        nav->polygon_count_ += header->polyCount;
        if (dtStatusFailed(nav->mesh_->addTile(r.data, r.size, DT_TILE_FREE_DATA, 0, nullptr))) {
            free_results();
            return fail("could not add a tile to the navigation mesh");
        }
        r.data = nullptr;  // owned by the mesh now
        ++nav->tile_count_;
    }
    if (dtStatusFailed(nav->query_->init(nav->mesh_, 4096)))
        return fail("could not set up navigation queries");
    return nav;
}

float NavMeshData::surface_height(const glm::vec3& p) const {
    // The mesh follows the voxelised ground within about a voxel; anything farther off is another
    // surface than a terrain.
    float tolerance = std::max(settings_.max_climb, 4.0f * settings_.cell_height);
    float best = p.y, off = tolerance;
    for (const NavTerrain& t : terrains_) {
        float lx = p.x - t.origin.x, lz = p.z - t.origin.z;
        if (!t.field->contains(lx, lz)) continue;
        float h = t.field->height_at(lx, lz) + t.origin.y;
        if (std::abs(p.y - h) <= off) {
            off = std::abs(p.y - h);
            best = h;
        }
    }
    return best;
}

bool NavMeshData::sample_within(const glm::vec3& point, const glm::vec3& half_extents,
                                glm::vec3& out, float& dist_sq) const {
    float slack = std::max(settings_.max_climb, 4.0f * settings_.cell_height);
    NearestPolygon nearest(*query_, point, *this, dist_sq, slack);
    query_->queryPolygons(&point.x, &half_extents.x, filter_.get(), &nearest);
    if (!nearest.ref) return false;
    out = nearest.best;
    dist_sq = nearest.best_sq;
    return true;
}

bool NavMeshData::sample_position(const glm::vec3& point, float max_distance,
                                  glm::vec3& out) const {
    out = point;
    if (!finite(point) || !(max_distance >= 0.0f)) return false;
    max_distance = std::min(max_distance, 1.0e6f);
    const float limit_sq = max_distance * max_distance * (1.0f + 1e-6f) + 1e-12f;
    glm::vec3 best;
    float best_sq = limit_sq;
    // The mesh lies on the ground, so the polygons straight above or below usually hold a point
    // nearly as near as the nearest: search that thin column first, then a box just large enough
    // to hold anything nearer, which the bound from the column keeps cheap.
    float thin = 2.0f * settings_.cell_size;
    bool got = sample_within(point, {thin, max_distance, thin}, best, best_sq);
    if (!got) {
        // Nothing under or over the point: grow a box until it holds a point, then once more.
        for (float r = std::min(max_distance, std::max(1.0f, 4.0f * settings_.cell_size));;
             r = std::min(max_distance, r * 4.0f)) {
            got = sample_within(point, glm::vec3(r), best, best_sq);
            if (got || r >= max_distance) break;
        }
        if (!got) return false;
    }
    float r = std::min(max_distance, std::sqrt(best_sq));
    sample_within(point, glm::vec3(r), best, best_sq);
    if (best_sq > max_distance * max_distance) return false;
    out = best;
    return true;
}

bool NavMeshData::find_path(const glm::vec3& from, const glm::vec3& to,
                            std::vector<glm::vec3>& corners) const {
    corners.clear();
    float ext[3] = {std::max(2.0f, 4.0f * settings_.agent_radius), 2.0f * settings_.agent_height,
                    std::max(2.0f, 4.0f * settings_.agent_radius)};
    dtPolyRef start = 0, end = 0;
    float sp[3], ep[3];
    if (dtStatusFailed(query_->findNearestPoly(&from.x, ext, filter_.get(), &start, sp)) || !start)
        return false;
    if (dtStatusFailed(query_->findNearestPoly(&to.x, ext, filter_.get(), &end, ep)) || !end)
        return false;
    constexpr int kMaxPath = 1024;
    std::vector<dtPolyRef> path(kMaxPath);
    int n = 0;
    std::lock_guard lock(path_mutex_);
    if (dtStatusFailed(
            query_->findPath(start, end, sp, ep, filter_.get(), path.data(), &n, kMaxPath)) ||
        n == 0)
        return false;
    float target[3] = {ep[0], ep[1], ep[2]};
    if (path[static_cast<size_t>(n - 1)] != end)
        query_->closestPointOnPoly(path[static_cast<size_t>(n - 1)], ep, target, nullptr);
    constexpr int kMaxCorners = 512;
    std::vector<float> pts(kMaxCorners * 3);
    int count = 0;
    query_->findStraightPath(sp, target, path.data(), n, pts.data(), nullptr, nullptr, &count,
                             kMaxCorners);
    for (int i = 0; i < count; ++i) {
        glm::vec3 c{pts[static_cast<size_t>(i * 3)], pts[static_cast<size_t>(i * 3 + 1)],
                    pts[static_cast<size_t>(i * 3 + 2)]};
        c.y = surface_height(c);
        corners.push_back(c);
    }
    return !corners.empty();
}

}  // namespace eng
