#include "game/player/fever_meter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ui.h"
#include "game/player/player_behavior.h"
#include "game/player/player_move.h"
#include "game/track/ground.h"
#include "support/game_fixture.h"

namespace {

using namespace Engine;
using Project::Player::FeverMeter;
using Project::Player::PlayerBehavior;
using Project::Player::PlayerMove;
using Project::Track::Ground;

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kWhite{1, 1, 1, 1};

// The real game scene at a chosen base speed, waiting in the menu: the runner stands still
// and the track's speed pulse is off unless a test switches it on.
class FeverMeterTest : public ::testing::Test {
  protected:
    std::unique_ptr<TestSupport::Fixture> f;
    float dt = 0.02f;

    FeverMeter& Load(float baseSpeed = 8) {
        f = std::make_unique<TestSupport::Fixture>(TestSupport::OneLevel(5, baseSpeed - 0.5f));
        f->Load();
        EXPECT_EQ(FeverMeter::instance(), nullptr) << "the meter registers in its start hook";
        f->Frames(1, dt);
        EXPECT_FLOAT_EQ(Speed(), baseSpeed);
        return *FeverMeter::instance();
    }
    // What a passed block does to the meter outside fever.
    void Pass(int times = 1) {
        FeverMeter& meter = *FeverMeter::instance();
        for (int i = 0; i < times; ++i)
            meter.feverStack(meter.feverStack() + 1);
    }
    Image& Bar() { return *FeverMeter::instance()->node().child(0).Get<Image>(); }
    bool Fever() { return PlayerBehavior::instance()->fever; }
    float Speed() { return PlayerMove::instance()->Speed(); }
    float Scale() { return f->time().timeScale(); }
    std::vector<std::string> LogSince(size_t from) {
        const auto& lines = f->runtime().log.Lines();
        return {lines.begin() + static_cast<long>(from), lines.end()};
    }
    // Runs frames until the fever is over; returns how many it took.
    int FramesUntilFeverEnds() {
        int n = 0;
        while (Fever() && n < 1000) {
            f->Frames(1, dt);
            ++n;
        }
        EXPECT_FALSE(Fever());
        return n;
    }
};

TEST_F(FeverMeterTest, SixPassesFillSixSeventhsAndTheSeventhStartsFeverAtOnce) {
    FeverMeter& meter = Load();
    EXPECT_EQ(Bar().fillAmount, 0.0f);
    EXPECT_EQ(Bar().color, kWhite);
    for (int i = 1; i <= 6; ++i) {
        Pass();
        EXPECT_EQ(meter.feverStack(), i);
        EXPECT_FLOAT_EQ(Bar().fillAmount, static_cast<float>(i) / 7);
        EXPECT_FALSE(Fever());
        EXPECT_EQ(Bar().color, kWhite);
    }
    Pass();
    EXPECT_EQ(meter.feverStack(), 7);
    EXPECT_TRUE(Fever());
    EXPECT_EQ(Bar().color, kRed);
    EXPECT_FLOAT_EQ(Bar().fillAmount, (4 - dt) * 0.25f) << "the bar drains in the same frame";
    EXPECT_FLOAT_EQ(Speed(), 28);
}

TEST_F(FeverMeterTest, AHitEmptiesTheMeterButNothingWritesItDuringFever) {
    FeverMeter& meter = Load();
    Pass(3);
    meter.feverStack(0);
    EXPECT_EQ(meter.feverStack(), 0);
    EXPECT_EQ(Bar().fillAmount, 0.0f);

    Pass(7);
    ASSERT_TRUE(Fever());
    f->Frames(10, dt);
    float fill = Bar().fillAmount;
    meter.feverStack(0);  // a block hit during fever
    Pass(2);              // blocks passed during fever
    EXPECT_EQ(meter.feverStack(), 7);
    EXPECT_EQ(Bar().fillAmount, fill);
    EXPECT_EQ(Bar().color, kRed);
    EXPECT_FLOAT_EQ(Speed(), 28) << "no second fever on top";
    f->Frames(5, dt);
    EXPECT_LT(Bar().fillAmount, fill) << "still draining";
}

// Fever lasts 4 s of game time at +20 (clamped to 50), then takes 20 off again, logs the
// speed, empties the bar exactly and slows the clock for one real second. Twice in a row.
TEST_F(FeverMeterTest, FeverTimeline) {
    struct Case {
        float base, during, after;
        float dt;
        const char* logged;
    } cases[] = {{8, 28, 8, 0.02f, "8"}, {35, 50, 30, 0.03f, "30"}};
    for (auto c : cases) {
        SCOPED_TRACE("base speed " + std::to_string(c.base));
        dt = c.dt;
        FeverMeter& meter = Load(c.base);
        size_t logged = f->runtime().log.Lines().size();
        for (int fever = 0; fever < 2; ++fever) {
            Pass(7);
            ASSERT_TRUE(Fever());
            EXPECT_FLOAT_EQ(Speed(), c.during);
            float time = c.dt;
            for (int k = 0; k < 100; ++k) {  // well inside the 4 s
                f->Frames(1, c.dt);
                time += c.dt;
                ASSERT_TRUE(Fever());
                EXPECT_FLOAT_EQ(Speed(), c.during);
                EXPECT_NEAR(Bar().fillAmount, (4 - time) * 0.25f, 1e-4f);
                EXPECT_EQ(Bar().color, kRed);
            }
            int rest = FramesUntilFeverEnds();
            EXPECT_NEAR(100 + rest, 4 / c.dt, 2);
            EXPECT_FLOAT_EQ(Speed(), c.after);
            EXPECT_EQ(Bar().fillAmount, 0.0f) << "exactly empty, whatever the last frame did";
            EXPECT_EQ(Bar().color, kWhite);
            EXPECT_EQ(meter.feverStack(), 0);
            EXPECT_FLOAT_EQ(Scale(), 0.5f);
            ASSERT_TRUE(f->FramesUntil([this] { return Scale() == 1; }, 200, c.dt));
            f->Frames(1, c.dt);  // a frame at full speed before the next fever
        }
        EXPECT_EQ(LogSince(logged), (std::vector<std::string>{c.logged, c.logged}));
    }
}

TEST_F(FeverMeterTest, CountdownRunsOnGameTimeAndFreezesWhilePaused) {
    Load();
    Pass(7);
    f->Frames(50, dt);  // 1.02 s of fever
    float fill = Bar().fillAmount;
    f->time().SetTimeScale(0);
    f->Frames(500, dt);
    EXPECT_TRUE(Fever());
    EXPECT_EQ(Bar().fillAmount, fill);
    EXPECT_EQ(Bar().color, kRed);
    EXPECT_FLOAT_EQ(Speed(), 28);
    f->time().SetTimeScale(0.5f);  // slow motion: half the game time per frame
    f->Frames(50, dt);
    EXPECT_NEAR(Bar().fillAmount, fill - 0.5f * 0.25f, 1e-4f);
    f->time().SetTimeScale(1);
    int rest = FramesUntilFeverEnds();
    EXPECT_NEAR(rest, (4 - 1.52f) / dt, 2) << "the fever picks up where it stopped";
}

// The slow second runs at half speed for one second of real time; the meter takes passes
// again at once, while the clock is still slow.
TEST_F(FeverMeterTest, SlowSecondLastsOneRealSecondAndTheMeterFillsAgain) {
    FeverMeter& meter = Load();
    Pass(7);
    FramesUntilFeverEnds();
    ASSERT_FLOAT_EQ(Scale(), 0.5f);
    Pass();
    EXPECT_EQ(meter.feverStack(), 1);
    EXPECT_FLOAT_EQ(Bar().fillAmount, 1.0f / 7);
    EXPECT_FALSE(Fever());
    f->Frames(45, dt);  // 0.9 s
    EXPECT_FLOAT_EQ(Scale(), 0.5f);
    EXPECT_FLOAT_EQ(f->time().deltaTime(), dt * 0.5f);
    f->Frames(10, dt);  // 1.1 s
    EXPECT_FLOAT_EQ(Scale(), 1);
    EXPECT_EQ(meter.feverStack(), 1);
}

// A fever that begins inside a speed pulse starts from the saved base speed, and the pulse
// stays off for the whole fever.
TEST_F(FeverMeterTest, FeverStartsFromTheBaseSpeedAndHoldsThePulse) {
    Load();
    Ground::instance()->isRun = true;
    f->Frames(175, dt);  // 3.5 s: inside the first pulse
    ASSERT_FLOAT_EQ(Speed(), 11);
    Pass(7);
    EXPECT_FLOAT_EQ(Speed(), 28);
    int frames = 0;
    for (; Fever() && frames < 1000; ++frames) {
        f->Frames(1, dt);
        if (Fever()) {
            EXPECT_FLOAT_EQ(Speed(), 28) << "no pulse during fever, frame " << frames;
        }
    }
    EXPECT_GT(frames, 150) << "long enough for a pulse to have come";
    EXPECT_FLOAT_EQ(Speed(), 8);
    f->Frames(145, dt);  // 2.9 s after the fever
    EXPECT_FLOAT_EQ(Speed(), 8);
}

}  // namespace
