/*
 * Loads the game scene through a fixture with a small level table, steps it frame by frame, and
 * checks what start-up leaves behind: the stored level, its label, the track length, the runner's
 * speed and the time scale. Later tests drive one run from play to stop and reload the scene
 * through a restart. The singletons belong to a loaded scene, so the tests read them after Load
 * and at least one frame, and a stored level is written before Load.
 */
#include "game/flow/game_manager.h"

#include <gtest/gtest.h>

#include "game/player/player_move.h"
#include "game/scene/keys.h"
#include "game/track/ground.h"
#include "support/game_fixture.h"

namespace {

using namespace Engine;
using Project::GameManager;
using Project::Game::Ground;
using Project::Player::PlayerMove;
using Project::Scriptable::Level;
using Project::Scriptable::LevelAble;

// Keys 1..5; entry k has length k + 1 so the test can tell which one was played.
LevelAble FiveLevels() {
    LevelAble l;
    for (int k = 1; k <= 5; ++k) {
        Level level;
        level.levelIndex = k;
        level.lengthGround = k + 1;
        level.gemPercent = 37;
        l.Levels.push_back(level);
    }
    return l;
}

std::string LevelLabel() {
    return GameManager::instance()->levelText->text;
}

TEST(GameManagerTest, FirstStartCreatesLevelZeroAndPlaysTheFirstHigherKey) {
    TestSupport::Fixture f(FiveLevels());
    f.Load();
    f.Frames(1);
    // The fallback is -1, so a key that was not written cannot pass for level 0.
    EXPECT_EQ(f.store().GetInt(Project::StoreKey::kLevel, -1), 0);
    ASSERT_FALSE(f.runtime().log.Lines().empty());
    EXPECT_EQ(f.runtime().log.Lines().front(), "0");
    EXPECT_EQ(LevelLabel(), "Level 0");
    Ground& g = *Ground::instance();
    // No entry has key 0; the next higher key is 1, whose length is 1 + 1 = 2.
    EXPECT_EQ(g.lengthGround, 2);
    EXPECT_FLOAT_EQ(g.gemPercent, 37.0f);
    EXPECT_EQ(g.node().childCount(), 3) << "start, one regular segment, finish";
    EXPECT_FLOAT_EQ(f.time().timeScale(), 1);
}

TEST(GameManagerTest, StoredLevelBeyondTheLastKeyReplaysTheLastEntry) {
    TestSupport::Fixture f(FiveLevels());
    f.store().SetInt(Project::StoreKey::kLevel, 7);
    f.Load();
    f.Frames(1);
    // Key 7 is past the last key, 5, so entry 5 is played with length 5 + 1 = 6, while the label
    // keeps the stored 7.
    EXPECT_EQ(Ground::instance()->lengthGround, 6);
    EXPECT_EQ(LevelLabel(), "Level 7");
}

TEST(GameManagerTest, StartSpeedIsLevelSpeedPlusHalfClamped) {
    // Half is added, then the sum is held between 3 and 50: 60.5 becomes 50, 1.5 becomes 3, and
    // 5.5 passes unchanged.
    struct Case {
        float level, start;
    } cases[] = {{60, 50}, {1, 3}, {5, 5.5f}};
    for (auto c : cases) {
        TestSupport::Fixture f(TestSupport::OneLevel(3, c.level));
        f.Load();
        f.Frames(1);
        EXPECT_FLOAT_EQ(PlayerMove::instance()->Speed(), c.start) << "playerSpeed " << c.level;
    }
}

TEST(GameManagerTest, PlayStartsTheRunAfterSettlingAndStopHaltsIt) {
    TestSupport::Fixture f;
    f.Load();
    f.Frames(1);
    PlayerMove& m = *PlayerMove::instance();
    GameManager::instance()->IsPlay();
    EXPECT_TRUE(Ground::instance()->isRun);
    // The ground is already running here, but the runner starts some frames later, hence the wait.
    EXPECT_FALSE(m.isRun);
    ASSERT_TRUE(f.FramesUntil([&] { return m.isRun; }, 60));
    Node* camera = f.scene().Find("Camera");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->parent(), &m.node()) << "the camera follows the runner";
    f.Frames(30);
    Vec3 at = m.node().position();
    EXPECT_GT(at.z, 0.5f);
    GameManager::instance()->IsStop();
    EXPECT_FALSE(m.isRun);
    EXPECT_FALSE(Ground::instance()->isRun);
    f.Frames(30);
    EXPECT_EQ(m.node().position(), at);
}

TEST(GameManagerTest, RestartReloadsTheSceneAtTimeScaleOne) {
    for (float scale : {0.0f, 0.1f}) {
        TestSupport::Fixture f;
        f.Load();
        f.Frames(1);
        Project::Game::Scene& restart = f.scene().CreateNode("Restart").Add<Project::Game::Scene>();
        f.time().SetTimeScale(scale);
        restart.OnRestartScene();
        f.Frames(1);
        // The count includes the first Load, so 2 means exactly one reload.
        EXPECT_EQ(f.runner().loads(), 2);
        f.Frames(1);
        EXPECT_FLOAT_EQ(f.time().timeScale(), 1) << "from " << scale;
        EXPECT_NE(Ground::instance(), nullptr);
    }
}

}  // namespace
