// Curve: an editor-style keyframed curve, evaluated at a time.
//
// Keys hold a time, a value and the slopes on either side of the key (value units per time
// unit). Between two keys the curve is a cubic Hermite spline through both values with the
// left key's out-slope and the right key's in-slope, the way animation editors draw them.
// Before the first key the curve holds the first key's value, after the last key the last
// key's value. An infinite slope on either side of a segment makes it a step: the segment
// holds the left key's value.
//
//   Curve pop = Curve::Pop();       // 0 at t = 0, overshoots to 1.1, settles at 1 at t = 1
//   float s = pop.Evaluate(0.3f);
#pragma once

#include <vector>

namespace Engine {

struct Keyframe {
    float time = 0;
    float value = 0;
    /// Slope arriving at the key from the left, value units per time unit.
    float inTangent = 0;
    /// Slope leaving the key to the right, value units per time unit.
    float outTangent = 0;
};

class Curve {
  public:
    /// A curve without keys; it evaluates to 0 everywhere.
    Curve() = default;
    /// A curve through `keys`, which are sorted by time here. Two keys at the same time
    /// make a jump: the later one holds from that time on.
    explicit Curve(std::vector<Keyframe> keys);

    /// The value at `t`: the first key's value before it, the last key's value after it.
    float Evaluate(float t) const;

    const std::vector<Keyframe>& keys() const { return keys_; }
    bool empty() const { return keys_.empty(); }

    /// `value` everywhere (one key at time 0).
    static Curve Constant(float value);
    /// A straight line from (t0, v0) to (t1, v1).
    static Curve Linear(float t0, float v0, float t1, float v1);
    /// From (t0, v0) to (t1, v1), flat at both ends (smoothstep).
    static Curve EaseInOut(float t0, float v0, float t1, float v1);
    /// A pop-in over [0, 1]: 0 at time 0, rising fast to 1.1 at time 0.6, settling at 1 at
    /// time 1. Used to grow panels and icons from nothing.
    static Curve Pop();

  private:
    std::vector<Keyframe> keys_;
};

}  // namespace Engine
