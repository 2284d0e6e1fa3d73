// Replays from the file alone: a recording names the seed, the delta, the screen, the
// platform, the mode and the length of the run it was made of, so `--input FILE` by itself
// plays that run again; the command line wins over the file, and says so in one line.
#include "app/replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

using Json = nlohmann::json;
using TestSupport::Lines;
using TestSupport::ReadFile;
using TestSupport::RunHeadless;
using TestSupport::TempDir;
using TestSupport::WriteFile;

TEST(Replay, ARecordingReplaysFromTheFileAloneAndTheCommandLineWins) {
    TempDir d;
    const std::string rec = d / "rec.jsonl";
    const auto recorded =
        RunHeadless({"--seed", "7", "--autoplay", "--screen", "720x1280", "--platform", "android",
                     "--dt", "0.025", "--frames", "300", "--record", rec},
                    d, "rec");
    ASSERT_EQ(recorded.code, 0) << recorded.err;
    const auto replayed = RunHeadless({"--input", rec}, d, "replay");
    ASSERT_EQ(replayed.code, 0) << replayed.err;
    EXPECT_EQ(replayed.err, "");
    EXPECT_EQ(replayed.out, recorded.out) << "the same run, its runs listed as the autopilot's";

    struct Case {
        std::vector<std::string> args;
        std::string said;     // empty: what the recording says, so nothing is said
        bool differs = true;  // the run comes out otherwise (the platform shows only in the
                              // back key, which this run never presses)
    };
    const std::vector<Case> cases = {
        {{"--seed", "7", "--dt", "0.025", "--platform", "android"}, ""},
        {{"--seed", "8"}, "--seed 8, not 7"},
        {{"--dt", "0.02"}, "--dt 0.02, not 0.025"},
        {{"--screen", "1080x1920"}, "--screen 1080x1920, not 720x1280"},
        {{"--platform", "desktop"}, "--platform desktop, not android", false},
        {{"--mode", "endless"}, "--mode endless, not game"},
        {{"--frames", "120"}, "--frames 120, not 300"},
        {{"--seed", "9", "--frames", "120"}, "(--seed 9, not 7; --frames 120, not 300)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--input", rec});
        SCOPED_TRACE(testing::PrintToString(args));
        const auto r = RunHeadless(args, d, "case");
        ASSERT_EQ(r.code, 0) << r.err;
        if (c.said.empty()) {
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.out, recorded.out);
            continue;
        }
        EXPECT_EQ(Lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find("the command line's settings over the recorded ones"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        if (c.differs) {
            EXPECT_NE(r.out, recorded.out);
        }
    }
}

// The deltas and screens that a window or a page lived through are stepped again frame by
// frame, and a replay that records writes them again.
TEST(Replay, EachFramesRecordedDeltaAndScreenAreSteppedAgain) {
    TempDir d;
    std::string text = R"({"recording": "squashdash", "version": 1, "seed": 3, "dt": 0.016666668, )"
                       R"("screen": [540, 960], "platform": "desktop", "play": true})"
                       "\n";
    for (int frame = 1; frame <= 30; ++frame)
        text += R"({"frame": )" + std::to_string(frame) + R"(, "dt": 0.05})" + "\n";
    text += R"({"frame": 12, "screen": [720, 1280]})"
            "\n"
            R"({"frame": 40, "end": true})"
            "\n";
    WriteFile(d / "window.jsonl", text);

    const auto r =
        RunHeadless({"--input", d / "window.jsonl", "--record", d / "again.jsonl"}, d, "a");
    ASSERT_EQ(r.code, 0) << r.err;
    const Json s = Json::parse(r.out);
    EXPECT_EQ(s["frames"], 40) << "the recording's end";
    EXPECT_NEAR(s["gameTime"].get<double>(), 30 * 0.05 + 10 / 60.0, 1e-3);
    EXPECT_FALSE(s["menuOpen"].get<bool>()) << "the header's play started the run";
    const std::string again = ReadFile(d / "again.jsonl");
    EXPECT_NE(again.find(R"({"frame":12,"screen":[720,1280]})"), std::string::npos) << again;
    EXPECT_NE(again.find(R"({"frame":30,"dt":0.05000000074505806})"), std::string::npos);
    EXPECT_EQ(again.find(R"({"frame":31,"dt")"), std::string::npos) << "the header's delta";
    const auto twice = RunHeadless({"--input", d / "again.jsonl"}, d, "b");
    EXPECT_EQ(twice.out, r.out) << twice.err;

    const auto fixed = RunHeadless({"--input", d / "window.jsonl", "--dt", "0.02"}, d, "c");
    ASSERT_EQ(fixed.code, 0) << fixed.err;
    EXPECT_NEAR(Json::parse(fixed.out)["gameTime"].get<double>(), 40 * 0.02, 1e-3);
    EXPECT_NE(fixed.err.find("--dt 0.02, not the delta recorded for each frame"), std::string::npos)
        << fixed.err;
}

TEST(Replay, AMalformedHeaderIsRefusedInOneLine) {
    TempDir d;
    WriteFile(d / "bad.jsonl", R"({"recording": "squashdash", "version": 1, "seed": "five"})"
                               "\n");
    const auto r = RunHeadless({"--input", d / "bad.jsonl"}, d, "a");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "squashdash: " + (d / "bad.jsonl") +
                         ":1: the header needs a \"seed\" from 0 to 2^64-1\n");
    EXPECT_EQ(r.out, "");
}

}  // namespace
