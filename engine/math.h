// Math: value types and helpers on glm.
//
// Axes: y is up; an unrotated node faces +z with +x to its right. A positive angle about
// the up axis turns from +z towards +x (a right turn seen from above).
// Interpolation factors are clamped to [0, 1]. Two positions are equal when their squared
// distance is below 1e-10, two rotations when the dot product of their quaternions
// exceeds 0.999999.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

/// Red, green, blue, alpha, each from 0 to 1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kRight{1, 0, 0};

inline Quat Identity() {
    return Quat(1, 0, 0, 0);
}

inline float Clamp01(float t) {
    return t < 0 ? 0 : (t > 1 ? 1 : t);
}
inline float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
inline int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

/// Positions count as equal when their squared distance is below 1e-10.
inline bool PositionsEqual(Vec3 a, Vec3 b) {
    Vec3 d = a - b;
    return glm::dot(d, d) < 1e-10f;
}
/// Rotations count as equal when the dot product of their quaternions exceeds 0.999999.
inline bool RotationsEqual(Quat a, Quat b) {
    return glm::dot(a, b) > 0.999999f;
}

/// Linear interpolation, t clamped to [0, 1].
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * Clamp01(t);
}
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}

/// Normalized linear interpolation between rotations, t clamped to [0, 1]. Takes the
/// shorter way round (the start is negated when the quaternions point apart, so t = 1
/// gives `to` exactly).
Quat Nlerp(Quat from, Quat to, float t);

/// Moves `from` towards `to` by at most `maxStep`, landing exactly on `to` when closer.
Vec3 MoveTowards(Vec3 from, Vec3 to, float maxStep);

inline float Distance(Vec3 a, Vec3 b) {
    return glm::length(b - a);
}

struct SinCos {
    float sin, cos;
};
/// Sine and cosine of an angle in degrees, the same to the last bit on every compiler and
/// standard library (the maths libraries' sinf and cosf differ in their last bits), and
/// exact at multiples of 90 degrees.
SinCos SinCosDegrees(float degrees);

/// Rotation of `degrees` about `axis` (normalized here).
Quat AngleAxis(float degrees, Vec3 axis);

/// Rotation from Euler angles in degrees, applied z first, then x, then y
/// (so Euler(x, y, 0) turns by x about the x axis first, then by y about the up axis).
Quat Euler(float xDeg, float yDeg, float zDeg);

/// Heading in degrees about the up axis of a rotation's forward direction.
float HeadingDegrees(Quat q);

}  // namespace Engine
