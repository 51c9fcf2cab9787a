#include "app/window/world_view.hpp"

#include <SDL_opengl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <glm/gtc/matrix_access.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "app/component_kinds.hpp"
#include "engine/animation.hpp"
#include "engine/physics.hpp"
#include "engine/rendering.hpp"
#include "engine/ui.hpp"

namespace app::win {
namespace {

using eng::GameObject;

// How far the view reaches: the open world is 500 units across, and a software renderer pays for
// every triangle it is handed, seen or not.
constexpr float kFar = 700;
// Beyond this a coat's marks are a pixel or two: the models go without them.
constexpr float kMarksReach = 80;

struct Coat {
    std::string_view texture;
    CoatLook look;
};

constexpr Rgb kBlack{0.08f, 0.06f, 0.05f};
constexpr Coat kCoats[] = {
    {"cheetah_golden", {{0.85f, 0.62f, 0.25f}, kBlack, Pattern::Spots}},
    {"cheetah_snow", {{0.93f, 0.93f, 0.96f}, {0.45f, 0.47f, 0.55f}, Pattern::Spots}},
    {"cheetah_king", {{0.9f, 0.75f, 0.35f}, kBlack, Pattern::Blotches}},
    {"cheetah_dusk", {{0.5f, 0.38f, 0.55f}, {0.18f, 0.1f, 0.22f}, Pattern::Spots}},
    {"cheetah_ember", {{0.9f, 0.3f, 0.1f}, kBlack, Pattern::Stripes}},
    {"cheetah_shadow", {{0.22f, 0.22f, 0.26f}, {0.02f, 0.02f, 0.03f}, Pattern::Spots}},
    {"cheetah_brown", {{0.55f, 0.35f, 0.18f}, kBlack, Pattern::Spots}},
    {"cheetah_white", {{0.95f, 0.95f, 0.95f}, {0.3f, 0.3f, 0.32f}, Pattern::Spots}},
    {"hyena", {{1, 1, 1}, {0.3f, 0.22f, 0.15f}, Pattern::Spots}},
    {"zebra", {{1, 1, 1}, kBlack, Pattern::Stripes}},
    {"raptor", {{1, 1, 1}, {0.2f, 0.3f, 0.15f}, Pattern::Stripes}},
};

// ---- what the view needs of an object, told once per component class ----

struct Parts {
    eng::Collider* collider = nullptr;  // enabled, not a terrain's
    eng::Renderer* renderer = nullptr;  // enabled
    bool hidden = false;                // it has renderers, all switched off: nothing is drawn
    eng::ParticleSystem* particles = nullptr;
    bool animator = false;  // an enabled animator: something that moves of itself
    bool camera = false;
    bool ui = false;
};

enum class Kind : std::uint8_t {
    Other,
    Collider,
    Terrain,
    Renderer,
    Particles,
    Animator,
    Camera,
    Ui
};

Kind classify(const eng::Component& c) {
    if (dynamic_cast<const eng::TerrainCollider*>(&c)) return Kind::Terrain;
    if (dynamic_cast<const eng::Collider*>(&c)) return Kind::Collider;
    if (dynamic_cast<const eng::Renderer*>(&c)) return Kind::Renderer;
    if (dynamic_cast<const eng::ParticleSystem*>(&c)) return Kind::Particles;
    if (dynamic_cast<const eng::Animator*>(&c)) return Kind::Animator;
    if (dynamic_cast<const eng::Camera*>(&c)) return Kind::Camera;
    if (dynamic_cast<const eng::Text*>(&c) || dynamic_cast<const eng::Button*>(&c) ||
        dynamic_cast<const eng::Slider*>(&c) || dynamic_cast<const eng::Image*>(&c) ||
        dynamic_cast<const eng::EventTrigger*>(&c))
        return Kind::Ui;
    return Kind::Other;
}

Kind kind_of(const eng::Component& c) {
    return app::kind_of<Kind, classify>(c);
}

template <class T>
bool on(const eng::Component* c) {
    return static_cast<const T*>(c)->enabled();
}

Parts parts_of(const GameObject& o) {
    Parts p;
    for (const auto& owned : o.components()) {
        eng::Component* c = owned.get();
        switch (kind_of(*c)) {
            case Kind::Collider:
                if (!p.collider && on<eng::Collider>(c))
                    p.collider = static_cast<eng::Collider*>(c);
                break;
            case Kind::Renderer:
                if (!on<eng::Renderer>(c))
                    p.hidden = true;
                else if (!p.renderer)
                    p.renderer = static_cast<eng::Renderer*>(c);
                break;
            case Kind::Particles:
                if (!p.particles && on<eng::ParticleSystem>(c))
                    p.particles = static_cast<eng::ParticleSystem*>(c);
                break;
            case Kind::Animator:
                p.animator = p.animator || on<eng::Animator>(c);
                break;
            case Kind::Camera:
                p.camera = true;
                break;
            case Kind::Ui:
                p.ui = true;
                break;
            case Kind::Terrain:
            case Kind::Other:
                break;
        }
    }
    if (p.renderer) p.hidden = false;
    return p;
}

// The player and the animals, as the terminal's map tells them: drawn as a model, not a shape.
bool creature(const GameObject& o, const Parts& p) {
    return o.compare_tag("Animal") || o.compare_tag("random") || o.compare_tag("race") ||
           (p.animator && !p.camera && !p.ui);
}

bool starts_with(const std::string& s, std::string_view p) {
    return s.rfind(p, 0) == 0;
}

// ---- triangles, gathered by colour so that each colour is one draw call ----

struct Batch {
    std::vector<float> positions, normals;
};

struct Rgba {
    float r, g, b, a;
};

std::uint32_t pack(Rgba c) {
    auto q = [](float v) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255));
    };
    return q(c.r) << 24 | q(c.g) << 16 | q(c.b) << 8 | q(c.a);
}
Rgba unpack(std::uint32_t k) {
    auto f = [&](int shift) { return static_cast<float>((k >> shift) & 0xff) / 255.0f; };
    return {f(24), f(16), f(8), f(0)};
}

