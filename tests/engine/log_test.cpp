// The debug log's numbers: the shortest text that reads back as the same float, the same
// on every standard library.
#include "engine/log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace Engine {
namespace {

TEST(FormatNumber, ShortestTextInFixedOrScientificNotation) {
    struct Case {
        float value;
        const char* text;
    };
    const std::vector<Case> cases = {
        {2, "2"},
        {3, "3"},
        {5.5f, "5.5"},
        {0.1f, "0.1"},
        {-1.25f, "-1.25"},
        {0, "0"},
        {-0.0f, "-0"},
        {100, "100"},
        {1e10f, "1e+10"},
        {1.5e-7f, "1.5e-07"},
        {0.001f, "0.001"},
        {12345678, "12345678"},
        {1.0f / 3, "0.33333334"},
        {16777216, "16777216"},
        {3.4028235e38f, "3.4028235e+38"},
        {std::numeric_limits<float>::infinity(), "inf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatNumber(c.value), c.text) << c.value;
}

TEST(FormatNumber, EveryTextReadsBackAsTheSameFloat) {
    for (float v = 1e-6f; v < 1e7f; v *= 1.37f) {
        for (float x : {v, -v, std::nextafter(v, 0.0f)})
            EXPECT_EQ(std::strtof(FormatNumber(x).c_str(), nullptr), x) << FormatNumber(x);
    }
}

}  // namespace
}  // namespace Engine
