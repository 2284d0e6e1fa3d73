#include "game/flow/game_manager.h"

#include <gtest/gtest.h>

#include <sstream>

#include "game/base/keys.h"
#include "game/player/player_behavior.h"
#include "game/player/player_move.h"
#include "game/scene/endless_scene.h"
#include "game/track/ground.h"
#include "platform/frame_driver.h"
#include "support/game_fixture.h"

namespace {

using namespace Engine;
using Project::Data::Level;
using Project::Data::LevelAble;
using Project::Flow::GameManager;
using Project::Player::PlayerMove;
using Project::Track::Ground;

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
    EXPECT_EQ(f.store().GetInt(Project::Base::StoreKey::kLevel, -1), 0);
    ASSERT_FALSE(f.runtime().log.Lines().empty());
    EXPECT_EQ(f.runtime().log.Lines().front(), "0");
    EXPECT_EQ(LevelLabel(), "Level 0");
    Ground& g = *Ground::instance();
    EXPECT_EQ(g.lengthGround, 2);
    EXPECT_FLOAT_EQ(g.gemPercent, 37.0f);
    EXPECT_EQ(g.node().childCount(), 3) << "start, one regular segment, finish";
    EXPECT_FLOAT_EQ(f.time().timeScale(), 1);
}

TEST(GameManagerTest, StoredLevelBeyondTheLastKeyReplaysTheLastEntry) {
    TestSupport::Fixture f(FiveLevels());
    f.store().SetInt(Project::Base::StoreKey::kLevel, 7);
    f.Load();
    f.Frames(1);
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
        Project::Flow::SceneRestart& restart =
            f.scene().CreateNode("Restart").Add<Project::Flow::SceneRestart>();
        f.time().SetTimeScale(scale);
        restart.OnRestartScene();
        f.Frames(1);
        EXPECT_EQ(f.runner().loads(), 2);
        f.Frames(1);
        EXPECT_FLOAT_EQ(f.time().timeScale(), 1) << "from " << scale;
        EXPECT_NE(Ground::instance(), nullptr);
    }
}

// A knock-back's slow motion lasts 1.5 s of real time. When the run ends in it and the
// player restarts from the game-over panel at once, the new run goes at full speed and can be
// paused, in the main game (whose level start also sets the speed) and in the endless mode
// (which has no level start). Played through the input layer, as a person taps.
TEST(GameManagerTest, ARestartFromSlowMotionStartsAtFullSpeedInBothModes) {
    struct Mode {
        int scene;
        const char* play;
    };
    for (const Mode mode : {Mode{Project::SceneData::kGameScene, "BtnPlay"},
                            Mode{Project::SceneData::kEndlessScene, "BtnEndlessPlay"}}) {
        SCOPED_TRACE(mode.play);
        constexpr float kDt = 1.0f / 60;
        TestSupport::Fixture f;
        std::ostringstream tapErrors;
        Platform::FrameDriver driver{f.runner(), kDt, tapErrors};
        const char* tapNext = nullptr;
        driver.AddProducer([&](long frame, std::vector<Platform::InputEvent>& out) {
            if (tapNext)
                out.push_back({frame, Platform::InputEvent::Kind::Tap, {}, tapNext, false});
            tapNext = nullptr;
        });
        auto frames = [&](int n) {
            for (int i = 0; i < n; ++i)
                driver.Step();
        };
        auto tap = [&](const char* name) {  // pressed in one frame, released (a click) in the next
            tapNext = name;
            frames(2);
        };
        f.Load(mode.scene);
        frames(12);
        tap(mode.play);
        // Without a finger the neutral shape meets a block it does not fit: a knock-back.
        int limit = 60 * 60;
        while (f.time().timeScale() == 1 && --limit > 0)
            frames(1);
        ASSERT_FLOAT_EQ(f.time().timeScale(), 0.1f) << "a knock-back's slow motion";
        // The last life goes in the slow motion; the game-over panel opens.
        Project::Player::PlayerBehavior::instance()->HP(0);
        frames(30);
        ASSERT_FLOAT_EQ(f.time().timeScale(), 0.1f) << "still in the slow motion";
        const int loads = f.runner().loads();
        tap("BtnRestart");
        ASSERT_EQ(f.runner().loads(), loads + 1) << "the restart reloaded the scene";
        EXPECT_FLOAT_EQ(f.time().timeScale(), 1) << "the new scene starts at full speed";
        frames(12);
        tap(mode.play);
        frames(60);
        EXPECT_FLOAT_EQ(f.time().timeScale(), 1) << "the new run goes at full speed";
        tap("BtnPause");
        EXPECT_FLOAT_EQ(f.time().timeScale(), 0) << "and can be paused";
        EXPECT_EQ(tapErrors.str(), "");
    }
}

}  // namespace