class Batches {
  public:
    Batch& of(Rgba c) { return map_[pack(c)]; }
    void clear() { map_.clear(); }
    bool empty() const { return map_.empty(); }
    const std::map<std::uint32_t, Batch>& all() const { return map_; }

  private:
    std::map<std::uint32_t, Batch> map_;
};

void vertex(Batch& b, glm::vec3 p, glm::vec3 n) {
    b.positions.insert(b.positions.end(), {p.x, p.y, p.z});
    b.normals.insert(b.normals.end(), {n.x, n.y, n.z});
}

void quad(Batch& b, glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, glm::vec3 n) {
    for (const glm::vec3& p : {p0, p1, p2, p0, p2, p3}) vertex(b, p, n);
}

// An oriented box: centre, half extents along its own axes, and those axes in the world.
void box(Batch& b, glm::vec3 c, glm::vec3 half, const glm::mat3& axes) {
    const glm::vec3 ax[3] = {axes[0] * half.x, axes[1] * half.y, axes[2] * half.z};
    for (int axis = 0; axis < 3; ++axis)
        for (float s : {-1.0f, 1.0f}) {
            const glm::vec3 n = glm::normalize(axes[axis]) * s;
            const glm::vec3 f = c + ax[axis] * s;
            const glm::vec3 u = ax[(axis + 1) % 3], v = ax[(axis + 2) % 3];
            quad(b, f - u - v, f + u - v, f + u + v, f - u + v, n);
        }
}

// The unit circle in `kRound` steps, shared by the spheres and capsules.
constexpr int kRound = 12;
const std::array<glm::vec2, kRound + 1>& circle() {
    static const auto c = [] {
        std::array<glm::vec2, kRound + 1> out{};
        for (int i = 0; i <= kRound; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / kRound;
            out[static_cast<std::size_t>(i)] = {std::cos(a), std::sin(a)};
        }
        return out;
    }();
    return c;
}

