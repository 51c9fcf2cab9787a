/*
 * Finds nearest points, tests shapes for overlap and casts rays against them. Round shapes compare
 * squared distances with squared radii, while box against box or triangle looks for a separating
 * axis; touching counts as overlap in both. Several box tests carry the other shape into the box's
 * frame with the conjugate rotation, which is the inverse only for unit quaternions. The shape
 * raycasts need a unit direction for true distances and write the hit only on success. The
 * bounding-box test instead takes the inverted direction and accepts a start inside.
 */
#include "engine/geometry.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace eng {
namespace {

constexpr float kEps = 1e-6f;

float length_sq(const glm::vec3& v) {
    return glm::dot(v, v);
}

// Squared distance from the segment p + t d (t in [0, 1]) to the box [-h, h]. The function is
// convex and piecewise quadratic in t, with pieces split where a coordinate crosses a face plane;
// minimising each piece in closed form gives the exact value.
float segment_aabb_distance_sq(const glm::vec3& p, const glm::vec3& d, const glm::vec3& h) {
    // Room for the two ends plus two face crossings on each of three axes.
    std::array<float, 8> ts{};
    int n = 0;
    ts[n++] = 0.0f;
    ts[n++] = 1.0f;
    for (int i = 0; i < 3; ++i) {
        // Nearly parallel to these faces, so there is no useful crossing and the division would
        // blow up.
        if (std::abs(d[i]) < kEps) continue;
        for (float face : {-h[i], h[i]}) {
            float t = (face - p[i]) / d[i];
            if (t > 0.0f && t < 1.0f) ts[n++] = t;
        }
    }
    for (int a = 1; a < n; ++a)  // at most eight values: insertion sort
        for (int b = a; b > 0 && ts[b - 1] > ts[b]; --b) std::swap(ts[b - 1], ts[b]);
    // Signed distance beyond the box on one axis: with a half size of 2, 3 gives 1, -3 gives -1
    // and 1.5 gives 0.
    auto excess = [&](float t, int i) {
        float v = p[i] + d[i] * t;
        if (v > h[i]) return v - h[i];
        if (v < -h[i]) return v + h[i];
        return 0.0f;
    };
    auto eval = [&](float t) {
        float s = 0.0f;
        for (int i = 0; i < 3; ++i) {
            float e = excess(t, i);
            s += e * e;
        }
        return s;
    };
    float best = std::numeric_limits<float>::max();
    for (int k = 0; k + 1 < n; ++k) {
        float t0 = ts[k], t1 = ts[k + 1];
        // No crossing lies inside a piece, so its midpoint tells which face applies over the whole
        // of it.
        float mid = 0.5f * (t0 + t1);
        // On this piece each axis is either inside (no term) or beyond one face (a linear term).
        float num = 0.0f, den = 0.0f;
        for (int i = 0; i < 3; ++i) {
            float v = p[i] + d[i] * mid;
            float face =
                v > h[i] ? h[i] : (v < -h[i] ? -h[i] : std::numeric_limits<float>::quiet_NaN());
            // NaN marks an axis on which this piece lies within the box and adds no distance.
            if (std::isnan(face)) continue;
            num += d[i] * (p[i] - face);
            den += d[i] * d[i];
        }
        // The derivative of the summed squares is zero at -num / den. On one axis with p = 3, d =
        // -1 and h = 1, num is -2 and den 1, so t = 2 is clamped to 1 and the squared distance is
        // 1. A zero den means the distance is constant here.
        float t = den > 0.0f ? std::clamp(-num / den, t0, t1) : t0;
        best = std::min({best, eval(t), eval(t0), eval(t1)});
    }
    return best;
}

// Moller-Trumbore: where the line origin + t * direction crosses the triangle's plane inside the
// triangle, from either side. False when it misses or runs parallel to it.
bool line_triangle(const glm::vec3& origin, const glm::vec3& direction, const Triangle& t,
                   float& at) {
    glm::vec3 e1 = t.b - t.a, e2 = t.c - t.a;
    glm::vec3 p = glm::cross(direction, e2);
    float det = glm::dot(e1, p);
    // The determinant vanishes when the line runs in or parallel to the plane, and also for a
    // triangle without area.
    if (std::abs(det) < 1e-12f) return false;
    float inv = 1.0f / det;
    glm::vec3 s = origin - t.a;
    // u and v are the weights of corners b and c. The point is inside when neither is negative and
    // their sum is at most 1.
    float u = glm::dot(s, p) * inv;
    if (u < 0.0f || u > 1.0f) return false;
    glm::vec3 q = glm::cross(s, e1);
    float v = glm::dot(direction, q) * inv;
    if (v < 0.0f || u + v > 1.0f) return false;
    // Measured in lengths of `direction` and possibly negative; callers apply their own range.
    at = glm::dot(e2, q) * inv;
    return true;
}

// The direction is the whole segment, so 0 is p and 1 is q.
bool segment_hits_triangle(const glm::vec3& p, const glm::vec3& q, const Triangle& t) {
    float at;
    return line_triangle(p, q - p, t, at) && at >= 0.0f && at <= 1.0f;
}

// Separating-axis helper: projects the triangle (box-local) and the box onto `axis`.
bool separated_on(const glm::vec3& axis, const glm::vec3& v0, const glm::vec3& v1,
                  const glm::vec3& v2, const glm::vec3& h) {
    // Parallel edges give a cross product near zero, on which everything projects to about the
    // same spot. Such an axis proves nothing, so it does not separate.
    if (length_sq(axis) < 1e-10f) return false;
    float p0 = glm::dot(v0, axis), p1 = glm::dot(v1, axis), p2 = glm::dot(v2, axis);
    // Half the length of the box's shadow on the axis. The axis need not have unit length, as both
    // sides of the comparison grow with it.
    float r = h.x * std::abs(axis.x) + h.y * std::abs(axis.y) + h.z * std::abs(axis.z);
    return std::max({p0, p1, p2}) < -r || std::min({p0, p1, p2}) > r;
}

}  // namespace

