// Tests of keyframed curves: keys are hit exactly, segments are cubic Hermite splines with
// slopes scaled by the segment's length, and the curve holds its end values outside.
#include "engine/curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace Engine {
namespace {

// The slopes in these keys are uneven on purpose: a Hermite segment gives both slopes zero weight
// at its ends, so whatever they are, each key must read back its own value.
TEST(Curve, HitsEveryKeyExactly) {
    const std::vector<Curve> curves = {
        Curve({{0, 0, 0, 3}, {0.6f, 1.1f, 0, 0}, {1, 1, 0, 0}}),
        Curve({{-1, 5, 2, -7}, {0.25f, -3, 4, 4}, {3, 0.5f, 1, 1}}),
        Curve({{2, 1, 0, 0}, {0, 0, 0, 0}, {1, 4, 0, 0}}),  // given out of order
    };
    for (const Curve& c : curves)
        for (const Keyframe& k : c.keys())
            EXPECT_FLOAT_EQ(c.Evaluate(k.time), k.value) << k.time;
    // The third curve lists its times as 2, 0, 1, so index 1 holds time 1 only once the keys are
    // sorted.
    EXPECT_FLOAT_EQ(curves[2].keys()[1].time, 1) << "keys are sorted by time";
}

TEST(Curve, SegmentsAreHermiteSplinesWithSlopesScaledByTheSegmentLength) {
    struct Case {
        Curve curve;
        float t;
        float value;
    };
    // A key reads time, value, slope arriving, slope leaving. In the fourth case the segment is 2
    // long, so at its middle the leaving slope 1 adds 0.125*2*1 and the arriving slope -1 adds
    // another 0.25 to the 0.5 of the values, giving 1.
    const std::vector<Case> cases = {
        {Curve({{0, 0, 0, 0}, {1, 1, 0, 0}}), 0.5f, 0.5f},       // flat ends: smoothstep
        {Curve({{0, 0, 0, 0}, {1, 1, 0, 0}}), 0.25f, 0.15625f},  // 3s^2 - 2s^3
        {Curve({{0, 0, 1, 1}, {1, 1, 1, 1}}), 0.25f, 0.25f},     // slopes of a line
        {Curve({{0, 0, 0, 1}, {2, 1, -1, 0}}), 1, 1},            // 0.125*2*1 + 0.5 + 0.125*2*1
        {Curve({{10, 2, 0, 0}, {12, 2, 0, 0}}), 11, 2},          // flat
        {Curve::Linear(0, 1, 1, 2), 0.3f, 1.3f},
        {Curve::EaseInOut(0, 0, 2, 4), 1, 2},
        {Curve::Constant(0.7f), 123, 0.7f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.curve.Evaluate(c.t), c.value, 1e-5) << c.t;
}

TEST(Curve, HoldsItsEndValuesOutsideTheKeys) {
    // The steep slopes would show if the curve were extended past its keys: at -100 a line of
    // slope 9 would be far below 0.5.
    Curve c({{0, 0.5f, 9, 9}, {1, 2, 9, 9}});
    for (float t : {-100.0f, -0.001f, 0.0f})
        EXPECT_FLOAT_EQ(c.Evaluate(t), 0.5f) << t;
    for (float t : {1.0f, 1.001f, 100.0f})
        EXPECT_FLOAT_EQ(c.Evaluate(t), 2) << t;
    // NaN compares false with every key time, so no range check catches it by itself; it must read
    // as the first key's value.
    EXPECT_FLOAT_EQ(c.Evaluate(std::numeric_limits<float>::quiet_NaN()), 0.5f);
    EXPECT_FLOAT_EQ(Curve().Evaluate(0.5f), 0) << "a curve without keys reads 0";
}

TEST(Curve, InfiniteSlopeMakesAStep) {
    const float inf = std::numeric_limits<float>::infinity();
    // The slope leaving the first key is infinite, which would turn the Hermite sum into infinity
    // or NaN. The segment holds 1 instead until the next key's time is reached.
    Curve c({{0, 1, 0, inf}, {1, 3, 0, 0}});
    EXPECT_FLOAT_EQ(c.Evaluate(0.99f), 1);
    EXPECT_FLOAT_EQ(c.Evaluate(1), 3);
}

TEST(Curve, PopRisesToItsPeakThenSettlesAtOne) {
    Curve pop = Curve::Pop();
    EXPECT_FLOAT_EQ(pop.Evaluate(0), 0);
    EXPECT_FLOAT_EQ(pop.Evaluate(0.6f), 1.1f);
    EXPECT_FLOAT_EQ(pop.Evaluate(1), 1);
    // Starts below the curve's first value, 0, so that the strict comparison also passes for the
    // first sample.
    float previous = -1;
    for (int i = 0; i <= 60; ++i) {
        float v = pop.Evaluate(static_cast<float>(i) / 100);
        EXPECT_GT(v, previous) << "rising up to the peak, at " << i;
        EXPECT_LE(v, 1.1f + 1e-6f);
        previous = v;
    }
    // Past the peak the curve may come down but not dip below 1, give or take rounding.
    for (int i = 60; i <= 100; ++i)
        EXPECT_GE(pop.Evaluate(static_cast<float>(i) / 100), 1 - 1e-6f);
}

}  // namespace
}  // namespace Engine
