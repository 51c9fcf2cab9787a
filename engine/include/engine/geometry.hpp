#pragma once
// Collision geometry in world space: the shapes the physics works with, their bounds, exact overlap
// tests between every pair of kinds, and ray casts that report distance, point and surface normal.
//
// Ray casts follow the usual engine rule that a ray starting inside a solid does not hit that
// solid: a body casting from its own centre therefore never finds itself.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng {

struct Aabb {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};

    bool overlaps(const Aabb& o) const {
        return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y &&
               min.z <= o.max.z && o.min.z <= max.z;
    }
    bool contains(const glm::vec3& p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z &&
               p.z <= max.z;
    }
    Aabb expanded(float by) const { return {min - glm::vec3(by), max + glm::vec3(by)}; }
};

struct Sphere {
    glm::vec3 center{0.0f};
    float radius = 0.5f;
};

// A capsule is the set of points within `radius` of the segment a-b (the centres of its end caps).
struct Capsule {
    glm::vec3 a{0.0f};
    glm::vec3 b{0.0f};
    float radius = 0.5f;
};

// An oriented box.
struct Box {
    glm::vec3 center{0.0f};
    glm::vec3 half_extents{0.5f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

struct Triangle {
    glm::vec3 a, b, c;
};

struct RayHit {
    float distance = 0.0f;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
};

// Inline: placing colliders at every physics step calls these for each one.
inline Aabb bounds(const Sphere& s) {
    return {s.center - glm::vec3(s.radius), s.center + glm::vec3(s.radius)};
}

inline Aabb bounds(const Capsule& c) {
    return {glm::min(c.a, c.b) - glm::vec3(c.radius), glm::max(c.a, c.b) + glm::vec3(c.radius)};
}

inline Aabb bounds(const Box& b) {
    glm::mat3 m = glm::mat3_cast(b.rotation);
    glm::vec3 e = glm::abs(m[0]) * b.half_extents.x + glm::abs(m[1]) * b.half_extents.y +
                  glm::abs(m[2]) * b.half_extents.z;
    return {b.center - e, b.center + e};
}

// Closest points and distances.
glm::vec3 closest_point_on_segment(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b);
// Squared distance between segments p1-q1 and p2-q2.
float segment_segment_distance_sq(const glm::vec3& p1, const glm::vec3& q1, const glm::vec3& p2,
                                  const glm::vec3& q2);
glm::vec3 closest_point_on_box(const glm::vec3& p, const Box& b);
glm::vec3 closest_point_on_triangle(const glm::vec3& p, const Triangle& t);

// Overlap tests; touching counts as overlapping.
bool overlap(const Sphere& a, const Sphere& b);
bool overlap(const Sphere& a, const Capsule& b);
bool overlap(const Sphere& a, const Box& b);
bool overlap(const Capsule& a, const Capsule& b);
bool overlap(const Capsule& a, const Box& b);
bool overlap(const Box& a, const Box& b);
bool overlap(const Sphere& s, const Triangle& t);
bool overlap(const Capsule& c, const Triangle& t);
bool overlap(const Box& b, const Triangle& t);

// Ray casts: `direction` must be unit length. A hit lies at a distance in [0, max_distance].
bool raycast(const glm::vec3& origin, const glm::vec3& direction, float max_distance,
             const Sphere& s, RayHit& hit);
bool raycast(const glm::vec3& origin, const glm::vec3& direction, float max_distance,
             const Capsule& c, RayHit& hit);
bool raycast(const glm::vec3& origin, const glm::vec3& direction, float max_distance, const Box& b,
             RayHit& hit);
// One-sided: only a ray coming from the front (the side the normal points to) hits.
bool raycast(const glm::vec3& origin, const glm::vec3& direction, float max_distance,
             const Triangle& t, RayHit& hit);
// Slab test against a box aligned with the axes; gives the entry distance (0 when starting inside).
bool ray_aabb(const glm::vec3& origin, const glm::vec3& inv_direction, float max_distance,
              const Aabb& box, float& t_enter);

}  // namespace eng