// Projects p on the line and clamps to the ends. For a = (0, 0, 0), b = (4, 0, 0) and p = (6, 1,
// 0), t is 24 / 16 = 1.5, clamped to 1, which gives b. A segment of almost no length gives a.
glm::vec3 closest_point_on_segment(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b) {
    glm::vec3 ab = b - a;
    float len = length_sq(ab);
    if (len < 1e-12f) return a;
    float t = std::clamp(glm::dot(p - a, ab) / len, 0.0f, 1.0f);
    return a + ab * t;
}

// s and t are the positions of the nearest points on the first and second segment, each from 0 to
// 1. Segments shrunk to a point are handled apart, because their squared length would be a
// divisor.
float segment_segment_distance_sq(const glm::vec3& p1, const glm::vec3& q1, const glm::vec3& p2,
                                  const glm::vec3& q2) {
    glm::vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    float a = length_sq(d1), e = length_sq(d2), f = glm::dot(d2, r);
    float s = 0.0f, t = 0.0f;
    if (a <= 1e-12f && e <= 1e-12f) return length_sq(r);
    if (a <= 1e-12f) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        float c = glm::dot(d1, r);
        if (e <= 1e-12f) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            float b = glm::dot(d1, d2);
            float denom = a * e - b * b;
            // Parallel segments have no single nearest pair, so s starts at 0 and the steps below
            // find a matching t.
            s = denom > 1e-12f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            // When t has to be clamped, the earlier s no longer fits, so s is worked out again for
            // that end of the second segment.
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    return length_sq((p1 + d1 * s) - (p2 + d2 * t));
}

// In the box's own frame the nearest point is a clamp on each axis. A point inside comes back as
// itself, apart from rounding, so its distance is zero.
glm::vec3 closest_point_on_box(const glm::vec3& p, const Box& b) {
    glm::vec3 local = glm::conjugate(b.rotation) * (p - b.center);
    local = glm::clamp(local, -b.half_extents, b.half_extents);
    return b.center + b.rotation * local;
}

