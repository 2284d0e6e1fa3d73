// The device's back key and a run: on Android a press during a run pauses it through the
// pause button, and the next press resumes it from the pause panel, so back never throws a
// run away. Off Android the back key leaves the run alone, and a replayed script's presses
// are the game's back key only (the recording holds the taps a device's presses made).
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_loop.h"
#include "app/options.h"
#include "app/session.h"
#include "support/process.h"

namespace Project::App {
namespace {

using ::Platform::InputEvent;
using Json = nlohmann::json;
using TestSupport::TempDir;

// A device whose player presses the back key (down, then up a frame later) in given frames.
class BackPresser final : public ::Platform::Backend {
  public:
    std::vector<long> presses;

    bool Poll(long frame, std::vector<InputEvent>& out) override {
        for (long at : presses) {
            if (frame == at) out.push_back({frame, InputEvent::Kind::Key, {0, 0}, "back", true});
            if (frame == at + 1)
                out.push_back({frame, InputEvent::Kind::Key, {0, 0}, "back", false});
        }
        return true;
    }
    ::Platform::PixelSize DrawableSize() const override { return {}; }
    float PixelRatio() const override { return 1; }
    void Present(const Engine::Scene&) override {}
    void PlaySound(const Engine::Scene&) override {}
    void Vibrate(int) override {}
    Engine::SettingsStore* Store() override { return nullptr; }
    double Seconds() const override { return 0; }
    int vibrations() const override { return 0; }
    int soundsStarted() const override { return -1; }
};

struct Sample {
    bool paused;
    bool pausePanel;
    double gameTime;  // stands still while the run is paused
    int lives;
};

Sample Take(const GameLoop& loop) {
    const Json s = Json::parse(loop.Summary().dump());
    return {s["paused"], s["panels"].value("PanelPause", false), s["gameTime"], s["lives"]};
}

TEST(BackButton, OnAndroidPausesARunAndTheNextPressResumesIt) {
    // The presses come at frames 60 and 200; the samples just before the first, at 150
    // (the pause panel has opened), 190 (still paused) and 260 (after the second).
    struct Case {
        const char* what;
        Engine::Platform platform;
        Mode mode;
        bool pauses;
    };
    const Case cases[] = {
        {"android, the game", Engine::Platform::Android, Mode::Game, true},
        {"android, the endless scroller", Engine::Platform::Android, Mode::Endless, true},
        {"desktop: the back key is no pause", Engine::Platform::Desktop, Mode::Game, false},
        {"web off Android: the same", Engine::Platform::Web, Mode::Game, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        Options o;
        o.headless = true;
        o.dataDir = d / "data";
        o.seed = 3;
        o.play = true;
        o.platform = c.platform;
        o.mode = c.mode;
        OpenResult opened = OpenSession(o);
        ASSERT_TRUE(opened.session) << opened.error;
        BackPresser device;
        device.presses = {60, 200};
        std::ostringstream err;
        GameLoop loop(o, *opened.session, device, true, err);
        ASSERT_TRUE(loop.Start());
        std::map<long, Sample> at;
        for (long frame = 1; frame <= 260; ++frame) {
            ASSERT_TRUE(loop.Frame());
            if (frame == 59 || frame == 150 || frame == 190 || frame == 260) at[frame] = Take(loop);
        }
        ASSERT_FALSE(at[59].paused) << "the run is on before the press";
        EXPECT_EQ(at[150].paused, c.pauses);
        EXPECT_EQ(at[150].pausePanel, c.pauses);
        if (c.pauses) {
            EXPECT_EQ(at[190].gameTime, at[150].gameTime) << "a paused run stands still";
            EXPECT_EQ(at[190].lives, at[59].lives);
        } else {
            EXPECT_GT(at[190].gameTime, at[150].gameTime);
        }
        EXPECT_FALSE(at[260].paused) << "the second press resumed the run";
        EXPECT_FALSE(at[260].pausePanel);
        EXPECT_GT(at[260].gameTime, at[190].gameTime);
        EXPECT_EQ(err.str(), "") << "every tap reached its button";
    }
}

// A run recorded on an Android device with two back presses replays headless from the file
// alone to the same summary: the pause and the resume are in the recording as the taps
// they were, and the replayed presses themselves pause nothing a second time.
TEST(BackButton, ARecordedPauseByBackReplaysExactly) {
    TempDir d;
    Options o;
    o.headless = true;
    o.dataDir = d / "data";
    o.seed = 5;
    o.play = true;
    o.platform = Engine::Platform::Android;
    o.recordFile = d / "run.jsonl";
    constexpr long kFrames = 400;
    std::string live;
    {
        OpenResult opened = OpenSession(o);
        ASSERT_TRUE(opened.session) << opened.error;
        BackPresser device;
        device.presses = {90, 150, 300};
        std::ostringstream err;
        GameLoop loop(o, *opened.session, device, true, err);
        ASSERT_TRUE(loop.Start());
        for (long frame = 1; frame <= kFrames; ++frame)
            ASSERT_TRUE(loop.Frame());
        ASSERT_TRUE(loop.Finish()) << err.str();
        EXPECT_TRUE(Take(loop).paused) << "the third press paused again";
        live = loop.Summary().dump();
    }
    const auto r =
        TestSupport::RunGame({"--headless", "--input", d / "run.jsonl", "--frames",
                              std::to_string(kFrames), "--data-dir", d / "replay", "--summary"},
                             d);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Json::parse(r.out), Json::parse(live));
}

}  // namespace
}  // namespace Project::App
