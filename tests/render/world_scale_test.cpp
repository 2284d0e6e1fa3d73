// How the world's share of the screen's pixels follows the frame time.
#include "render/world_scale.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Render::WorldScale;

// Feeds `frames` frames of `ms` each, game time moving unless told otherwise.
void Feed(WorldScale& s, int frames, double ms, bool moving = true) {
    for (int i = 0; i < frames; ++i)
        s.Frame(ms, moving);
}

// Past the first frames, which compile programs and drop the scale a step at most.
WorldScale Settled(float start) {
    WorldScale s(start);
    Feed(s, WorldScale::kWarmupFrames, 12.0);
    return s;
}

struct Case {
    const char* what;
    float start;
    std::vector<double> frames;  // one window's frame times, or several
    float after;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

class WorldScaleCases : public testing::TestWithParam<Case> {};

TEST_P(WorldScaleCases, FollowsTheFrameTime) {
    const Case& c = GetParam();
    WorldScale s = Settled(c.start);
    ASSERT_FLOAT_EQ(s.scale(), c.start);
    for (double ms : c.frames)
        s.Frame(ms, true);
    EXPECT_FLOAT_EQ(s.scale(), c.after);
}

std::vector<double> Window(double ms) {
    return std::vector<double>(WorldScale::kWindow, ms);
}

std::vector<double> Windows(int n, double ms) {
    return std::vector<double>(n * WorldScale::kWindow, ms);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, WorldScaleCases,
    testing::Values(
        // 17.5 ms at 0.8: 12 ms should take a scale of 0.66, so the step below, 0.65.
        Case{"over budget: drops to what should take the aim", 0.8f, Window(17.5), 0.65f},
        Case{"far over budget: at most three steps at a time", 1.0f, Window(80.0), 0.85f},
        Case{"never below the floor", 0.5f, Window(40.0), 0.5f},
        Case{"within budget: stays", 0.7f, Windows(5, 13.0), 0.7f},
        // 9 ms at 0.7 is 10.4 ms at 0.75: room for a step up, once three windows show it.
        Case{"roomy for three windows: one step up", 0.7f, Windows(3, 9.0), 0.75f},
        Case{"roomy for two windows only: stays", 0.7f, Windows(2, 9.0), 0.7f},
        Case{"never above full size", 1.0f, Windows(6, 2.0), 1.0f},
        // 60 Hz with vsync: every frame 16.7 ms, on time however long the frame's work.
        Case{"held by a 60 Hz display: stays", 1.0f, Windows(4, 16.7), 1.0f},
        Case{"one slow frame in a window does not count",
             1.0f,
             {10, 10, 10, 95, 10, 10, 10, 10},
             1.0f},
        Case{"two do", 1.0f, {10, 10, 10, 95, 10, 30, 10, 10}, 0.85f}));

// A paused game keeps its scale (so it draws the same picture frame after frame), and
// frames after a long gap (a hidden window) teach nothing.
TEST(WorldScale, StillFramesAndGapsTeachNothing) {
    WorldScale s = Settled(1.0f);
    Feed(s, 10 * WorldScale::kWindow, 40.0, false);
    EXPECT_FLOAT_EQ(s.scale(), 1.0f);
    Feed(s, 10 * WorldScale::kWindow, 2 * WorldScale::kGapMs);
    EXPECT_FLOAT_EQ(s.scale(), 1.0f);
    Feed(s, WorldScale::kWindow, 0.0);
    EXPECT_FLOAT_EQ(s.scale(), 1.0f);
}

// The first frames compile the programs they meet: slow as they are, the scale drops a
// step per window there.
TEST(WorldScale, TheFirstFramesDropOneStepAtATime) {
    WorldScale s(1.0f);
    Feed(s, WorldScale::kWindow, 120.0);
    EXPECT_FLOAT_EQ(s.scale(), 0.95f);
}

// A floor of its own (a software driver's on a tall screen) holds as the default one does:
// slow frames take the scale down to it and no further; a scale below a raised floor rises
// to it, and a fixed scale keeps out of it.
TEST(WorldScale, AFloorOfItsOwnHolds) {
    for (float floor : {0.375f, 0.35f, WorldScale::kMin}) {
        WorldScale s(0.6f);
        s.SetFloor(floor);
        Feed(s, 30 * WorldScale::kWindow, 60.0);
        EXPECT_FLOAT_EQ(s.scale(), floor);
    }
    WorldScale low(0.6f);
    low.SetFloor(0.35f);
    Feed(low, 30 * WorldScale::kWindow, 60.0);
    low.SetFloor(0.5f);
    EXPECT_FLOAT_EQ(low.scale(), 0.5f) << "a floor raised above the scale takes it up";
    WorldScale fixed;
    fixed.Fix(0.3f);
    fixed.SetFloor(0.5f);
    EXPECT_FLOAT_EQ(fixed.scale(), 0.3f);
}

// A fixed scale never adapts, and is kept within what the renderer draws.
TEST(WorldScale, AFixedScaleStays) {
    WorldScale s;
    s.Fix(0.3f);
    Feed(s, 20 * WorldScale::kWindow, 50.0);
    EXPECT_FLOAT_EQ(s.scale(), 0.3f);
    EXPECT_TRUE(s.fixed());
    s.Fix(3.0f);
    EXPECT_FLOAT_EQ(s.scale(), 1.0f);
}

}  // namespace