// Checks in turn which part of the triangle p lies nearest to: a corner, an edge or the inside.
// The early returns for corners and edges leave just the inside for the last lines.
glm::vec3 closest_point_on_triangle(const glm::vec3& p, const Triangle& t) {
    const glm::vec3 &a = t.a, &b = t.b, &c = t.c;
    glm::vec3 ab = b - a, ac = c - a, ap = p - a;
    float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) return a;
    glm::vec3 bp = p - b;
    float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) return b;
    float vc = d1 * d4 - d3 * d2;
    // Nearest to edge ab: the fraction d1 / (d1 - d3) is how far along it the projection of p
    // falls.
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return a + ab * (d1 / (d1 - d3));
    glm::vec3 cp = p - c;
    float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) return c;
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return a + ac * (d2 / (d2 - d6));
    float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // va, vb and vc are in proportion to the weights of a, b and c; dividing by their sum makes
    // the weights add up to 1.
    float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

bool overlap(const Sphere& a, const Sphere& b) {
    float r = a.radius + b.radius;
    return length_sq(a.center - b.center) <= r * r;
}

bool overlap(const Sphere& a, const Capsule& b) {
    float r = a.radius + b.radius;
    return length_sq(a.center - closest_point_on_segment(a.center, b.a, b.b)) <= r * r;
}

bool overlap(const Sphere& a, const Box& b) {
    return length_sq(a.center - closest_point_on_box(a.center, b)) <= a.radius * a.radius;
}

bool overlap(const Capsule& a, const Capsule& b) {
    float r = a.radius + b.radius;
    return segment_segment_distance_sq(a.a, a.b, b.a, b.b) <= r * r;
}

// Only the centre segment is moved into the box's frame; turning it does not change the radius.
bool overlap(const Capsule& a, const Box& b) {
    glm::quat inv = glm::conjugate(b.rotation);
    glm::vec3 p = inv * (a.a - b.center);
    glm::vec3 q = inv * (a.b - b.center);
    return segment_aabb_distance_sq(p, q - p, b.half_extents) <= a.radius * a.radius;
}

bool overlap(const Box& a, const Box& b) {
    // Separating axes of two oriented boxes: 3 + 3 face normals and 9 edge cross products.
    glm::mat3 ra = glm::mat3_cast(a.rotation), rb = glm::mat3_cast(b.rotation);
    glm::mat3 r, absr;
    glm::vec3 tw = b.center - a.center;
    // The offset between the centres, expressed along a's axes.
    glm::vec3 t{glm::dot(tw, ra[0]), glm::dot(tw, ra[1]), glm::dot(tw, ra[2])};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Cosine between axis i of a and axis j of b, so the later tests work in a's frame
            // without rotating corners.
            r[i][j] = glm::dot(ra[i], rb[j]);
            // The padding matters when edges are parallel: their cross product is near zero, and
            // rounding alone could otherwise appear to separate the boxes.
            absr[i][j] = std::abs(r[i][j]) + 1e-6f;
        }
    const glm::vec3 &ea = a.half_extents, &eb = b.half_extents;
    for (int i = 0; i < 3; ++i) {
        // Reach of b along axis i of a. The boxes are apart when the centre offset exceeds both
        // reaches together.
        float rb_ = eb[0] * absr[i][0] + eb[1] * absr[i][1] + eb[2] * absr[i][2];
        if (std::abs(t[i]) > ea[i] + rb_) return false;
    }
    for (int j = 0; j < 3; ++j) {
        float ra_ = ea[0] * absr[0][j] + ea[1] * absr[1][j] + ea[2] * absr[2][j];
        float tj = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (std::abs(tj) > ra_ + eb[j]) return false;
    }
    for (int i = 0; i < 3; ++i) {
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // The axis is a's edge i crossed with b's edge j. It is perpendicular to both, so
            // those two half sizes drop out and two remain for each box.
            float ra_ = ea[i1] * absr[i2][j] + ea[i2] * absr[i1][j];
            float rb_ = eb[j1] * absr[i][j2] + eb[j2] * absr[i][j1];
            float d = std::abs(t[i2] * r[i1][j] - t[i1] * r[i2][j]);
            if (d > ra_ + rb_) return false;
        }
    }
    return true;
}

bool overlap(const Sphere& s, const Triangle& t) {
    return length_sq(s.center - closest_point_on_triangle(s.center, t)) <= s.radius * s.radius;
}

