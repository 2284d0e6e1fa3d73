#include "engine/math.h"

#include <cmath>

namespace Engine {

Quat Nlerp(Quat from, Quat to, float t) {
    t = Clamp01(t);
    // Flip the start, not the target: the result then closes in on `to` itself, so an
    // easing loop that tests RotationsEqual(current, to) ends.
    if (glm::dot(from, to) < 0) from = -from;
    Quat q(from.w + (to.w - from.w) * t, from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t,
           from.z + (to.z - from.z) * t);
    return glm::normalize(q);
}

Vec3 MoveTowards(Vec3 from, Vec3 to, float maxStep) {
    Vec3 d = to - from;
    float dist = glm::length(d);
    if (dist <= maxStep || dist == 0.0f) return to;
    return from + d / dist * maxStep;
}

SinCos SinCosDegrees(float degrees) {
    // Exact reduction to r in [-45, 45] degrees and a quadrant: fmod is exact, and so is the
    // difference of two doubles this small.
    const double d = std::fmod(static_cast<double>(degrees), 360.0);
    const double quadrant = std::nearbyint(d / 90.0);
    const double x = (d - quadrant * 90.0) * (3.14159265358979323846 / 180.0);
    // Taylor series to x^15 and x^16 (|x| <= pi/4): far below a float's last bit.
    const double x2 = x * x;
    double sin = 1.0 / 1307674368000.0;
    sin = sin * -x2 + 1.0 / 6227020800.0;
    sin = sin * -x2 + 1.0 / 39916800.0;
    sin = sin * -x2 + 1.0 / 362880.0;
    sin = sin * -x2 + 1.0 / 5040.0;
    sin = sin * -x2 + 1.0 / 120.0;
    sin = sin * -x2 + 1.0 / 6.0;
    sin = x - x * x2 * sin;
    double cos = 1.0 / 20922789888000.0;
    cos = cos * -x2 + 1.0 / 87178291200.0;
    cos = cos * -x2 + 1.0 / 479001600.0;
    cos = cos * -x2 + 1.0 / 3628800.0;
    cos = cos * -x2 + 1.0 / 40320.0;
    cos = cos * -x2 + 1.0 / 720.0;
    cos = cos * -x2 + 1.0 / 24.0;
    cos = 1.0 - x2 * 0.5 + x2 * x2 * cos;
    switch ((static_cast<int>(quadrant) % 4 + 4) % 4) {
        case 1:
            return {static_cast<float>(cos), static_cast<float>(-sin)};
        case 2:
            return {static_cast<float>(-sin), static_cast<float>(-cos)};
        case 3:
            return {static_cast<float>(-cos), static_cast<float>(sin)};
        default:
            return {static_cast<float>(sin), static_cast<float>(cos)};
    }
}

Quat AngleAxis(float degrees, Vec3 axis) {
    const SinCos half = SinCosDegrees(degrees * 0.5f);
    const Vec3 n = glm::normalize(axis);
    return Quat(half.cos, n.x * half.sin, n.y * half.sin, n.z * half.sin);
}

Quat Euler(float xDeg, float yDeg, float zDeg) {
    return AngleAxis(yDeg, kUp) * AngleAxis(xDeg, kRight) * AngleAxis(zDeg, kForward);
}

float HeadingDegrees(Quat q) {
    Vec3 f = q * kForward;
    return glm::degrees(std::atan2(f.x, f.z));
}

}  // namespace Engine
