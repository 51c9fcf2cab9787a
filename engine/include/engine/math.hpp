#pragma once
// Vector and rotation helpers on glm, in the engine's convention: +X right, +Y up, +Z forward, a
// left-handed frame as in mature game engines. The numbers are glm's; only the reading differs: a
// positive turn about +Y takes forward (+Z) to the right (+X), a positive turn about +X pitches
// forward down, and Euler angles (degrees) apply Z (roll), then X (pitch), then Y (yaw), each about
// the world axes, so q = yaw * pitch * roll.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <random>

namespace eng {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Quat = glm::quat;

namespace math_detail {
constexpr float kEpsilon = 1e-6f;
inline Quat identity() {
    return glm::identity<Quat>();
}
inline float wrap_degrees(float deg) {
    float w = std::fmod(deg, 360.0f);
    if (w < 0.0f) w += 360.0f;
    return w >= 360.0f ? 0.0f : w;
}
}  // namespace math_detail

inline Vec3 forward(const Quat& q) {
    return q * Vec3(0, 0, 1);
}
inline Vec3 right(const Quat& q) {
    return q * Vec3(1, 0, 0);
}
inline Vec3 up(const Quat& q) {
    return q * Vec3(0, 1, 0);
}

inline float distance(const Vec3& a, const Vec3& b) {
    return glm::distance(a, b);
}

// Steps `current` towards `target` by at most `max_delta`, landing exactly on the target instead
// of overshooting it. A negative `max_delta` moves away.
inline float move_towards(float current, float target, float max_delta) {
    const float diff = target - current;
    if (std::fabs(diff) <= max_delta) return target;
    return current + (diff > 0.0f ? max_delta : -max_delta);
}
inline Vec3 move_towards(const Vec3& current, const Vec3& target, float max_delta) {
    const Vec3 diff = target - current;
    const float dist = glm::length(diff);
    if (dist <= max_delta || dist == 0.0f) return target;
    return current + diff / dist * max_delta;
}

// A zero axis gives no rotation.
inline Quat angle_axis(float degrees, const Vec3& axis) {
    const float len = glm::length(axis);
    if (len < math_detail::kEpsilon) return math_detail::identity();
    return glm::angleAxis(glm::radians(degrees), axis / len);
}

// The shortest rotation taking the direction of `from` to that of `to`. For opposite directions any
// half turn would do; this one turns about the axis closest to +Y, so a horizontal direction turns
// around without rolling over. A zero vector gives no rotation.
inline Quat from_to_rotation(const Vec3& from, const Vec3& to) {
    const float from_len = glm::length(from), to_len = glm::length(to);
    if (from_len < math_detail::kEpsilon || to_len < math_detail::kEpsilon)
        return math_detail::identity();
    const Vec3 a = from / from_len, b = to / to_len;
    const float d = glm::dot(a, b);
    if (d >= 1.0f - math_detail::kEpsilon) return math_detail::identity();
    if (d <= -1.0f + math_detail::kEpsilon) {
        Vec3 axis = Vec3(0, 1, 0) - a * a.y;
        if (glm::length(axis) < 1e-3f) axis = Vec3(1, 0, 0) - a * a.x;
        return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
    }
    const Vec3 c = glm::cross(a, b);
    return glm::normalize(Quat(1.0f + d, c.x, c.y, c.z));
}

// The rotation whose forward (+Z) points along `forward` and whose up leans towards `up`. A zero
// forward gives no rotation; a forward parallel to `up` falls back to the shortest turn from +Z.
inline Quat look_rotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0)) {
    const float len = glm::length(forward);
    if (len < math_detail::kEpsilon) return math_detail::identity();
    const Vec3 f = forward / len;
    Vec3 r = glm::cross(up, f);
    const float r_len = glm::length(r);
    if (r_len < math_detail::kEpsilon) return from_to_rotation(Vec3(0, 0, 1), f);
    r /= r_len;
    return glm::normalize(glm::quat_cast(glm::mat3(r, glm::cross(f, r), f)));
}

// `t` is clamped to [0, 1]; the path is the shorter of the two arcs.
inline Quat slerp(const Quat& a, const Quat& b, float t) {
    return glm::normalize(glm::slerp(a, b, std::clamp(t, 0.0f, 1.0f)));
}