// If the centre segment does not pierce the triangle, the shortest gap involves either an end of
// the segment or an edge of the triangle, so these cases cover all positions.
bool overlap(const Capsule& c, const Triangle& t) {
    float r2 = c.radius * c.radius;
    if (segment_hits_triangle(c.a, c.b, t)) return true;
    if (length_sq(c.a - closest_point_on_triangle(c.a, t)) <= r2) return true;
    if (length_sq(c.b - closest_point_on_triangle(c.b, t)) <= r2) return true;
    return segment_segment_distance_sq(c.a, c.b, t.a, t.b) <= r2 ||
           segment_segment_distance_sq(c.a, c.b, t.b, t.c) <= r2 ||
           segment_segment_distance_sq(c.a, c.b, t.c, t.a) <= r2;
}

// Tests 13 axes in the box's frame: its three face normals, the triangle's normal and the nine
// products of box axes with triangle edges. Overlap is reported only when none of them separates.
bool overlap(const Box& b, const Triangle& t) {
    glm::quat inv = glm::conjugate(b.rotation);
    glm::vec3 v0 = inv * (t.a - b.center), v1 = inv * (t.b - b.center), v2 = inv * (t.c - b.center);
    const glm::vec3& h = b.half_extents;
    for (int i = 0; i < 3; ++i) {
        glm::vec3 axis{0.0f};
        axis[i] = 1.0f;
        if (separated_on(axis, v0, v1, v2, h)) return false;
    }
    glm::vec3 e0 = v1 - v0, e1 = v2 - v1, e2 = v0 - v2;
    if (separated_on(glm::cross(e0, e1), v0, v1, v2, h)) return false;
    for (const glm::vec3& e : {e0, e1, e2}) {
        for (int i = 0; i < 3; ++i) {
            glm::vec3 axis{0.0f};
            axis[i] = 1.0f;
            if (separated_on(glm::cross(axis, e), v0, v1, v2, h)) return false;
        }
    }
    return true;
}

bool raycast(const glm::vec3& origin, const glm::vec3& direction, float max_distance,
             const Sphere& s, RayHit& hit) {
    glm::vec3 m = origin - s.center;
    float c = length_sq(m) - s.radius * s.radius;
    if (c < 0.0f) return false;  // starts inside
    float b = glm::dot(m, direction);
    // The ray points away from the centre, and a start inside has been ruled out, so it cannot
    // enter.
    if (b > 0.0f) return false;
    // r^2 minus the squared distance from the centre to the line: no cancellation of large terms.
    float disc = s.radius * s.radius - length_sq(m - direction * b);
    if (disc < 0.0f) return false;
    // -b is the distance to the point nearest the centre, and the root steps back to the surface.
    // With the centre 10 ahead and radius 2, b = -10 and disc = 4, so t = 8. The max absorbs
    // rounding for a start on the surface.
    float t = std::max(0.0f, -b - std::sqrt(disc));
    if (t > max_distance) return false;
    hit.distance = t;
    hit.point = origin + direction * t;
    // A sphere of radius zero has no outward direction, so the normal faces back along the ray.
    hit.normal = s.radius > 0.0f ? (hit.point - s.center) / s.radius : -direction;
    return true;
}

// Treats the capsule as two end spheres and a cylinder side and keeps the nearest entry. The check
// for a start inside covers the whole capsule, because a ray starting between the end spheres
// could otherwise hit one of them from within.
bool raycast(const glm::vec3& origin, const glm::vec3& direction, float max_distance,
             const Capsule& c, RayHit& hit) {
    if (length_sq(origin - closest_point_on_segment(origin, c.a, c.b)) < c.radius * c.radius)
        return false;
    bool found = false;
    RayHit best;
    best.distance = std::numeric_limits<float>::max();
    for (const glm::vec3& end : {c.a, c.b}) {
        RayHit h;
        if (raycast(origin, direction, max_distance, Sphere{end, c.radius}, h) &&
            h.distance < best.distance) {
            best = h;
            found = true;
        }
    }
    glm::vec3 axis = c.b - c.a;
    float len = glm::length(axis);
    if (len > kEps) {
        glm::vec3 u = axis / len;
        glm::vec3 m = origin - c.a;
        // Removing the parts along the axis turns the side into a circle that the ray meets in a
        // plane.
        glm::vec3 md = m - u * glm::dot(m, u);
        glm::vec3 dd = direction - u * glm::dot(direction, u);
        float a = length_sq(dd);
        // A ray parallel to the axis can enter only through an end, and a would be a divisor of
        // zero.
        if (a > 1e-12f) {
            float b = glm::dot(md, dd);
            float cc = length_sq(md) - c.radius * c.radius;
            float disc = b * b - a * cc;
            if (disc >= 0.0f) {
                float t = (-b - std::sqrt(disc)) / a;
                if (t >= 0.0f && t <= max_distance && t < best.distance) {
                    glm::vec3 p = origin + direction * t;
                    float s = glm::dot(p - c.a, u);
                    // The equation describes an endless cylinder; hits beyond the segment are left
                    // to the end spheres.
                    if (s >= 0.0f && s <= len) {
                        best.distance = t;
                        best.point = p;
                        best.normal = glm::normalize(p - (c.a + u * s));
                        found = true;
                    }
                }
            }
        }
    }
    if (found) hit = best;
    return found;
}

