#include "app/window/world_view.hpp"

#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace app::win {
namespace {

// The ground's colour by height: sand low, grass in the middle, bare rock high up.
Rgb ground_color(float t) {
    const Rgb low{0.76f, 0.7f, 0.45f}, mid{0.42f, 0.6f, 0.27f}, high{0.55f, 0.5f, 0.45f};
    auto mix = [](Rgb a, Rgb b, float k) {
        return Rgb{a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k};
    };
    t = std::clamp(t, 0.0f, 1.0f);
    return t < 0.5f ? mix(low, mid, t * 2) : mix(mid, high, (t - 0.5f) * 2);
}

Rgb mark_color(const term::Mark& m) {
    using K = term::Mark::Kind;
    switch (m.kind) {
        case K::Water:
            return {0.2f, 0.45f, 0.8f};
        case K::Rock:
            return {0.5f, 0.48f, 0.46f};
        case K::Path:
            return {0.65f, 0.55f, 0.4f};
        case K::Checkpoint:
            return {0.95f, 0.95f, 0.3f};
        case K::Zone:
            return {0.3f, 0.9f, 0.5f};
        case K::Goal:
            return {1.0f, 0.85f, 0.1f};
        case K::Animal:
            switch (m.breed) {
                case term::Mark::Breed::Wanderer:
                    return {0.55f, 0.4f, 0.3f};
                case term::Mark::Breed::Racer:
                    return {0.7f, 0.3f, 0.65f};
                case term::Mark::Breed::Animated:
                    return {0.75f, 0.3f, 0.25f};
            }
    }
    return {1, 0, 1};
}

// A terrain patch turned into triangles once: the field never changes while a scene holds it.
struct TerrainMesh {
    std::vector<float> positions, normals, colors;
    std::vector<unsigned> indices;
};

TerrainMesh build_mesh(const eng::HeightField& f, glm::vec3 corner) {
    TerrainMesh m;
    // Large fields are drawn from every n-th sample: a software renderer pays for each triangle,
    // and the terminal's ground is coarser still.
    const int step = std::max(1, std::max(f.samples_x(), f.samples_z()) / 256);
    const int nx = (f.samples_x() - 1) / step + 1, nz = (f.samples_z() - 1) / step + 1;
    const float span = std::max(1e-3f, f.max_height() - f.min_height());
    for (int j = 0; j < nz; ++j)
        for (int i = 0; i < nx; ++i) {
            const float x = static_cast<float>(i * step) * f.cell_size();
            const float z = static_cast<float>(j * step) * f.cell_size();
            glm::vec3 n;
            const float h = f.surface_at(x, z, n);
            m.positions.insert(m.positions.end(), {corner.x + x, corner.y + h, corner.z + z});
            m.normals.insert(m.normals.end(), {n.x, n.y, n.z});
            const Rgb c = ground_color((h - f.min_height()) / span);
            m.colors.insert(m.colors.end(), {c.r, c.g, c.b});
        }
    for (int j = 0; j + 1 < nz; ++j)
        for (int i = 0; i + 1 < nx; ++i) {
            const auto a = static_cast<unsigned>(i + j * nx);
            const auto b = a + 1, c = a + static_cast<unsigned>(nx), d = c + 1;
            m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
        }
    return m;
}

// A box from `lo` to `hi` (world axes) turned by `yaw` about its centre, with its faces' normals.
void box(glm::vec3 lo, glm::vec3 hi, float yaw = 0) {
    const glm::vec3 c = (lo + hi) * 0.5f, e = (hi - lo) * 0.5f;
    const float cs = std::cos(yaw), sn = std::sin(yaw);
    auto at = [&](float x, float y, float z) {
        const glm::vec3 p{x * e.x, y * e.y, z * e.z};
        glVertex3f(c.x + p.x * cs + p.z * sn, c.y + p.y, c.z - p.x * sn + p.z * cs);
    };
    auto normal = [&](float x, float y, float z) {
        glNormal3f(x * cs + z * sn, y, -x * sn + z * cs);
    };
    glBegin(GL_QUADS);
    for (int axis = 0; axis < 3; ++axis)
        for (float s : {-1.0f, 1.0f}) {
            float n[3] = {0, 0, 0};
            n[axis] = s;
            normal(n[0], n[1], n[2]);
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& k : corners) {
                float p[3];
                p[axis] = s;
                p[u] = k[0];
                p[v] = k[1];
                at(p[0], p[1], p[2]);
            }
        }
    glEnd();
}

}  // namespace

struct WorldView::Meshes {
    std::map<const eng::HeightField*, TerrainMesh> terrain;
};

WorldView::WorldView() : meshes_(std::make_unique<Meshes>()) {}
WorldView::~WorldView() = default;

