// Tests of the math helpers: equality tolerances, clamped interpolation, move-towards, and
// the rotation conventions (a positive angle about up turns +z towards +x; Euler applies x
// before y).
#include "engine/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Engine {
namespace {

// Rotating a direction shows the rotation itself, whatever the sign of the quaternion.
void ExpectSameDirection(Vec3 actual, Vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST(MathEquality, PositionsWithinTheSquaredDistanceToleranceAreEqual) {
    struct Case {
        Vec3 offset;
        bool equal;
    };
    // Squared distance 1e-10 is a distance of 1e-5.
    const std::vector<Case> cases = {
        {{0, 0, 0}, true},
        {{0.9e-5f, 0, 0}, true},
        {{0, 0, -0.9e-5f}, true},
        {{1.1e-5f, 0, 0}, false},
        {{0, 1.1e-5f, 0}, false},
        {{0.8e-5f, 0.8e-5f, 0}, false},
        {{0.5e-5f, 0.5e-5f, 0.5e-5f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "offset " << c.offset.x << "," << c.offset.y << "," << c.offset.z);
        EXPECT_EQ(PositionsEqual(Vec3(0), c.offset), c.equal);
        EXPECT_EQ(PositionsEqual(c.offset, Vec3(0)), c.equal);
    }
}

TEST(MathEquality, RotationsEqualWhenTheirDotProductExceedsTheTolerance) {
    // dot = cos(angle / 2) > 0.999999 holds up to about 0.16 degrees apart.
    const Quat base = Euler(20, 75, 5);
    EXPECT_TRUE(RotationsEqual(base, base));
    EXPECT_TRUE(RotationsEqual(base, base * AngleAxis(0.1f, kUp)));
    EXPECT_TRUE(RotationsEqual(base * AngleAxis(0.1f, kRight), base));
    EXPECT_FALSE(RotationsEqual(base, base * AngleAxis(0.2f, kUp)));
    EXPECT_FALSE(RotationsEqual(base, base * AngleAxis(0.2f, kForward)));
    EXPECT_FALSE(RotationsEqual(Identity(), AngleAxis(90, kUp)));
}

TEST(MathLerp, FactorIsClampedToZeroOne) {
    struct Case {
        float t;
        float expected;
    };
    const std::vector<Case> cases = {
        {-1.0f, 2}, {-0.001f, 2}, {0, 2}, {0.25f, 3}, {0.5f, 4}, {1, 6}, {1.5f, 6}, {100, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t " << c.t);
        EXPECT_FLOAT_EQ(Lerp(2.0f, 6.0f, c.t), c.expected);
        const Vec3 v = Lerp(Vec3(2, -2, 0), Vec3(6, -6, 8), c.t);
        EXPECT_FLOAT_EQ(v.x, c.expected);
        EXPECT_FLOAT_EQ(v.y, -c.expected);
        EXPECT_FLOAT_EQ(v.z, (c.expected - 2) * 2);
    }
}

TEST(MathNlerp, FactorIsClampedAndResultIsUnit) {
    const Quat from = AngleAxis(10, kUp);
    const Quat to = AngleAxis(70, kUp);
    struct Case {
        float t;
        float headingLow, headingHigh;
    };
    const std::vector<Case> cases = {
        {-2, 10, 10}, {0, 10, 10}, {0.5f, 39, 41}, {1, 70, 70}, {3, 70, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t " << c.t);
        const Quat q = Nlerp(from, to, c.t);
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-6f);
        EXPECT_GE(HeadingDegrees(q), c.headingLow - 1e-3f);
        EXPECT_LE(HeadingDegrees(q), c.headingHigh + 1e-3f);
    }
}

TEST(MathNlerp, TakesTheShortWayRound) {
    // 170 and -170 degrees are 20 degrees apart across 180: halfway is 180, not 0.
    const Quat from = AngleAxis(170, kUp);
    const Quat to = AngleAxis(-170, kUp);
    ExpectSameDirection(Nlerp(from, to, 0.5f) * kForward, Vec3(0, 0, -1));
    // The same rotation written with the other sign is no turn at all.
    const Quat q = AngleAxis(30, kUp);
    const Quat negated = -q;
    for (float t : {0.0f, 0.3f, 1.0f})
        ExpectSameDirection(Nlerp(q, negated, t) * kForward, q * kForward);
    // The end rotation is reached as a rotation (the quaternion may carry the other sign).
    ExpectSameDirection(Nlerp(from, to, 1) * kRight, to * kRight);
}

// Fails today: Nlerp negates the target when the rotations point apart, so from a start
// with w < 0 the loop settles on -identity, which is the same turn but never counts as equal
// to the identity (dot -1). Negating the start instead would end the loop.
TEST(MathNlerp, EasingTowardsATargetEndsEqualToIt) {
    Quat r = AngleAxis(200, kUp);  // the same turn as -160 degrees, written with w < 0
    int steps = 0;
    while (!RotationsEqual(r, Identity()) && steps < 1000) {
        r = Nlerp(r, Identity(), 0.2f);
        ++steps;
    }
    EXPECT_LT(steps, 1000);
    EXPECT_TRUE(RotationsEqual(Nlerp(AngleAxis(200, kUp), Identity(), 1), Identity()));
}

TEST(MathMoveTowards, StepsAtMostMaxStepAndLandsExactly) {
    const Vec3 from(0, 0, 0);
    const Vec3 to(1, 2, 2);  // 3 units away
    const Vec3 first = MoveTowards(from, to, 1);
    EXPECT_NEAR(Distance(from, first), 1, 1e-6f);
    EXPECT_NEAR(Distance(first, to), 2, 1e-6f);
    // Repeated steps land on the target exactly, not within rounding of it.
    Vec3 p = from;
    int steps = 0;
    while (p != to && steps < 100) {
        p = MoveTowards(p, to, 0.7f);
        ++steps;
    }
    EXPECT_EQ(p, to);
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(MoveTowards(to, to, 0.5f), to);
    EXPECT_EQ(MoveTowards(from, to, 3), to);
    EXPECT_EQ(MoveTowards(from, to, 10), to);
    EXPECT_EQ(MoveTowards(from, to, 0), from);
}

TEST(MathRotation, AngleAxisAboutUpTurnsForwardTowardsRight) {
    ExpectSameDirection(AngleAxis(90, kUp) * kForward, kRight);
    ExpectSameDirection(AngleAxis(-90, kUp) * kForward, -kRight);
    ExpectSameDirection(AngleAxis(90, kUp) * kRight, -kForward);
    // The axis is normalized: a long axis gives the same turn.
    ExpectSameDirection(AngleAxis(90, Vec3(0, 5, 0)) * kForward, kRight);
    // Three right turns of 30 degrees make 90 degrees to the right.
    const Quat thrice = AngleAxis(30, kUp) * AngleAxis(30, kUp) * AngleAxis(30, kUp);
    ExpectSameDirection(thrice * kForward, kRight);
}

TEST(MathRotation, EulerAppliesXBeforeY) {
    const Quat q = Euler(-10, -120, 0);
    const Quat xThenY = AngleAxis(-120, kUp) * AngleAxis(-10, kRight);
    EXPECT_TRUE(RotationsEqual(q, xThenY));
    // -10 about x lifts the nose by 10 degrees; -120 about up then turns it left.
    const float c = std::cos(glm::radians(10.0f));
    ExpectSameDirection(q * kForward,
                        Vec3(c * std::sin(glm::radians(-120.0f)), std::sin(glm::radians(10.0f)),
                             c * std::cos(glm::radians(-120.0f))));
    // The other order would give a different rotation.
    EXPECT_FALSE(RotationsEqual(q, AngleAxis(-10, kRight) * AngleAxis(-120, kUp)));
    // z is applied first.
    EXPECT_TRUE(RotationsEqual(
        Euler(10, 20, 30), AngleAxis(20, kUp) * AngleAxis(10, kRight) * AngleAxis(30, kForward)));
}

TEST(MathRotation, HeadingDegrees) {
    struct Case {
        Quat q;
        float heading;
    };
    const std::vector<Case> cases = {
        {Identity(), 0},
        {AngleAxis(90, kUp), 90},
        {AngleAxis(-90, kUp), -90},
        {AngleAxis(30, kUp), 30},
        {AngleAxis(-150, kUp), -150},
        {AngleAxis(390, kUp), 30},
        {Euler(-10, -120, 0), -120},  // pitch does not change the heading
        {Euler(45, 60, 20), 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "heading " << c.heading);
        EXPECT_NEAR(HeadingDegrees(c.q), c.heading, 1e-3f);
    }
    EXPECT_NEAR(std::abs(HeadingDegrees(AngleAxis(180, kUp))), 180, 1e-3f);
}

// The simulation's own sine and cosine: within a float's rounding of the maths library's,
// exact where the angle is a multiple of 90 degrees, and the same for any number of turns.
TEST(MathRotation, SinCosDegrees) {
    for (float deg : {-720.0f, -450.0f, -180.0f, -90.0f, 0.0f, 90.0f, 180.0f, 270.0f, 360.0f}) {
        SCOPED_TRACE(deg);
        SinCos sc = SinCosDegrees(deg);
        int quarter = ((static_cast<int>(deg) / 90) % 4 + 4) % 4;
        EXPECT_EQ(sc.sin, (std::vector<float>{0, 1, 0, -1})[static_cast<size_t>(quarter)]);
        EXPECT_EQ(sc.cos, (std::vector<float>{1, 0, -1, 0})[static_cast<size_t>(quarter)]);
    }
    for (int i = -1000; i <= 1000; i += 7) {
        const float deg = static_cast<float>(i) + 0.375f;  // exact, and so is deg + 720
        SCOPED_TRACE(deg);
        SinCos sc = SinCosDegrees(deg);
        double rad = static_cast<double>(deg) * 3.14159265358979323846 / 180;
        EXPECT_NEAR(sc.sin, std::sin(rad), 1e-7);
        EXPECT_NEAR(sc.cos, std::cos(rad), 1e-7);
        EXPECT_EQ(SinCosDegrees(deg + 720).sin, SinCosDegrees(deg).sin) << "two more turns";
    }
}

}  // namespace
}  // namespace Engine