// Cuts the ray by the three pairs of faces and keeps the span common to all. The last face entered
// gives the hit and its normal.
bool raycast(const glm::vec3& origin, const glm::vec3& direction, float max_distance, const Box& b,
             RayHit& hit) {
    glm::quat inv = glm::conjugate(b.rotation);
    glm::vec3 o = inv * (origin - b.center);
    glm::vec3 d = inv * direction;
    const glm::vec3& h = b.half_extents;
    if (std::abs(o.x) < h.x && std::abs(o.y) < h.y && std::abs(o.z) < h.z) return false;
    float tmin = 0.0f, tmax = max_distance;
    int axis = -1;
    float sign = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // Parallel to this pair of faces: the ray misses when it starts outside them, and
        // otherwise they set no limit.
        if (std::abs(d[i]) < 1e-12f) {
            if (o[i] < -h[i] || o[i] > h[i]) return false;
            continue;
        }
        float inv_d = 1.0f / d[i];
        float t1 = (-h[i] - o[i]) * inv_d, t2 = (h[i] - o[i]) * inv_d;
        // The ray enters by the negative face unless the crossings come in reverse order. From x =
        // 5 with direction -1 and half size 1, the crossings are 6 and 4; swapped, the entry is 4
        // with normal +X.
        float s = -1.0f;
        if (t1 > t2) {
            std::swap(t1, t2);
            s = 1.0f;
        }
        if (t1 > tmin || axis < 0) {
            if (t1 >= tmin) {
                tmin = t1;
                axis = i;
                sign = s;
            }
        }
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
    }
    // No face is entered at or after the start, as when the ray begins on a face and points
    // outward.
    if (axis < 0) return false;
    glm::vec3 n{0.0f};
    n[axis] = sign;
    hit.distance = tmin;
    hit.point = origin + direction * tmin;
    hit.normal = b.rotation * n;
    return true;
}

bool raycast(const glm::vec3& origin, const glm::vec3& direction, float max_distance,
             const Triangle& t, RayHit& hit) {
    glm::vec3 n = glm::cross(t.b - t.a, t.c - t.a);
    // Hits count only against the side the normal points to. A triangle without area has a zero
    // normal and is refused here too, before the normalize below.
    if (glm::dot(n, direction) >= 0.0f) return false;  // parallel or from behind
    float dist;
    if (!line_triangle(origin, direction, t, dist) || dist < 0.0f || dist > max_distance)
        return false;
    hit.distance = dist;
    hit.point = origin + direction * dist;
    hit.normal = glm::normalize(n);
    return true;
}

// Takes 1 / direction for each axis, so that a caller can compute it once for many boxes. The
// entry distance is 0 when the ray starts inside, and it is left unset on a miss.
bool ray_aabb(const glm::vec3& origin, const glm::vec3& inv_direction, float max_distance,
              const Aabb& box, float& t_enter) {
    float tmin = 0.0f, tmax = max_distance;
    for (int i = 0; i < 3; ++i) {
        // An infinite inverse means no movement along this axis. Multiplying it by a zero offset
        // would give NaN, so the start is compared with the bounds instead.
        if (std::isinf(inv_direction[i])) {
            if (origin[i] < box.min[i] || origin[i] > box.max[i]) return false;
            continue;
        }
        float t1 = (box.min[i] - origin[i]) * inv_direction[i];
        float t2 = (box.max[i] - origin[i]) * inv_direction[i];
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
    }
    t_enter = tmin;
    return true;
}

}  // namespace eng