// Turns `from` towards `to` by at most `max_degrees`, landing on `to` when it is that near.
inline Quat rotate_towards(const Quat& from, const Quat& to, float max_degrees) {
    const float d = std::min(1.0f, std::fabs(glm::dot(from, to)));
    const float angle = glm::degrees(2.0f * std::acos(d));
    if (angle <= max_degrees || angle < 1e-4f) return to;
    return slerp(from, to, max_degrees / angle);
}

// Turns a transform's position and rotation about the line through `point` along `axis`.
inline void rotate_around(Vec3& position, Quat& rotation, const Vec3& point, const Vec3& axis,
                          float degrees) {
    const Quat q = angle_axis(degrees, axis);
    position = point + q * (position - point);
    rotation = glm::normalize(q * rotation);
}

// Degrees (pitch x, yaw y, roll z), applied roll first, then pitch, then yaw.
inline Quat from_euler_degrees(const Vec3& e) {
    return angle_axis(e.y, Vec3(0, 1, 0)) * angle_axis(e.x, Vec3(1, 0, 0)) *
           angle_axis(e.z, Vec3(0, 0, 1));
}

// Each angle in [0, 360). Pitch comes out within 90 of 0; at a pitch of exactly +-90 degrees yaw
// and roll are one freedom, and it is all given to yaw.
inline Vec3 euler_degrees(const Quat& q) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));  // m[column][row]
    const float sin_pitch = std::clamp(-m[2][1], -1.0f, 1.0f);
    float pitch = std::asin(sin_pitch), yaw, roll;
    if (std::fabs(sin_pitch) < 0.99999f) {
        yaw = std::atan2(m[2][0], m[2][2]);
        roll = std::atan2(m[0][1], m[1][1]);
    } else {
        yaw = std::atan2(-m[0][2], m[0][0]);
        roll = 0.0f;
    }
    using math_detail::wrap_degrees;
    return {wrap_degrees(glm::degrees(pitch)), wrap_degrees(glm::degrees(yaw)),
            wrap_degrees(glm::degrees(roll))};
}

// Seeded random numbers that come out the same on every platform and standard library: the 64-bit
// Mersenne Twister's output is fixed by the standard, the distributions are not, so every value
// here is derived from its raw output by our own arithmetic.
class Random {
  public:
    explicit Random(std::uint64_t seed = 5489u) : engine_(seed) {}
    void seed(std::uint64_t s) { engine_.seed(s); }

    std::uint64_t next_u64() { return engine_(); }

    // [0, 1], both ends included: 24 random bits over 2^24 - 1 steps.
    float value() { return static_cast<float>(static_cast<double>(engine_() >> 40) / 16777215.0); }

    // Between min and max inclusive, in either order.
    float range(float min, float max) {
        const float v = min + (max - min) * value();
        return std::clamp(v, std::min(min, max), std::max(min, max));
    }

    // [min, max): max is excluded; min when max <= min. Unbiased (rejection sampling).
    int range(int min, int max) {
        if (max <= min) return min;
        const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) -
                                                     static_cast<std::int64_t>(min));
        const std::uint64_t reject_below = (0 - span) % span;  // 2^64 mod span
        std::uint64_t r;
        do r = engine_();
        while (r < reject_below);
        return static_cast<int>(static_cast<std::int64_t>(min) +
                                static_cast<std::int64_t>(r % span));
    }

    Vec3 inside_unit_sphere() {
        for (;;) {
            const Vec3 p(range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f));
            if (glm::dot(p, p) <= 1.0f) return p;
        }
    }

    Vec2 inside_unit_circle() {
        for (;;) {
            const Vec2 p(range(-1.0f, 1.0f), range(-1.0f, 1.0f));
            if (glm::dot(p, p) <= 1.0f) return p;
        }
    }

    Vec3 on_unit_sphere() {
        for (;;) {
            const Vec3 p = inside_unit_sphere();
            const float len2 = glm::dot(p, p);
            if (len2 > 1e-4f) return p / std::sqrt(len2);
        }
    }

  private:
    std::mt19937_64 engine_;
};

}  // namespace eng
