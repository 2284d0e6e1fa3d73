// Tests of the game clock: scaled and unscaled deltas, and the number of physics steps per
// frame, which follows scaled time so that a paused game takes none.
#include "engine/time.h"

#include <gtest/gtest.h>

#include <vector>

namespace Engine {
namespace {

TEST(Time, PhysicsStepsFollowScaledTime) {
    struct Case {
        const char* what;
        float dt;
        float scale;
        int frames;
        int steps;
    };
    const std::vector<Case> cases = {
        {"60 Hz, scale 1", 1.0f / 60, 1, 60, 50},
        {"60 Hz, paused", 1.0f / 60, 0, 60, 0},
        {"60 Hz, half speed", 1.0f / 60, 0.5f, 60, 25},
        {"60 Hz, slow motion", 1.0f / 60, 0.1f, 600, 50},
        {"one long frame", 0.1f, 1, 1, 5},
        {"50 Hz, one step each", 0.02f, 1, 500, 500},
        {"100 Hz, every other frame", 0.01f, 1, 100, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Time time;
        time.SetTimeScale(c.scale);
        int steps = 0;
        for (int i = 0; i < c.frames; ++i)
            steps += time.BeginFrame(c.dt);
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(time.frameCount(), c.frames);
    }
}

TEST(Time, FiftyHertzFramesTakeExactlyOneStepEach) {
    // Summed float deltas must not drop or double a step to rounding.
    Time time;
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(time.BeginFrame(0.02f), 1) << "frame " << i;
}

TEST(Time, ResumingAfterAPauseDoesNotCatchUp) {
    Time time;
    time.SetTimeScale(0);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(time.BeginFrame(0.02f), 0);
    time.SetTimeScale(1);
    EXPECT_EQ(time.BeginFrame(0.02f), 1);
}

TEST(Time, DeltaIsScaledAndUnscaledDeltaIsNot) {
    Time time;
    time.SetTimeScale(0.1f);
    time.BeginFrame(0.05f);
    EXPECT_FLOAT_EQ(time.deltaTime(), 0.005f);
    EXPECT_FLOAT_EQ(time.unscaledDeltaTime(), 0.05f);
    EXPECT_FLOAT_EQ(time.fixedDeltaTime(), 0.02f);  // the step duration is never scaled
    time.SetTimeScale(0);
    time.BeginFrame(0.05f);
    EXPECT_EQ(time.deltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(time.unscaledDeltaTime(), 0.05f);
    EXPECT_NEAR(time.time(), 0.005, 1e-7);
    EXPECT_NEAR(time.realtime(), 0.1, 1e-7);
}

TEST(Time, NegativeInputsCountAsZero) {
    Time time;
    time.SetTimeScale(-1);
    EXPECT_EQ(time.timeScale(), 0.0f);
    time.SetTimeScale(1);
    EXPECT_EQ(time.BeginFrame(-0.5f), 0);
    EXPECT_EQ(time.deltaTime(), 0.0f);
    EXPECT_EQ(time.unscaledDeltaTime(), 0.0f);
    EXPECT_EQ(time.realtime(), 0.0);
}

}  // namespace
}  // namespace Engine
