// How deep two placed solids overlap, and which way parts them: the contact a body is pushed out
// of. Spheres and capsules reduce to the nearest points of their cores; a box against a sphere or a
// capsule uses the box's signed distance (convex along a capsule's core, so the deepest point is
// found by a short search); two boxes use the separating axes.
#include <algorithm>
#include <cmath>

#include "engine/physics_scene.hpp"

namespace eng {
namespace {

constexpr float kTiny = 1e-12f;

// Parts two spheres (centres pa, pb, radii ra, rb). A normal is always given, up when the centres
// meet.
bool spheres(const glm::vec3& pa, float ra, const glm::vec3& pb, float rb, glm::vec3& n,
             float& depth) {
    const glm::vec3 d = pa - pb;
    const float d2 = glm::dot(d, d);
    const float r = ra + rb;
    if (d2 >= r * r) return false;
    const float len = std::sqrt(d2);
    n = len > 1e-6f ? d / len : glm::vec3(0, 1, 0);
    depth = r - len;
    return true;
}

// The nearest points of segments p1-q1 and p2-q2 (Ericson, Real-Time Collision Detection 5.1.9).
void nearest_on_segments(const glm::vec3& p1, const glm::vec3& q1, const glm::vec3& p2,
                         const glm::vec3& q2, glm::vec3& c1, glm::vec3& c2) {
    const glm::vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
    float s = 0, t = 0;
    if (a <= kTiny && e <= kTiny) {
    } else if (a <= kTiny) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = glm::dot(d1, r);
        if (e <= kTiny) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = glm::dot(d1, d2), denom = a * e - b * b;
            s = denom > kTiny ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    c1 = p1 + d1 * s;
    c2 = p2 + d2 * t;
}

// Signed distance from a point to a box centred at the origin, in the box's own frame (negative
// inside), and the outward normal nearest the point in that frame.
float local_box_distance(const glm::vec3& l, const glm::vec3& half, glm::vec3& n) {
    const glm::vec3 q = glm::abs(l) - half;
    const glm::vec3 outside = glm::max(q, glm::vec3(0));
    const float out_len = glm::length(outside);
    if (out_len > 0) {
        n = outside * glm::sign(l) / out_len;
        return out_len;
    }
    // Inside: out through the nearest face.
    int axis = 0;
    if (q.y > q[axis]) axis = 1;
    if (q.z > q[axis]) axis = 2;
    n = glm::vec3(0);
    n[axis] = l[axis] < 0 ? -1.0f : 1.0f;
    return q[axis];
}

float local_box_distance(const glm::vec3& l, const glm::vec3& half) {
    const glm::vec3 q = glm::abs(l) - half;
    const float out_len = glm::length(glm::max(q, glm::vec3(0)));
    return out_len > 0 ? out_len : std::max(q.x, std::max(q.y, q.z));
}

// A sphere at local point l (the box's frame given by m) against the box.
bool sphere_box_local(const glm::vec3& l, float r, const Box& b, const glm::mat3& m, glm::vec3& n,
                      float& depth) {
    glm::vec3 local_n;
    const float d = local_box_distance(l, b.half_extents, local_n);
    if (d >= r) return false;
    n = m * local_n;
    depth = r - d;
    return true;
}

bool sphere_box(const glm::vec3& c, float r, const Box& b, glm::vec3& n, float& depth) {
    const glm::mat3 m = glm::mat3_cast(b.rotation);
    return sphere_box_local(glm::transpose(m) * (c - b.center), r, b, m, n, depth);
}

bool capsule_box(const Capsule& cap, const Box& b, glm::vec3& n, float& depth) {
    // In the box's frame. The signed distance to a convex solid is convex along a line: a
    // golden-section search finds the core's deepest point.
    const glm::mat3 m = glm::mat3_cast(b.rotation);
    const glm::mat3 inv = glm::transpose(m);
    const glm::vec3 a = inv * (cap.a - b.center), d = inv * (cap.b - cap.a);
    float lo = 0, hi = 1;
    auto at = [&](float t) { return local_box_distance(a + d * t, b.half_extents); };
    if (glm::dot(d, d) > kTiny) {
        constexpr float g = 0.618034f;
        float x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
        float f1 = at(x1), f2 = at(x2);
        for (int i = 0; i < 16; ++i) {
            if (f1 < f2) {
                hi = x2;
                x2 = x1;
                f2 = f1;
                x1 = hi - g * (hi - lo);
                f1 = at(x1);
            } else {
                lo = x1;
                x1 = x2;
                f1 = f2;
                x2 = lo + g * (hi - lo);
                f2 = at(x2);
            }
        }
    }
    return sphere_box_local(a + d * (0.5f * (lo + hi)), cap.radius, b, m, n, depth);
}

// Separating axes of two oriented boxes; the normal parts a from b.
bool boxes(const Box& a, const Box& b, glm::vec3& n, float& depth) {
    const glm::mat3 ma = glm::mat3_cast(a.rotation), mb = glm::mat3_cast(b.rotation);
    const glm::vec3 t = a.center - b.center;
    float best = std::numeric_limits<float>::max();
    glm::vec3 best_axis(0, 1, 0);
    auto test = [&](glm::vec3 axis) {
        const float len2 = glm::dot(axis, axis);
        if (len2 < 1e-8f) return true;  // parallel edges: the face axes decide
        axis /= std::sqrt(len2);
        float ra = 0, rb = 0;
        for (int i = 0; i < 3; ++i) {
            ra += a.half_extents[i] * std::fabs(glm::dot(ma[i], axis));
            rb += b.half_extents[i] * std::fabs(glm::dot(mb[i], axis));
        }
        const float dist = glm::dot(t, axis);
        const float overlap = ra + rb - std::fabs(dist);
        if (overlap <= 0) return false;
        if (overlap < best) {
            best = overlap;
            best_axis = dist < 0 ? -axis : axis;
        }
        return true;
    };
    for (int i = 0; i < 3; ++i)
        if (!test(ma[i]) || !test(mb[i])) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!test(glm::cross(ma[i], mb[j]))) return false;
    n = best_axis;
    depth = best;
    return true;
}

bool flip(bool hit, glm::vec3& n) {
    if (hit) n = -n;
    return hit;
}

}  // namespace

