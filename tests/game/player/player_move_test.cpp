/*
 * Drives the runner's movement component in a scene that holds one node, and checks its speed
 * limits, its path along a list of waypoints, its turning and its knock-back. Each test calls
 * Load, which fills the waypoint list on the component's single instance, then most step frames of
 * a chosen length and read back position, heading or list. The first frame's Start resets the
 * heading, so tests that set a heading by hand first run one frame with isRun clear. Expected
 * distances are speed times frame delta: speed 10 at 0.02 s gives 0.2 units a frame.
 */
#include "game/player/player_move.h"

#include <gtest/gtest.h>

#include "support/game_fixture.h"

namespace {

using namespace Engine;
using Project::Player::PlayerMove;
using Project::Player::PointTarget;

class PlayerMoveTest : public ::testing::Test {
  protected:
    TestSupport::Fixture f{[](Scene& s) { s.CreateNode("Player").Add<PlayerMove>(); }};

    // Loads the scene and runs no frame yet: the first frame's Start resets the heading.
    PlayerMove& Load(float speed, std::vector<std::pair<Vec3, float>> points) {
        f.Load();
        PlayerMove& m = *PlayerMove::instance();
        m.Speed(speed);
        for (auto& [pos, rot] : points)
            m.listpos.push_back(std::make_unique<PointTarget>(pos, rot));
        m.isRun = true;
        return m;
    }
    Vec3 Position() { return PlayerMove::instance()->node().position(); }
};

TEST_F(PlayerMoveTest, SpeedIsClampedOnEveryWrite) {
    PlayerMove& m = Load(8, {});
    struct Case {
        float write, expect;
    } cases[] = {{60, 50}, {2, 3}, {5.5f, 5.5f}, {-1, 3}, {50, 50}, {3, 3}};
    for (auto c : cases) {
        m.Speed(c.write);
        EXPECT_FLOAT_EQ(m.Speed(), c.expect) << "wrote " << c.write;
    }
    m.Speed(45);
    // 45 + 20 is 65, which is held as 50, so taking 20 off gives 30. If the excess were kept, the
    // result would be back at 45.
    m.Speed(m.Speed() + 20);
    m.Speed(m.Speed() - 20);
    EXPECT_FLOAT_EQ(m.Speed(), 30);
}

TEST_F(PlayerMoveTest, MovesAtSpeedLandsExactlyThenMarksInTheNextFrame) {
    PlayerMove& m = Load(10, {{Vec3(0, 0, 0.5f), 0}, {Vec3(0, 0, 5), 0}});
    f.Frames(1, 0.02f);
    EXPECT_NEAR(Position().z, 0.2f, 1e-6);
    f.Frames(2, 0.02f);  // 0.4, then lands on 0.5 exactly
    EXPECT_EQ(Position(), Vec3(0, 0, 0.5f));
    EXPECT_EQ(m.listpos.size(), 2u);
    f.Frames(1, 0.02f);  // marks the waypoint without moving
    EXPECT_EQ(Position(), Vec3(0, 0, 0.5f));
    EXPECT_EQ(m.listpos.size(), 1u);
    // The frame after the mark takes a full step again: 0.5 + 10 x 0.02 = 0.7.
    f.Frames(1, 0.02f);
    EXPECT_NEAR(Position().z, 0.7f, 1e-6);
}

TEST_F(PlayerMoveTest, WaypointUnderTheRunnerAtStartIsMarkedInTheFirstFrame) {
    // The first waypoint lies where the runner starts, so there is no distance to cover and the
    // first frame is spent on the mark, which adds its 30 degrees.
    PlayerMove& m = Load(10, {{Vec3(0), 30}, {Vec3(0, 0, 9), 0}});
    f.Frames(1, 0.02f);
    EXPECT_EQ(m.listpos.size(), 1u);
    EXPECT_EQ(Position(), Vec3(0));
    EXPECT_NEAR(HeadingDegrees(m.targetRotation), 30, 1e-4);
}

// Marking a waypoint reached turns the heading and leaves the record whole: the runner, not
// the record, takes it off the list.
TEST_F(PlayerMoveTest, MarkingAWaypointLeavesTheRecordToTheRunnerToDrop) {
    PlayerMove& m = Load(10, {{Vec3(0, 0, 5), 30}, {Vec3(0, 0, 9), 0}});
    m.isRun = false;
    f.Frames(1, 0.02f);  // Start resets the heading
    PointTarget& first = *m.listpos.front();
    // The setter acts on the heading at once. No frame runs before the checks below, so the list
    // can only shrink through the explicit DropReached call.
    first.hadMove(true);
    EXPECT_TRUE(first.hadMove());
    EXPECT_EQ(first.pos, Vec3(0, 0, 5));
    EXPECT_EQ(m.listpos.size(), 2u);
    EXPECT_NEAR(HeadingDegrees(m.targetRotation), 30, 1e-4);

    m.DropReached();
    ASSERT_EQ(m.listpos.size(), 1u);
    EXPECT_EQ(m.listpos.front()->pos, Vec3(0, 0, 9));
}

TEST_F(PlayerMoveTest, TurnsTowardsTheTargetHeadingBySpeedTimesDelta) {
    PlayerMove& m = Load(10, {{Vec3(0, 0, 100), 0}});
    m.isRun = false;
    f.Frames(1, 0.02f);
    m.isRun = true;
    // Set only after the frame that ran Start, which would have reset it.
    m.targetRotation = AngleAxis(90, kUp);
    f.Frames(1, 0.02f);
    Quat expected = Nlerp(Identity(), AngleAxis(90, kUp), 10 * 0.45f * 0.02f);  // t = 0.09
    EXPECT_TRUE(RotationsEqual(m.node().rotation(), expected));
    EXPECT_FALSE(RotationsEqual(m.node().rotation(), m.targetRotation));
}

TEST_F(PlayerMoveTest, ALargeFrameSnapsTheRotation) {
    PlayerMove& m = Load(50, {{Vec3(0, 0, 100), 0}});
    m.isRun = false;
    f.Frames(1, 0.1f);
    m.isRun = true;
    m.targetRotation = AngleAxis(-120, kUp);
    f.Frames(1, 0.1f);  // 50 x 0.45 x 0.1 = 2.25, clamped to 1
    EXPECT_TRUE(RotationsEqual(m.node().rotation(), m.targetRotation));
}

TEST_F(PlayerMoveTest, ThreeRightMarkersTurnTheHeadingByNinetyDegrees) {
    PlayerMove& m =
        Load(10, {{Vec3(0, 0, 0.1f), 30}, {Vec3(0, 0, 0.2f), 30}, {Vec3(0, 0, 0.3f), 30}});
    // A step of 0.2 overshoots the gaps of 0.1, so each marker takes one frame to land and one to
    // mark. Six of the ten frames use up the list.
    f.Frames(10, 0.02f);
    EXPECT_TRUE(m.listpos.empty());
    EXPECT_NEAR(HeadingDegrees(m.targetRotation), 90, 1e-3);
}

TEST_F(PlayerMoveTest, WithNoWaypointsTheRunnerRunsStraightAheadForever) {
    PlayerMove& m = Load(10, {});
    m.isRun = false;
    f.Frames(1, 0.02f);
    m.isRun = true;
    // Rotation and target are set alike, so no turn bends the path: 100 frames of 0.2 units all go
    // along x and give 20.
    m.node().SetRotation(AngleAxis(90, kUp));
    m.targetRotation = AngleAxis(90, kUp);
    f.Frames(100, 0.02f);
    EXPECT_NEAR(Position().x, 20, 1e-3);
    EXPECT_NEAR(Position().z, 0, 1e-3);
    EXPECT_TRUE(m.isRun);
}

TEST_F(PlayerMoveTest, NothingMovesWhileIsRunIsClear) {
    PlayerMove& m = Load(10, {{Vec3(0, 0, 5), 0}});
    m.isRun = false;
    f.Frames(30);
    EXPECT_EQ(Position(), Vec3(0));
}

TEST_F(PlayerMoveTest, KnockBackSlidesFreezesWhilePausedThenSlowsTheClock) {
    PlayerMove& m = Load(10, {{Vec3(0, 0, 50), 0}});
    // The sequence clears isRun in its first step, which runs inside this call, before the next
    // frame.
    m.StartSequence(m.PlayerMoveBack());
    EXPECT_FALSE(m.isRun);

    f.time().SetTimeScale(0);
    f.Frames(20, 0.02f);
    EXPECT_NEAR(Position().z, 0, 1e-6) << "paused: no slide";
    EXPECT_FALSE(m.isRun);

    f.time().SetTimeScale(1);
    ASSERT_TRUE(f.FramesUntil([&] { return m.isRun; }, 200, 0.02f));
    EXPECT_NEAR(Position().z, -3.0f, 0.1f) << "about 3 units over 1 s of game time";
    EXPECT_FLOAT_EQ(f.time().timeScale(), 0.1f);

    f.Frames(70, 0.02f);  // 1.4 s of real time
    EXPECT_FLOAT_EQ(f.time().timeScale(), 0.1f);
    // 76 frames make 1.52 s of real time, so the slow clock ends between 1.4 s and 1.52 s.
    // Measured on the slowed clock, the same frames would be only about 0.15 s.
    f.Frames(6, 0.02f);
    EXPECT_FLOAT_EQ(f.time().timeScale(), 1.0f);
}

}  // namespace