// A capsule: the points within `r` of the segment a-b (a sphere when a = b). Rings of latitude
// over the two caps, the cylinder between them being the band joining the caps' equators.
void capsule(Batch& b, glm::vec3 a, glm::vec3 bb, float r) {
    glm::vec3 axis = bb - a;
    const float len = glm::length(axis);
    axis = len > 1e-5f ? axis / len : glm::vec3(0, 1, 0);
    const glm::vec3 helper = std::abs(axis.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    const glm::vec3 u = glm::normalize(glm::cross(helper, axis)), v = glm::cross(axis, u);
    constexpr int kRings = 4;  // per cap, pole to equator
    // Latitudes from the far pole (at bb) down to the near pole (at a): the upper cap's rings,
    // then the lower cap's; the step between the caps' equators is the cylinder.
    std::vector<std::pair<float, glm::vec3>> rings;  // (sin of latitude as a direction, centre)
    for (int i = 0; i <= kRings; ++i) rings.push_back({static_cast<float>(kRings - i), bb});
    for (int i = 0; i <= kRings; ++i) rings.push_back({-static_cast<float>(i), a});
    const auto& c = circle();
    auto at = [&](float lat_step, int k) {
        const float lat = 1.5707963f * lat_step / kRings;
        const glm::vec3 ring =
            u * c[static_cast<std::size_t>(k)].x + v * c[static_cast<std::size_t>(k)].y;
        return ring * std::cos(lat) + axis * std::sin(lat);
    };
    for (std::size_t i = 0; i + 1 < rings.size(); ++i) {
        const auto& [l0, c0] = rings[i];
        const auto& [l1, c1] = rings[i + 1];
        for (int k = 0; k < kRound; ++k) {
            const glm::vec3 n00 = at(l0, k), n01 = at(l0, k + 1), n10 = at(l1, k),
                            n11 = at(l1, k + 1);
            const glm::vec3 p00 = c0 + n00 * r, p01 = c0 + n01 * r, p10 = c1 + n10 * r,
                            p11 = c1 + n11 * r;
            vertex(b, p00, n00);
            vertex(b, p10, n10);
            vertex(b, p11, n11);
            vertex(b, p00, n00);
            vertex(b, p11, n11);
            vertex(b, p01, n01);
        }
    }
}

void shape(Batch& b, const eng::WorldShape& w) {
    switch (w.kind) {
        case eng::ShapeKind::Sphere:
            capsule(b, w.sphere.center, w.sphere.center, w.sphere.radius);
            break;
        case eng::ShapeKind::Capsule:
            capsule(b, w.capsule.a, w.capsule.b, w.capsule.radius);
            break;
        case eng::ShapeKind::Box:
            box(b, w.box.center, w.box.half_extents, glm::mat3_cast(w.box.rotation));
            break;
        case eng::ShapeKind::Terrain:
            break;
    }
}

// ---- what colour things are ----

Rgb ground_color(float t) {
    const Rgb low{0.76f, 0.7f, 0.45f}, mid{0.42f, 0.6f, 0.27f}, high{0.55f, 0.5f, 0.45f};
    auto mix = [](Rgb a, Rgb b, float k) {
        return Rgb{a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k};
    };
    t = std::clamp(t, 0.0f, 1.0f);
    return t < 0.5f ? mix(low, mid, t * 2) : mix(mid, high, (t - 0.5f) * 2);
}

// A collider's colour: its material's, else by what it is: water, rock, and the volumes that mark a
// place (a goal, a checkpoint, an offer zone) seen through, so that they hide nothing standing in
// them.
Rgba collider_color(const GameObject& o, const eng::Collider& c, const eng::Renderer* r) {
    if (const eng::Material* m = r ? r->shown_material() : nullptr)
        return {m->color.r, m->color.g, m->color.b, c.is_trigger() ? 0.35f : m->color.a};
    if (o.compare_tag("water")) return {0.2f, 0.45f, 0.8f, 0.75f};
    if (starts_with(o.name(), "Goal")) return {1.0f, 0.85f, 0.1f, 0.35f};
    if (starts_with(o.name(), "Checkpoint")) return {0.95f, 0.95f, 0.3f, 0.45f};
    if (c.is_trigger()) return {0.3f, 0.9f, 0.5f, 0.25f};
    if (starts_with(o.name(), "Rock")) return {0.5f, 0.48f, 0.46f, 1};
    return {0.6f, 0.55f, 0.5f, 1};
}

Rgba with_alpha(Rgb c, float a) {
    return {c.r, c.g, c.b, a};
}
Rgb tint(Rgb c, const glm::vec4& by) {
    return {c.r * by.r, c.g * by.g, c.b * by.b};
}

// ---- the models ----

// A four-legged animal lying along its object's +z, sized by its capsule (radius and length),
// standing with its feet one radius below its centre, as the scenes rest the bodies.
struct Body {
    glm::vec3 origin;
    glm::mat3 axes;  // right, up, forward, each scaled
};

glm::vec3 place(const Body& b, glm::vec3 local) {
    return b.origin + b.axes * local;
}

// `near`: close enough to the eye for its marks to show; further off a model is its coat only,
// which a software renderer is glad of in a crowd.
void model(Batches& out, const GameObject& o, const Parts& p, Rgb fallback, bool near) {
    float radius = 0.5f, length = 2.0f;
    if (auto* cap = dynamic_cast<const eng::CapsuleCollider*>(p.collider)) {
        radius = cap->radius();
        length = std::max(cap->height(), 2 * radius);
    }
    const eng::Vec3 scale = o.transform().lossy_scale();
    const glm::mat3 turn = glm::mat3_cast(o.transform().rotation());
    const float k = radius / 0.5f, kz = length / 2.0f;
    Body b{o.transform().position(),
           {turn[0] * (k * scale.x), turn[1] * (k * scale.y), turn[2] * (kz * scale.z)}};
    const glm::mat3 unit{glm::normalize(b.axes[0]), glm::normalize(b.axes[1]),
                         glm::normalize(b.axes[2])};
    const float s = k * std::max(std::abs(scale.x), std::abs(scale.y));

    const eng::Renderer* r = p.renderer ? p.renderer : o.get_component_in_children<eng::Renderer>();
    if (r && !r->enabled()) return;  // its body switched off, as a mature engine hides a mesh
    const eng::Material* m = r ? r->shown_material() : nullptr;
    CoatLook look{fallback, kBlack, Pattern::Plain};
    if (m) {
        const CoatLook* known = m->main_texture ? coat_look(m->main_texture->name) : nullptr;
        look = known ? *known : CoatLook{{1, 1, 1}, kBlack, Pattern::Plain};
        look.base = tint(look.base, m->color);
    }
    Batch& coat = out.of(with_alpha(look.base, 1));
    Batch& marks = out.of(with_alpha(look.marks, 1));

    // Body, head, four legs and a tail, in the body's frame (half a unit per radius).
    const glm::vec3 tail_root{0, 0.2f, -0.6f}, neck{0, 0.2f, 0.5f};
    capsule(coat, place(b, {0, 0.1f, -0.5f}), place(b, {0, 0.12f, 0.42f}), 0.3f * s);
    box(coat, place(b, {0, 0.38f, 0.85f}), glm::vec3(0.17f, 0.15f, 0.22f) * s, unit);
    capsule(coat, place(b, neck), place(b, {0, 0.32f, 0.75f}), 0.12f * s);
    for (float x : {-0.16f, 0.16f})
        for (float z : {-0.5f, 0.42f})
            box(coat, place(b, {x, -0.25f, z}), glm::vec3(0.06f, 0.25f, 0.06f) * s, unit);
    capsule(marks, place(b, tail_root), place(b, {0, -0.05f, -1.25f}), 0.05f * s);
    box(marks, place(b, {0, 0.4f, 1.08f}), glm::vec3(0.06f, 0.05f, 0.03f) * s, unit);  // the nose
    if (!near) return;

    switch (look.pattern) {
        case Pattern::Plain:
            break;
        case Pattern::Spots:
        case Pattern::Blotches: {
            // Rows of marks over the back and flanks; blotches are fewer and larger.
            const bool big = look.pattern == Pattern::Blotches;
            const float size = big ? 0.08f : 0.035f;
            const int rows = big ? 4 : 6;
            for (int i = 0; i < rows; ++i) {
                const float z =
                    -0.55f + 1.0f * static_cast<float>(i) / static_cast<float>(rows - 1);
                for (float a : {-1.2f, -0.4f, 0.4f, 1.2f}) {
                    const float ja = a + ((i % 2) ? 0.3f : 0.0f);
                    const glm::vec3 at{0.3f * std::sin(ja), 0.11f + 0.3f * std::cos(ja), z};
                    box(marks, place(b, at), glm::vec3(size, size, size) * s, unit);
                }
            }
            if (big)
                capsule(marks, place(b, {0, 0.41f, -0.5f}), place(b, {0, 0.42f, 0.4f}), 0.05f * s);
            break;
        }
        case Pattern::Stripes:
            for (int i = 0; i < 6; ++i) {
                const float z = -0.5f + 0.18f * static_cast<float>(i);
                box(marks, place(b, {0, 0.11f, z}), glm::vec3(0.305f, 0.305f, 0.035f) * s, unit);
            }
            break;
    }
}

// A creature's colour when nothing dresses it: how it behaves, as on the terminal's map.
Rgb behaviour_color(const GameObject& o) {
    if (o.compare_tag("race")) return {0.7f, 0.3f, 0.65f};
    if (o.compare_tag("random")) return {0.55f, 0.4f, 0.3f};
    return {0.75f, 0.3f, 0.25f};
}

// A fixed scatter of directions and phases, the same for every effect: sprites that jump about
// from frame to frame would read as noise, not smoke or sparks.
float hash01(std::uint32_t i) {
    i ^= i >> 16;
    i *= 0x7feb352dU;
    i ^= i >> 15;
    i *= 0x846ca68bU;
    i ^= i >> 16;
    return static_cast<float>(i & 0xffffff) / static_cast<float>(0x1000000);
}

void effect_sprites(Batches& out, const GameObject& o, const eng::ParticleSystem& ps, float time,
                    glm::vec3 right, glm::vec3 up, glm::vec3 toward_eye) {
    const glm::vec3 c = o.transform().position();
    Batch& b = out.of({ps.color.r, ps.color.g, ps.color.b, ps.color.a});
    const int n = std::clamp(ps.count, 0, 256);
    const float half = std::max(0.01f, ps.size) * 0.5f;
    for (int i = 0; i < n; ++i) {
        const auto u = static_cast<std::uint32_t>(i) * 3u;
        const glm::vec3 dir = glm::vec3(hash01(u), hash01(u + 1), hash01(u + 2)) * 2.0f - 1.0f;
        // Each sprite loops over a second and a half: out from the centre and along the drift.
        const float phase = std::fmod(time / 1.5f + hash01(u + 7), 1.0f);
        const glm::vec3 p =
            c + dir * ps.radius * (0.3f + 0.7f * phase) + glm::vec3(0, ps.rise * 1.5f * phase, 0);
        const glm::vec3 rx = right * half, uy = up * half;
        quad(b, p - rx - uy, p + rx - uy, p + rx + uy, p - rx + uy, toward_eye);
    }
}

// ---- the terrain ----

// A patch's vertices once, and its triangles in square chunks, each drawn only when it can be
// seen: behind a following camera lies half of the ground, and outside its view most of the rest.
struct TerrainMesh {
    std::vector<float> positions, normals, colors;
    struct Chunk {
        std::vector<unsigned> indices;
        glm::vec3 centre{0};
        float radius = 0;
    };
    std::vector<Chunk> chunks;
};

constexpr int kChunkCells = 32;

TerrainMesh build_mesh(const eng::HeightField& f, glm::vec3 corner) {
    TerrainMesh m;
    // Large fields are drawn from every n-th sample: a software renderer pays for each triangle,
    // and the terminal's ground is coarser still.
    const int step = std::max(1, std::max(f.samples_x(), f.samples_z()) / 256);
    const int nx = (f.samples_x() - 1) / step + 1, nz = (f.samples_z() - 1) / step + 1;
    // A plain (next to no rise) is grass all over rather than the sand of a field's lowest ground.
    const float span = f.max_height() - f.min_height();
    auto shade = [&](float h) { return span < 0.5f ? 0.5f : (h - f.min_height()) / span; };
    for (int j = 0; j < nz; ++j)
        for (int i = 0; i < nx; ++i) {
            const float x = static_cast<float>(i * step) * f.cell_size();
            const float z = static_cast<float>(j * step) * f.cell_size();
            glm::vec3 n;
            const float h = f.surface_at(x, z, n);
            m.positions.insert(m.positions.end(), {corner.x + x, corner.y + h, corner.z + z});
            m.normals.insert(m.normals.end(), {n.x, n.y, n.z});
            const Rgb c = ground_color(shade(h));
            m.colors.insert(m.colors.end(), {c.r, c.g, c.b});
        }
    auto at = [&](unsigned k) {
        return glm::vec3(m.positions[k * 3], m.positions[k * 3 + 1], m.positions[k * 3 + 2]);
    };
    for (int cj = 0; cj + 1 < nz; cj += kChunkCells)
        for (int ci = 0; ci + 1 < nx; ci += kChunkCells) {
            TerrainMesh::Chunk chunk;
            glm::vec3 lo(1e30f), hi(-1e30f);
            for (int j = cj; j + 1 < nz && j < cj + kChunkCells; ++j)
                for (int i = ci; i + 1 < nx && i < ci + kChunkCells; ++i) {
                    const auto a = static_cast<unsigned>(i + j * nx);
                    const auto b = a + 1, c = a + static_cast<unsigned>(nx), d = c + 1;
                    chunk.indices.insert(chunk.indices.end(), {a, c, b, b, c, d});
                    for (unsigned k : {a, b, c, d}) {
                        lo = glm::min(lo, at(k));
                        hi = glm::max(hi, at(k));
                    }
                }
            chunk.centre = (lo + hi) * 0.5f;
            chunk.radius = glm::length(hi - lo) * 0.5f;
            m.chunks.push_back(std::move(chunk));
        }
    return m;
}

// ---- the frame's gathering ----

// The view's frustum as six planes, taken from the matrix that maps the world to clip space.
struct Eye {
    glm::vec3 position, forward;
    glm::vec4 planes[6];
    Eye(glm::vec3 p, glm::vec3 f, const glm::mat4& clip) : position(p), forward(f) {
        const glm::vec4 row[4] = {glm::row(clip, 0), glm::row(clip, 1), glm::row(clip, 2),
                                  glm::row(clip, 3)};
        for (int i = 0; i < 3; ++i) {
            planes[2 * i] = row[3] + row[i];
            planes[2 * i + 1] = row[3] - row[i];
        }
        for (auto& q : planes) q /= glm::length(glm::vec3(q));
    }
    // Whether a sphere around `c` may be seen: not wholly outside any of the planes.
    bool sees(glm::vec3 c, float radius) const {
        for (const auto& q : planes)
            if (glm::dot(glm::vec3(q), c) + q.w < -radius) return false;
        return true;
    }
};

float bounding_radius(const eng::Aabb& b) {
    return glm::length(b.max - b.min) * 0.5f;
}

}  // namespace

