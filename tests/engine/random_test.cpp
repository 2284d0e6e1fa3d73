// Tests of the seedable random source: reproducible draws, the integer draw's [min, max)
// range and the float draw's [min, max] range.
#include "engine/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

namespace Engine {
namespace {

// Alternates the integer and float overloads, 100 draws in all, so comparing two results also
// covers how both advance one stream. Integers below 1000 convert to float exactly.
std::vector<float> MixedDraws(Random& r) {
    std::vector<float> out;
    for (int i = 0; i < 50; ++i) {
        out.push_back(static_cast<float>(r.Range(0, 1000)));
        out.push_back(r.Range(-1.0f, 1.0f));
    }
    return out;
}

TEST(Random, SameSeedGivesSameDraws) {
    Random a(42), b(42), other(43);
    const std::vector<float> first = MixedDraws(a);
    EXPECT_EQ(first, MixedDraws(b));
    EXPECT_NE(first, MixedDraws(other));
    // Reseeding starts the same stream again.
    a.Seed(42);
    // By now a is 100 draws into its stream, so a match shows that Seed discards that progress.
    EXPECT_EQ(first, MixedDraws(a));
}

TEST(Random, IntegerRangeExcludesMaxAndCoversTheRest) {
    struct Case {
        int min, max;
    };
    const std::vector<Case> cases = {{0, 3}, {0, 2}, {0, 1}, {-5, -2}, {-2, 3}, {7, 12}};
    Random r(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Range(" << c.min << ", " << c.max << ")");
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            const int v = r.Range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max);
            seen.insert(v);
        }
        // The asserts above keep each draw inside [min, max), so max - min distinct values means
        // none was missed: {-2, 3} must yield -2, -1, 0, 1 and 2.
        EXPECT_EQ(static_cast<int>(seen.size()), c.max - c.min);
    }
}

TEST(Random, IntegerRangeIsUniform) {
    Random r(11);
    int counts[3] = {0, 0, 0};
    for (int i = 0; i < 30000; ++i)
        ++counts[r.Range(0, 3)];
    // The expected count is 30000 / 3 = 10000 with a standard deviation of about 82, so 500 allows
    // roughly six deviations.
    for (int count : counts)
        EXPECT_NEAR(count, 10000, 500);
}

TEST(Random, IntegerRangeHandlesTheWidestSpan) {
    Random r(3);
    bool negative = false, positive = false;
    for (int i = 0; i < 1000; ++i) {
        // The width here is 2^32 - 1, which does not fit in an int, so computing max - min in int
        // would overflow.
        const int v = r.Range(INT_MIN, INT_MAX);
        ASSERT_NE(v, INT_MAX);
        negative |= v < 0;
        positive |= v > 0;
    }
    EXPECT_TRUE(negative && positive);
}

TEST(Random, FloatRangeStaysInsideAndReachesBothEnds) {
    struct Case {
        float min, max;
    };
    const std::vector<Case> cases = {{0, 1}, {-0.5f, 0.5f}, {0.8f, 1.2f}, {-5, -2}};
    Random r(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Range(" << c.min << ", " << c.max << ")");
        // Each starts at the opposite end, so the first draw replaces both.
        float lowest = c.max, highest = c.min;
        for (int i = 0; i < 20000; ++i) {
            const float v = r.Range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LE(v, c.max);
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
        // A thousandth of the width: for {-5, -2} it is 0.003, so some draw must fall below -4.997
        // and another above -2.003.
        const float near = (c.max - c.min) * 1e-3f;
        EXPECT_LT(lowest, c.min + near);
        EXPECT_GT(highest, c.max - near);
    }
}

TEST(Random, EmptyOrReversedRangeReturnsMin) {
    Random r(9);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(r.Range(4, 4), 4);
        EXPECT_EQ(r.Range(4, 1), 4);
        EXPECT_EQ(r.Range(-3, -7), -3);
        EXPECT_EQ(r.Range(2.5f, 2.5f), 2.5f);
    }
}

TEST(Random, ReversedFloatRangeStaysBetweenItsEnds) {
    Random r(13);
    for (int i = 0; i < 1000; ++i) {
        // Unlike the reversed integer range, the result is not pinned to the first argument, only
        // bounded by both.
        const float v = r.Range(2.0f, 1.0f);
        ASSERT_GE(v, 1.0f);
        ASSERT_LE(v, 2.0f);
    }
}

}  // namespace
}  // namespace Engine
