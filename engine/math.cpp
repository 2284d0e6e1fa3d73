#include "engine/math.h"

#include <cmath>

namespace Engine {

Quat Nlerp(Quat from, Quat to, float t) {
    t = Clamp01(t);
    // Flip the start, not the target: the result then closes in on `to` itself, so an
    // easing loop that tests RotationsEqual(current, to) ends.
    if (glm::dot(from, to) < 0) from = -from;
    Quat q(from.w + (to.w - from.w) * t, from.x + (to.x - from.x) * t,
           from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t);
    return glm::normalize(q);
}

Vec3 MoveTowards(Vec3 from, Vec3 to, float maxStep) {
    Vec3 d = to - from;
    float dist = glm::length(d);
    if (dist <= maxStep || dist == 0.0f) return to;
    return from + d / dist * maxStep;
}

Quat AngleAxis(float degrees, Vec3 axis) {
    return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

Quat Euler(float xDeg, float yDeg, float zDeg) {
    return AngleAxis(yDeg, kUp) * AngleAxis(xDeg, kRight) * AngleAxis(zDeg, kForward);
}

float HeadingDegrees(Quat q) {
    Vec3 f = q * kForward;
    return glm::degrees(std::atan2(f.x, f.z));
}

}  // namespace Engine