const CoatLook* coat_look(std::string_view texture) {
    for (const Coat& c : kCoats)
        if (c.texture == texture) return &c.look;
    return nullptr;
}

struct WorldView::Cache {
    // Each mesh holds its field, so a field built after it (the same scene loaded again onto
    // another level) can never take a cached field's address and be drawn with its mesh.
    struct Patch {
        std::shared_ptr<const eng::HeightField> field;
        TerrainMesh mesh;
    };
    std::map<const eng::HeightField*, Patch> terrain;
    // The colliders no body moves, as of `signature`.
    Batches fixed;
    std::uint64_t signature = 0;
    Batches moving;  // rebuilt every frame
    Batches sprites;
};

WorldView::WorldView() : cache_(std::make_unique<Cache>()) {}
WorldView::~WorldView() = default;

namespace {

struct Gather {
    const Eye& eye;
    float time;
    glm::vec3 right, up;
    std::uint64_t signature = 1469598103934665603ULL;
    struct Fixed {
        const GameObject* object;
        const eng::Collider* collider;
        const eng::Renderer* renderer;
    };
    std::vector<Fixed> fixed;
    Batches* moving;
    Batches* sprites;

    void mix(std::uint64_t v) { signature = (signature ^ v) * 1099511628211ULL; }

    void visit(const GameObject& o) {
        if (!o.active_in_hierarchy() || o.destroy_pending()) return;
        const Parts p = parts_of(o);
        if (creature(o, p)) {
            const eng::Vec3 c = o.transform().position();
            if (eye.sees(c, 3))
                model(*moving, o, p, behaviour_color(o),
                      glm::distance(c, eye.position) < kMarksReach);
        } else if (p.collider && !p.hidden) {
            if (p.collider->attached_rigidbody()) {
                const eng::WorldShape w = p.collider->world_shape();
                if (eye.sees((w.aabb.min + w.aabb.max) * 0.5f, bounding_radius(w.aabb)))
                    shape(moving->of(collider_color(o, *p.collider, p.renderer)), w);
            } else {
                fixed.push_back({&o, p.collider, p.renderer});
                mix(reinterpret_cast<std::uintptr_t>(p.collider));
                // Its slot and generation too: a collider of a scene loaded again may sit where a
                // gone one did, with the same pose version.
                mix(std::uint64_t{p.collider->slot()} << 32 | p.collider->generation());
                mix(eng::pose_version(o));
                mix(pack(collider_color(o, *p.collider, p.renderer)));
            }
        }
        if (p.particles && eye.sees(o.transform().position(), p.particles->radius + 2))
            effect_sprites(*sprites, o, *p.particles, time, right, up, -eye.forward);
        for (const GameObject* c : o.children()) visit(*c);
    }
};

// Draws the batches that are solid (`solid`) or seen through (the others).
void draw_batches(const Batches& all, DrawCounts& n, bool solid = true) {
    for (const auto& [key, b] : all.all()) {
        if (b.positions.empty() || ((key & 0xff) == 0xff) != solid) continue;
        const Rgba c = unpack(key);
        glColor4f(c.r, c.g, c.b, c.a);
        glVertexPointer(3, GL_FLOAT, 0, b.positions.data());
        glNormalPointer(GL_FLOAT, 0, b.normals.data());
        const auto count = static_cast<GLsizei>(b.positions.size() / 3);
        glDrawArrays(GL_TRIANGLES, 0, count);
        ++n.batches;
        ++n.draw_calls;
        n.vertices += count;
    }
}

}  // namespace