void WorldView::draw(eng::Engine&, const term::Snapshot& s, float aspect) {
    if (s.scene != scene_) {
        scene_ = s.scene;
        meshes_->terrain.clear();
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
    const glm::mat4 proj = glm::perspectiveLH_NO(glm::radians(fov), aspect, 0.3f, 2000.0f);
    const glm::mat4 view = glm::lookAtLH(eye, eye + forward, up);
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
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    // The sun, high in the south-west; set after the view so it stays put in the world.
    const GLfloat sun[4] = {-0.4f, 0.85f, -0.35f, 0};
    const GLfloat ambient[4] = {0.35f, 0.35f, 0.38f, 1}, diffuse[4] = {0.75f, 0.72f, 0.65f, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, sun);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);

    auto ground = [&](glm::vec2 p) {
        for (const auto& patch : wd.terrain) {
            const glm::vec2 local = p - glm::vec2(patch.corner.x, patch.corner.z);
            if (patch.field && patch.field->contains(local.x, local.y))
                return patch.corner.y + patch.field->height_at(local.x, local.y);
        }
        return 0.0f;
    };

    if (wd.ground && wd.terrain.empty()) {
        const Rgb g = ground_color(0.5f);
        glColor3f(g.r, g.g, g.b);
        glNormal3f(0, 1, 0);
        glBegin(GL_QUADS);
        const glm::vec2 c = wd.centre;
        for (auto [dx, dz] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
            glVertex3f(c.x + dx * 1000.0f, 0, c.y + dz * 1000.0f);
        glEnd();
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    for (const auto& patch : wd.terrain) {
        if (!patch.field || patch.field->empty()) continue;
        auto it = meshes_->terrain.find(patch.field.get());
        if (it == meshes_->terrain.end())
            it = meshes_->terrain.emplace(patch.field.get(), build_mesh(*patch.field, patch.corner))
                     .first;
        const TerrainMesh& m = it->second;
        glVertexPointer(3, GL_FLOAT, 0, m.positions.data());
        glNormalPointer(GL_FLOAT, 0, m.normals.data());
        glColorPointer(3, GL_FLOAT, 0, m.colors.data());
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m.indices.size()), GL_UNSIGNED_INT,
                       m.indices.data());
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);

    for (const auto& m : wd.marks) {
        const Rgb c = mark_color(m);
        glColor3f(c.r, c.g, c.b);
        glm::vec2 lo = m.position - glm::vec2(std::max(m.radius, 0.5f));
        glm::vec2 hi = m.position + glm::vec2(std::max(m.radius, 0.5f));
        if (m.has_extent) {
            lo = m.extent_min;
            hi = m.extent_max;
        }
        const float y = ground(m.position);
        using K = term::Mark::Kind;
        switch (m.kind) {
            case K::Water:
            case K::Path:
                box({lo.x, y - 0.2f, lo.y}, {hi.x, y + 0.05f, hi.y});
                break;
            case K::Rock: {
                const float tall = std::clamp(std::min(hi.x - lo.x, hi.y - lo.y), 0.5f, 6.0f);
                box({lo.x, y - 0.5f, lo.y}, {hi.x, y + tall, hi.y});
                break;
            }
            case K::Checkpoint:
            case K::Zone:
            case K::Goal:
                box({m.position.x - 0.3f, y, m.position.y - 0.3f},
                    {m.position.x + 0.3f, y + 3, m.position.y + 0.3f});
                break;
            case K::Animal:
                // A body and a head: enough to tell an animal's place and size.
                box({m.position.x - 0.4f, y + 0.4f, m.position.y - 0.8f},
                    {m.position.x + 0.4f, y + 1.2f, m.position.y + 0.8f});
                box({m.position.x - 0.25f, y + 1.0f, m.position.y + 0.7f},
                    {m.position.x + 0.25f, y + 1.5f, m.position.y + 1.2f});
                break;
        }
    }
    if (wd.has_player) {
        // The cheetah: a tawny body, head and tail along its heading.
        const glm::vec3 p = wd.player_position;
        const float yaw = std::atan2(wd.player_heading.x, wd.player_heading.y);
        glColor3f(0.85f, 0.62f, 0.25f);
        glPushMatrix();
        glTranslatef(p.x, p.y, p.z);
        glRotatef(glm::degrees(yaw), 0, 1, 0);
        box({-0.35f, 0.45f, -0.8f}, {0.35f, 1.05f, 0.8f});
        box({-0.22f, 0.85f, 0.75f}, {0.22f, 1.3f, 1.25f});
        glColor3f(0.3f, 0.22f, 0.12f);
        box({-0.06f, 0.7f, -1.5f}, {0.06f, 0.85f, -0.8f});
        for (float dx : {-0.25f, 0.25f})
            for (float dz : {-0.6f, 0.6f})
                box({dx - 0.08f, 0, dz - 0.08f}, {dx + 0.08f, 0.5f, dz + 0.08f});
        glPopMatrix();
    }
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
}

}  // namespace app::win