bool penetration(const WorldShape& a, const WorldShape& b, glm::vec3& n, float& depth) {
    if (!a.aabb.overlaps(b.aabb)) return false;
    bool hit = false;
    switch (a.kind) {
        case ShapeKind::Sphere:
            switch (b.kind) {
                case ShapeKind::Sphere:
                    hit = spheres(a.sphere.center, a.sphere.radius, b.sphere.center,
                                  b.sphere.radius, n, depth);
                    break;
                case ShapeKind::Capsule: {
                    glm::vec3 p =
                        closest_point_on_segment(a.sphere.center, b.capsule.a, b.capsule.b);
                    hit = spheres(a.sphere.center, a.sphere.radius, p, b.capsule.radius, n, depth);
                    break;
                }
                case ShapeKind::Box:
                    hit = sphere_box(a.sphere.center, a.sphere.radius, b.box, n, depth);
                    break;
                case ShapeKind::Terrain:
                    return false;
            }
            break;
        case ShapeKind::Capsule:
            switch (b.kind) {
                case ShapeKind::Sphere: {
                    glm::vec3 p =
                        closest_point_on_segment(b.sphere.center, a.capsule.a, a.capsule.b);
                    hit = spheres(p, a.capsule.radius, b.sphere.center, b.sphere.radius, n, depth);
                    break;
                }
                case ShapeKind::Capsule: {
                    glm::vec3 ca, cb;
                    nearest_on_segments(a.capsule.a, a.capsule.b, b.capsule.a, b.capsule.b, ca, cb);
                    hit = spheres(ca, a.capsule.radius, cb, b.capsule.radius, n, depth);
                    break;
                }
                case ShapeKind::Box:
                    hit = capsule_box(a.capsule, b.box, n, depth);
                    break;
                case ShapeKind::Terrain:
                    return false;
            }
            break;
        case ShapeKind::Box:
            switch (b.kind) {
                case ShapeKind::Sphere:
                    hit = flip(sphere_box(b.sphere.center, b.sphere.radius, a.box, n, depth), n);
                    break;
                case ShapeKind::Capsule:
                    hit = flip(capsule_box(b.capsule, a.box, n, depth), n);
                    break;
                case ShapeKind::Box:
                    hit = boxes(a.box, b.box, n, depth);
                    break;
                case ShapeKind::Terrain:
                    return false;
            }
            break;
        case ShapeKind::Terrain:
            return false;
    }
    return hit && std::isfinite(depth) && std::isfinite(n.x + n.y + n.z);
}

}  // namespace eng