DrawCounts WorldView::draw(eng::Engine& engine, const term::Snapshot& s, float aspect) {
    DrawCounts n;
    if (s.scene != scene_) {
        scene_ = s.scene;
        cache_->terrain.clear();
        cache_->fixed.clear();
        cache_->signature = 0;
    }
    const term::World& wd = s.world;
    glm::vec3 eye, forward, up{0, 1, 0};
    if (wd.has_camera) {
        eye = wd.camera_position;
        forward = wd.camera_forward;
        up = wd.camera_up;
    } else {
        // No camera in the scene: look over the player's shoulder, as a following camera would.
        const glm::vec3 heading{wd.player_heading.x, 0, wd.player_heading.y};
        eye = wd.player_position - heading * 8.0f + glm::vec3(0, 4, 0);
        forward = glm::normalize(heading * 8.0f - glm::vec3(0, 3, 0));
    }
    // The engine's frame is left-handed (facing +z, +x is to the right), as is the matrix pair
    // used here, so world coordinates go to OpenGL unchanged.
    const float fov = std::clamp(wd.field_of_view, 1.0f, 179.0f);
    const glm::mat4 proj = glm::perspectiveLH_NO(glm::radians(fov), aspect, 0.3f, kFar);
    const glm::mat4 view = glm::lookAtLH(eye, eye + forward, up);
    const Eye seen(eye, forward, proj * view);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(glm::value_ptr(proj));
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(glm::value_ptr(view));

    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_NORMALIZE);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    // One-sided: every normal here points out of its shape, and the left-handed projection turns
    // the winding OpenGL would take for the front, so two-sided lighting would light the far side.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    // The sun, high in the south-west; set after the view so it stays put in the world.
    const GLfloat sun[4] = {-0.4f, 0.85f, -0.35f, 0};
    const GLfloat ambient[4] = {0.4f, 0.4f, 0.42f, 1}, diffuse[4] = {0.75f, 0.72f, 0.65f, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, sun);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    ++n.set_pass_calls;

    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    if (wd.ground && wd.terrain.empty()) {
        // Terrain but no height field: ground everywhere, at height 0.
        const Rgb g = ground_color(0.5f);
        Batches flat;
        Batch& b = flat.of(with_alpha(g, 1));
        const glm::vec3 c{wd.centre.x, 0, wd.centre.y};
        quad(b, c + glm::vec3(-kFar, 0, -kFar), c + glm::vec3(kFar, 0, -kFar),
             c + glm::vec3(kFar, 0, kFar), c + glm::vec3(-kFar, 0, kFar), {0, 1, 0});
        draw_batches(flat, n);
    }
    glEnableClientState(GL_COLOR_ARRAY);
    glColor4f(1, 1, 1, 1);
    // The fields no longer on show are let go.
    std::erase_if(cache_->terrain, [&](const auto& entry) {
        return std::none_of(wd.terrain.begin(), wd.terrain.end(),
                            [&](const auto& patch) { return patch.field.get() == entry.first; });
    });
    for (const auto& patch : wd.terrain) {
        if (!patch.field || patch.field->empty()) continue;
        auto it = cache_->terrain.find(patch.field.get());
        if (it == cache_->terrain.end())
            it = cache_->terrain
                     .emplace(patch.field.get(),
                              Cache::Patch{patch.field, build_mesh(*patch.field, patch.corner)})
                     .first;
        const TerrainMesh& m = it->second.mesh;
        glVertexPointer(3, GL_FLOAT, 0, m.positions.data());
        glNormalPointer(GL_FLOAT, 0, m.normals.data());
        glColorPointer(3, GL_FLOAT, 0, m.colors.data());
        ++n.batches;
        for (const auto& chunk : m.chunks) {
            if (!seen.sees(chunk.centre, chunk.radius)) continue;
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(chunk.indices.size()),
                           GL_UNSIGNED_INT, chunk.indices.data());
            ++n.draw_calls;
            n.vertices += static_cast<std::int64_t>(chunk.indices.size());
        }
    }
    glDisableClientState(GL_COLOR_ARRAY);

    const glm::vec3 right = glm::normalize(glm::cross(up, forward));
    const glm::vec3 sprite_up = glm::cross(forward, right);
    cache_->moving.clear();
    cache_->sprites.clear();
    Gather g{seen, static_cast<float>(engine.time()), right, sprite_up};
    g.moving = &cache_->moving;
    g.sprites = &cache_->sprites;
    for (eng::Scene* scene : {engine.active_scene(), &engine.persistent_scene()})
        if (scene)
            for (const GameObject* root : scene->roots()) g.visit(*root);
    if (g.signature != cache_->signature) {
        cache_->signature = g.signature;
        cache_->fixed.clear();
        for (const auto& f : g.fixed)
            shape(cache_->fixed.of(collider_color(*f.object, *f.collider, f.renderer)),
                  f.collider->world_shape());
    }

    draw_batches(cache_->fixed, n);
    draw_batches(cache_->moving, n);

    // What is seen through goes last, over everything solid, without hiding what lies behind it.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    ++n.set_pass_calls;
    draw_batches(cache_->fixed, n, false);
    draw_batches(cache_->moving, n, false);
    // Effects glow by their own colour: no sun on them.
    glDisable(GL_LIGHTING);
    ++n.set_pass_calls;
    draw_batches(cache_->sprites, n);
    draw_batches(cache_->sprites, n, false);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisable(GL_DEPTH_TEST);
    return n;
}

}  // namespace app::win
