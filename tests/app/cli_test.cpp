// The executable as a player or a CI script meets it: flags, the summary, bad data.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "support/process.h"

namespace {

using TestSupport::RunGame;
using TestSupport::TempDir;
using Json = nlohmann::json;

int Lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

TEST(CliTest, SameSeedPrintsTheSameBytesAndTheRunnerFollowsTheTrack) {
    TempDir a, b;
    std::vector<std::string> args{"--headless", "--seed", "7", "--play", "--frames", "600", "--summary"};
    auto first = RunGame([&] { auto v = args; v.insert(v.end(), {"--data-dir", a.path()}); return v; }(), a);
    auto second = RunGame([&] { auto v = args; v.insert(v.end(), {"--data-dir", b.path()}); return v; }(), b);
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(first.out, second.out);

    Json s = Json::parse(first.out);
    EXPECT_EQ(s["outcome"], "running");
    EXPECT_EQ(s["level"], 0);
    EXPECT_EQ(s["frames"], 600);
    EXPECT_NEAR(s["gameTime"].get<double>(), 10.0, 1e-3);
    EXPECT_GE(s["speed"].get<double>(), 3);
    auto log = s["log"].get<std::vector<std::string>>();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "0") << "the stored level comes first";
    Json pos = s["position"];
    double travelled = std::hypot(pos[0].get<double>(), pos[2].get<double>());
    EXPECT_GT(travelled, 40) << "ten seconds of running";
}

TEST(CliTest, ARunWithoutFramesEndsAndPrintsItsSummary) {
    TempDir d;
    auto r = RunGame({"--headless", "--play", "--summary", "--data-dir", d.path()}, d);
    ASSERT_EQ(r.code, 0) << r.err;
    Json s = Json::parse(r.out);
    EXPECT_EQ(s["waypointsLeft"], 0) << "the runner reached the end of its track";
    EXPECT_LT(s["segments"].get<int>(), 8) << "segments behind it were pruned";
}

struct BadLevels {
    const char* name;
    const char* text;
    const char* fault;
};

class BadLevelsTest : public ::testing::TestWithParam<BadLevels> {};

TEST_P(BadLevelsTest, IsRefusedWithOneLineAndExitTwo) {
    TempDir d;
    std::filesystem::create_directory(d / "assets");
    TestSupport::WriteFile(d / "assets/levels.json", GetParam().text);
    auto r = RunGame({"--headless", "--data-dir", d / "data", "--assets", d / "assets"}, d);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("levels.json"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(GetParam().fault), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cli, BadLevelsTest,
    ::testing::Values(
        BadLevels{"empty", R"({"Levels": []})", "empty"},
        BadLevels{"duplicate", R"({"Levels": [{"levelIndex": 1}, {"levelIndex": 1}]})", "duplicate"},
        BadLevels{"wrongType", R"({"Levels": [{"levelIndex": 1, "playerSpeed": "fast"}]})", "playerSpeed"},
        BadLevels{"negativeLength", R"({"Levels": [{"levelIndex": 1, "lengthGround": -3}]})", "lengthGround"},
        BadLevels{"badJson", R"({"Levels": [)", "JSON"},
        BadLevels{"missing", "", "levels.json"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliTest, MissingLevelsFileIsRefused) {
    TempDir d;
    std::filesystem::create_directory(d / "assets");
    auto r = RunGame({"--headless", "--data-dir", d / "data", "--assets", d / "assets"}, d);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("levels.json: file not found"), std::string::npos) << r.err;
}

TEST(CliTest, UnusableDataDirIsRefused) {
    TempDir d;
    TestSupport::WriteFile(d / "file", "x");
    auto r = RunGame({"--headless", "--data-dir", d / "file/inside"}, d);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("data dir"), std::string::npos) << r.err;
}

TEST(CliTest, CorruptStoreIsMovedAsideNeverLost) {
    TempDir d;
    std::filesystem::create_directory(d / "data");
    std::string garbage = "this is not a settings store\n";
    TestSupport::WriteFile(d / "data/settings.db", garbage);
    auto r = RunGame({"--headless", "--frames", "3", "--summary", "--data-dir", d / "data"}, d);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("corrupt"), std::string::npos) << r.err;
    bool found = false;
    for (auto& e : std::filesystem::directory_iterator(d / "data"))
        if (e.path().filename() != "settings.db" && TestSupport::ReadFile(e.path()) == garbage) {
            found = true;
            EXPECT_NE(r.err.find(e.path().filename().string()), std::string::npos) << r.err;
        }
    EXPECT_TRUE(found) << "the old file is kept under another name";
}

TEST(CliTest, BadArgumentsAreRefused) {
    TempDir d;
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"--headless", "--dt", "0"}, {"--headless", "--frames", "-1"},
             {"--headless", "--seed", "x"}, {"--headless", "--bogus"}, {"--headless", "--dt"}}) {
        auto r = RunGame(args, d);
        EXPECT_EQ(r.code, 2) << args[1];
        EXPECT_EQ(Lines(r.err), 1) << r.err;
    }
}

}  // namespace
