// The executable as a player or a CI script meets it: flags, the summary, bad data.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "support/process.h"

namespace {

using TestSupport::Lines;
using TestSupport::RunGame;
using TestSupport::TempDir;
using Json = nlohmann::json;

// Takes the arguments by value, so a caller's vector can be passed again for another directory, as
// the same-seed test does. The store goes into a "data" folder below the temp dir, which keeps it
// apart from scripts and output files that tests put beside it.
std::vector<std::string> With(std::vector<std::string> args, const TempDir& dir) {
    args.insert(args.end(), {"--data-dir", dir / "data"});
    return args;
}

// The two runs get a temp dir each: a shared one would let the second start from the store the
// first left behind, and the outputs could then differ for that reason alone.
TEST(CliTest, SameSeedPrintsTheSameBytes) {
    TempDir a, b;
    std::vector<std::string> args{"--headless", "--seed", "7",        "--play",
                                  "--frames",   "600",    "--summary"};
    auto first = RunGame(With(args, a), a);
    auto second = RunGame(With(args, b), b);
    // Asserted rather than expected, because Json::parse below throws on text that is not JSON,
    // such as the output of a run that failed.
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(first.out, second.out);
    Json s = Json::parse(first.out);
    EXPECT_EQ(s["level"], 0);
    EXPECT_EQ(s["frames"], 600);
    // Ten seconds of real time; the knock-backs' slow motion makes it less game time.
    EXPECT_GT(s["gameTime"].get<double>(), 1);
    // 600 frames of 1/60 s add up to 10 s; the extra 0.0001 absorbs the rounding of that many
    // additions.
    EXPECT_LE(s["gameTime"].get<double>(), 10.0001);
    auto log = s["log"].get<std::vector<std::string>>();
    // Stops the test before log[0] is read from a log that is too short.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "0") << "the stored level comes first";
}

TEST(CliTest, TheRunnerFollowsTheTrackThroughItsCurves) {
    TempDir d;
    auto r = RunGame(
        With({"--headless", "--seed", "7", "--autoplay", "--frames", "600", "--summary"}, d), d);
    ASSERT_EQ(r.code, 0) << r.err;
    Json s = Json::parse(r.out);
    Json pos = s["position"];
    // Straight-line distance from the origin in the ground plane; the height, pos[1], is left out.
    // On a curved track this is less than the distance run, so the bound is a low one.
    EXPECT_GT(std::hypot(pos[0].get<double>(), pos[2].get<double>()), 40)
        << "ten seconds of running";
    // The sideways coordinate alone: a runner that ignored the curves could still pass the
    // distance check above, but not this one.
    EXPECT_GT(std::abs(pos[0].get<double>()), 3) << "it turned off the straight line";
    EXPECT_LT(s["segments"].get<int>(), 7) << "segments behind it were pruned";
}

// A run with no finger on the screen: the first block that the neutral shape does not fit
// takes all three lives.
TEST(CliTest, APlayWithoutInputEndsInGameOver) {
    // No --frames is given, so the process has to end by itself once the run is over.
    TempDir d;
    auto r = RunGame(With({"--headless", "--seed", "3", "--play", "--summary"}, d), d);
    ASSERT_EQ(r.code, 0) << r.err;
    Json s = Json::parse(r.out);
    EXPECT_EQ(s["outcome"], "gameover");
    EXPECT_EQ(s["lives"], 0);
    EXPECT_EQ(s["labels"]["OverText"], "Game Over!!!");
    EXPECT_EQ(s["panels"]["ScoreBoard"], true) << "the game-over panel is open";
    EXPECT_EQ(s["vibrations"].get<int>(), 3);
}

// The autopilot finishes the first level; the store then holds the next level, the gems
// and the record, and a second process plays that next level with the best-score line.
TEST(CliTest, AutoplayFinishesALevelAndTheStoreCarriesOn) {
    TempDir d;
    auto first = RunGame(With({"--headless", "--seed", "3", "--autoplay", "--summary"}, d), d);
    ASSERT_EQ(first.code, 0) << first.err;
    Json s = Json::parse(first.out);
    EXPECT_EQ(s["outcome"], "finish");
    EXPECT_EQ(s["lives"], 3);
    // A new data dir starts at stored level 0, so one finish makes it 1.
    EXPECT_EQ(s["store"]["level"], 1);
    // The store began without gems, so what it holds now is exactly this run's bonus.
    EXPECT_EQ(s["store"]["gem"], s["bonus"]);
    // The record is stored as one string, score and bonus joined by a comma: a score of 120 with a
    // bonus of 8 would be "120,8".
    EXPECT_EQ(s["store"]["highscore"],
              std::to_string(s["score"].get<int>()) + "," + std::to_string(s["bonus"].get<int>()));
    EXPECT_EQ(s["panels"]["ScoreBoard"], false);

    // Same data dir, no autopilot: five frames are enough to fill the labels, and the level can
    // only have come from the store, since no flag names one.
    auto second = RunGame(With({"--headless", "--seed", "3", "--frames", "5", "--summary"}, d), d);
    ASSERT_EQ(second.code, 0) << second.err;
    Json t = Json::parse(second.out);
    EXPECT_EQ(t["level"], 1);
    EXPECT_EQ(t["labels"]["LevelText"], "Level 1");
    // The score is looked for together with its size tag, so the same digits elsewhere in the
    // label do not count.
    EXPECT_NE(t["labels"]["HighScore"].get<std::string>().find(
                  "<size=90>" + std::to_string(s["score"].get<int>())),
              std::string::npos)
        << t["labels"]["HighScore"];
}

// One levels file that must be refused: `text` is written as the file's content, and `fault` is a
// piece of text the error line has to contain.
struct BadLevels {
    // Becomes the last part of the test's name, so it must be unique in the list and made of
    // letters, digits and underscores only, as GoogleTest demands.
    const char* name;
    const char* text;
    const char* fault;
};

// Adds nothing to the base class; it exists so that TEST_P has a fixture carrying the parameter.
class BadLevelsTest : public ::testing::TestWithParam<BadLevels> {};

// Writes the case's text as levels.json in an assets folder of its own and points the game at it.
// The refusal has to be a single line that names both the file and the fault, with nothing on
// standard output, so a script reading the output never gets half a summary.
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
        BadLevels{"duplicate", R"({"Levels": [{"levelIndex": 1}, {"levelIndex": 1}]})",
                  "duplicate"},
        BadLevels{"wrongType", R"({"Levels": [{"levelIndex": 1, "playerSpeed": "fast"}]})",
                  "playerSpeed"},
        BadLevels{"negativeLength", R"({"Levels": [{"levelIndex": 1, "lengthGround": -3}]})",
                  "lengthGround"},
        BadLevels{"badJson", R"({"Levels": [)", "JSON"}, BadLevels{"missing", "", "levels.json"}),
    [](const auto& info) { return std::string(info.param.name); });

// The assets folder exists and is empty, so the error has to be about the file and not about the
// folder.
TEST(CliTest, MissingLevelsFileIsRefused) {
    TempDir d;
    std::filesystem::create_directory(d / "assets");
    auto r = RunGame({"--headless", "--data-dir", d / "data", "--assets", d / "assets"}, d);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("levels.json: file not found"), std::string::npos) << r.err;
}

// The path asked for lies below a regular file, so no folder can be created there, whatever the
// user's rights are.
TEST(CliTest, UnusableDataDirIsRefused) {
    TempDir d;
    TestSupport::WriteFile(d / "file", "x");
    auto r = RunGame({"--headless", "--data-dir", d / "file/inside"}, d);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("data dir"), std::string::npos) << r.err;
}

// What stands where the data dir should be is named, and nothing is made at the far end of a
// link. /sys takes no new file from anyone, root included: it stands for a read-only dir.
TEST(CliTest, AnUnusableDataDirIsRefusedWithItsCause) {
    TempDir d;
    TestSupport::WriteFile(d / "file", "x");
    // Creating a link does not need its target, so "nowhere" stays absent; the check after the
    // loop relies on that.
    std::filesystem::create_symlink(d / "nowhere", d / "dangling");
    // The refusal for this one must name the link the player typed, not the file it leads to.
    std::filesystem::create_symlink(d / "file", d / "tofile");
    // `says` is the whole message without the program's name before it and the newline after it;
    // the comparison below is exact, so any further line on standard error fails the case.
    struct Case {
        std::string dir;
        std::string says;
    };
    // The capital letter in the "file/inside" case is deliberate: that wording matches the
    // system's own text for ENOTDIR, while the lower-case one is used when the path itself is a
    // file.
    const Case cases[] = {
        {d / "dangling", "cannot use data dir " + (d / "dangling") + ": it is a link to " +
                             (d / "nowhere") + ", which does not exist"},
        {d / "file", "cannot use data dir " + (d / "file") + ": not a directory"},
        {d / "tofile", "cannot use data dir " + (d / "tofile") + ": not a directory"},
        {d / "file/inside", "cannot use data dir " + (d / "file/inside") + ": Not a directory"},
        {"/sys/kernel",
         "cannot create settings store /sys/kernel/settings.db: its folder "
         "/sys/kernel cannot be written (Permission denied)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        // Skips /sys/kernel on systems without it. The path has to be compared too: exists()
        // follows links and is also false for the dangling link and for "file/inside", which would
        // otherwise drop out of the test unnoticed.
        if (!std::filesystem::exists(c.dir) && c.dir == "/sys/kernel") continue;
        auto r = RunGame({"--headless", "--frames", "3", "--data-dir", c.dir}, d);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err, "squashdash: " + c.says + "\n");
    }
    // Had the game created a folder through the dangling link, it would have appeared here.
    EXPECT_FALSE(std::filesystem::exists(d / "nowhere"));
    EXPECT_EQ(TestSupport::ReadFile(d / "file"), "x");
}

// A recording may go beside the store under any name that is not one of the store's files.
TEST(CliTest, ARecordingMayGoBesideTheStore) {
    // The names share one data dir, which the test does not create: on the first pass the game has
    // to make it before the recording can be written there.
    TempDir d;
    // Each name begins with "settings.db", and some go on like a companion file of the store, so a
    // check by prefix would wrongly refuse them.
    for (const char* name : {"settings.db-notes.txt", "settings.db.txt", "settings.db-wal.old",
                             "settings.db.corrupt-01", "settings.db.lock~"}) {
        SCOPED_TRACE(name);
        const std::string file = d / "data" + std::string("/") + name;
        auto r = RunGame(With({"--headless", "--frames", "3", "--play", "--record", file}, d), d);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_NE(TestSupport::ReadFile(file).find("\"seed\""), std::string::npos);
    }
}

// Finishes among the runs of an autoplay summary.
int Finishes(const Json& summary) {
    int n = 0;
    // The comparison gives a bool, which adds 1 for a finish and 0 otherwise. The summary must
    // hold a "runs" array, because operator[] on a const Json does not add a missing key.
    for (const Json& run : summary["runs"])
        n += run["outcome"] == "finish";
    return n;
}

// Waits for a child started with its output sent to the two files and reads them only after it has
// ended, when they are complete. A child killed by a signal gets 128 plus the signal number, as in
// a shell: SIGKILL gives 137. If the start failed or the wait fails, the code keeps its default. A
// pid may be passed only once, since waiting reaps it.
TestSupport::ProcessResult WaitFor(pid_t pid, const std::string& out, const std::string& err) {
    TestSupport::ProcessResult r;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid)
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = TestSupport::ReadFile(out);
    r.err = TestSupport::ReadFile(err);
    return r;
}

// Kills and reaps a started copy of the game when the test is done with it, or leaves.
struct Reaper {
    // Set to -1 once the process is reaped, so the destructor does nothing after an explicit End
    // and cannot hit a later process that was given the same number.
    pid_t pid;
    ~Reaper() { End(); }
    void End() {
        // Must come before kill: a pid of 0 would signal the test's own process group, and -1
        // every process it is allowed to signal.
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        // SIGKILL does not take effect within the call to kill. Waiting here means the process is
        // gone, and its locks with it, when End returns.
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

using LockPathSetup = std::function<void(const std::string& lock, const TempDir& d)>;

// What may stand in the data dir where earlier versions kept the store's lock file.
const std::pair<const char*, LockPathSetup> kLockPaths[] = {
    {"nothing", [](const std::string&, const TempDir&) {}},
    {"a directory",
     [](const std::string& lock, const TempDir&) { std::filesystem::create_directory(lock); }},
    {"a dangling link",
     [](const std::string& lock, const TempDir& d) {
         std::filesystem::create_symlink(d / "missing", lock);
     }},
    {"a link to a file elsewhere",
     [](const std::string& lock, const TempDir& d) {
         TestSupport::WriteFile(d / "elsewhere", "");
         std::filesystem::create_symlink(d / "elsewhere", lock);
     }},
    {"a fifo",
     [](const std::string& lock, const TempDir&) { ASSERT_EQ(mkfifo(lock.c_str(), 0644), 0); }},
    {"an unwritable file",
     [](const std::string& lock, const TempDir&) {
         // The file has to be written before its mode is cut down. permissions() replaces the
         // whole mode by default, leaving read access for the owner only.
         TestSupport::WriteFile(lock, "");
         std::filesystem::permissions(lock, std::filesystem::perms::owner_read);
     }},
};

// Two copies started at once on a new data dir: one plays, the other is refused and says why
// (or, had the first been done already, plays after it). Every finish of a copy that played
// is in the stored level.
TEST(CliTest, TwoCopiesStartedTogetherOnANewDataDirLoseNoFinish) {
    for (const auto& [name, setup] : kLockPaths) {
        SCOPED_TRACE(name);
        TempDir d;
        // The setup puts its entry inside the data dir, so the folder has to exist before the game
        // would make it.
        std::filesystem::create_directory(d / "data");
        setup(d / "data/settings.db.lock", d);
        const std::vector<std::string> args =
            With({"--headless", "--seed", "3", "--autoplay", "--runs", "3", "--summary"}, d);
        // Neither start waits for the other, so which copy gets the store first is left open, and
        // the checks below accept either.
        const pid_t a = TestSupport::StartGame(args, d / "a.out", d / "a.err");
        const pid_t b = TestSupport::StartGame(args, d / "b.out", d / "b.err");
        // Both children are waited for before the asserts on their pids, so a failed start of one
        // does not leave the other running; WaitFor copes with a pid that is not valid.
        const TestSupport::ProcessResult results[] = {WaitFor(a, d / "a.out", d / "a.err"),
                                                      WaitFor(b, d / "b.out", d / "b.err")};
        ASSERT_GT(a, 0);
        ASSERT_GT(b, 0);
        // Sums over the copies that played. If one plays three finished runs and the other is
        // refused, the stored level must be 3; if they play one after the other with three
        // finishes each, it must be 6.
        int finishes = 0, played = 0;
        for (const auto& r : results) {
            if (r.code == 0) {
                ++played;
                finishes += Finishes(Json::parse(r.out));
            } else {
                EXPECT_EQ(r.code, 2);
                EXPECT_EQ(r.err, "squashdash: settings store " + (d / "data/settings.db") +
                                     " is in use by another copy of the game (one at a time "
                                     "may use a data dir)\n");
            }
        }
        EXPECT_GE(played, 1);
        // A third process reads the level back from disk. With one frame and no autopilot it
        // cannot add a finish of its own.
        auto after = RunGame(With({"--headless", "--frames", "1", "--summary"}, d), d);
        ASSERT_EQ(after.code, 0) << after.err;
        EXPECT_EQ(after.err, "");
        EXPECT_EQ(Json::parse(after.out)["store"]["level"], finishes);
    }
}

// Whatever stands at the lock file's place, or is done to it while a copy plays, a second
// copy is refused while the first holds the data dir.
TEST(CliTest, ASecondCopyIsRefusedWhateverIsDoneBesideTheStore) {
    using Change = std::function<void(const std::string& lock)>;
    // Each case has a name, a setup done before the first copy starts, and a change made while
    // that copy holds the store. The plain setups get a change that does nothing.
    std::vector<std::pair<std::string, std::pair<LockPathSetup, Change>>> cases;
    for (const auto& [name, setup] : kLockPaths)
        cases.push_back({name, {setup, [](const std::string&) {}}});
    const LockPathSetup file = [](const std::string& lock, const TempDir&) {
        TestSupport::WriteFile(lock, "");
    };
    cases.push_back({"a file deleted while the first plays",
                     {file, [](const std::string& lock) { std::filesystem::remove(lock); }}});
    cases.push_back({"a file made a directory while the first plays",
                     {file, [](const std::string& lock) {
                          std::filesystem::remove(lock);
                          std::filesystem::create_directory(lock);
                      }}});
    for (const auto& [name, steps] : cases) {
        SCOPED_TRACE(name);
        TempDir d;
        std::filesystem::create_directory(d / "data");
        const std::string lock = d / "data/settings.db.lock";
        steps.first(lock, d);
        // A thousand runs keep the first copy busy far longer than the second needs to be refused;
        // it is killed, not waited for.
        const pid_t first = TestSupport::StartGame(
            With({"--headless", "--seed", "3", "--autoplay", "--runs", "1000"}, d));
        ASSERT_GT(first, 0);
        // Made straight after the pid is known to be valid, so that a failing ASSERT below, which
        // returns from the test, still ends the process.
        Reaper reaper{first};
        // Without this wait the second copy could reach the store first, and the refusal would
        // fall on the wrong one.
        ASSERT_TRUE(TestSupport::WaitUntilItLocks(first));
        steps.second(lock);
        auto second = RunGame(With({"--headless", "--frames", "3"}, d), d);
        EXPECT_EQ(second.code, 2);
        EXPECT_EQ(second.err, "squashdash: settings store " + (d / "data/settings.db") +
                                  " is in use by another copy of the game (one at a time may "
                                  "use a data dir)\n");
        // With WNOHANG, waitpid returns 0 while the child still runs and its pid once it has
        // exited, so 0 shows that the attempt did not disturb the first copy.
        EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0) << "the first plays on";
        // Ended here and not left to the destructor, because the next run needs the store free.
        // The kill gives the game no chance to tidy up, so that run also shows that the store
        // survives a sudden end.
        reaper.End();
        auto after = RunGame(With({"--headless", "--frames", "1", "--summary"}, d), d);
        ASSERT_EQ(after.code, 0) << after.err;
        EXPECT_EQ(after.err, "") << "the first one's store is whole";
    }
}

TEST(CliTest, CorruptStoreIsMovedAsideNeverLost) {
    TempDir d;
    std::filesystem::create_directory(d / "data");
    std::string garbage = "this is not a settings store\n";
    TestSupport::WriteFile(d / "data/settings.db", garbage);
    auto r = RunGame({"--headless", "--frames", "3", "--summary", "--data-dir", d / "data"}, d);
    // A store that cannot be read is no reason to refuse: the game reports it and plays on.
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("corrupt"), std::string::npos) << r.err;
    bool found = false;
    // The new name is not fixed by the test: whichever other file holds the old bytes unchanged
    // counts, and the message must then mention that file's name.
    for (auto& e : std::filesystem::directory_iterator(d / "data"))
        if (e.path().filename() != "settings.db" && TestSupport::ReadFile(e.path()) == garbage) {
            found = true;
            EXPECT_NE(r.err.find(e.path().filename().string()), std::string::npos) << r.err;
        }
    EXPECT_TRUE(found) << "the old file is kept under another name";
}

TEST(CliTest, BadArgumentsAreRefused) {
    TempDir d;
    // The flag at fault is the second argument in every list, which is why args[1] labels a
    // failure. The two world scales lie on either side of the 0.25 to 1.0 that WorldScale::Fix
    // clamps to: from the command line such a value is refused, not clamped.
    for (std::vector<std::string> args :
         std::vector<std::vector<std::string>>{{"--headless", "--dt", "0"},
                                               {"--headless", "--frames", "-1"},
                                               {"--headless", "--seed", "x"},
                                               {"--headless", "--bogus"},
                                               {"--headless", "--dt"},
                                               {"--headless", "--world-scale", "0.1"},
                                               {"--headless", "--world-scale", "1.5"}}) {
        auto r = RunGame(args, d);
        EXPECT_EQ(r.code, 2) << args[1];
        EXPECT_EQ(Lines(r.err), 1) << r.err;
    }
}

}  // namespace

namespace {

// Ten frames of 10 pixels up each while held, after the run has started.
std::string DragUp() {
    // The pointer goes down at frame 40 and moves in frames 41 to 50, from y 910 to y 1000. A
    // larger y is further up the screen.
    std::string s = R"({"frame": 40, "pointer": "down", "x": 540, "y": 900})"
                    "\n";
    for (int i = 1; i <= 10; ++i)
        s += R"({"frame": )" + std::to_string(40 + i) + R"(, "pointer": "move", "x": 540, "y": )" +
             std::to_string(900 + 10 * i) + "}\n";
    // The release repeats the last position, so it adds no movement to the ten steps.
    return s + R"({"frame": 51, "pointer": "up", "x": 540, "y": 1000})"
               "\n";
}

TEST(CliTest, AScriptedDragChangesTheShapeByTheDragFormula) {
    TempDir d;
    TestSupport::WriteFile(d / "drag.jsonl", DragUp());
    // The same drag in pixels on two screens, each with the sensitivity expected for it. The
    // formula below gives 1 + 100 / 60 x 2 x 0.07 = 1.2333 for the first and 1.35 for the second.
    for (auto [screen, sensitivity] : {std::pair{"1080x1920", 2.0}, std::pair{"720x1280", 3.0}}) {
        auto r = RunGame(With({"--headless", "--play", "--frames", "60", "--summary", "--screen",
                               screen, "--input", d / "drag.jsonl"},
                              d),
                         d);
        ASSERT_EQ(r.code, 0) << r.err;
        Json s = Json::parse(r.out);
        // Each held frame adds (pixels up) x real delta x sensitivity x 0.07.
        double expected = 1 + 10 * 10 * (1.0 / 60) * sensitivity * 0.07;
        EXPECT_NEAR(s["sizeY"].get<double>(), expected, 2e-4) << screen;
        // Height and width trade off with their product kept at 1: a height of 1.35 goes with a
        // width of about 0.741.
        EXPECT_NEAR(s["sizeY"].get<double>() * s["sizeZ"].get<double>(), 1, 2e-4);
    }
}

TEST(CliTest, ARecordedRunReplaysToTheSameSummary) {
    TempDir d;
    TestSupport::WriteFile(d / "drag.jsonl", DragUp());
    auto played =
        RunGame(With({"--headless", "--seed", "5", "--play", "--frames", "300", "--summary",
                      "--input", d / "drag.jsonl", "--record", d / "rec.jsonl"},
                     d),
                d);
    ASSERT_EQ(played.code, 0) << played.err;
    EXPECT_EQ(TestSupport::ReadFile(d / "rec.jsonl").size() > 0, true);
    // A new data dir, so the replay starts from the same empty store as the recorded run and not
    // from what that run left.
    TempDir e;
    auto replayed = RunGame(With({"--headless", "--seed", "5", "--play", "--frames", "300",
                                  "--summary", "--input", d / "rec.jsonl"},
                                 e),
                            e);
    ASSERT_EQ(replayed.code, 0) << replayed.err;
    EXPECT_EQ(played.out, replayed.out);
    Json s = Json::parse(played.out);
    // Guards against two summaries that agree only because nothing happened: after 300 frames the
    // run has a target and blocks still to come.
    EXPECT_TRUE(s["target"].is_string());
    EXPECT_GT(s["blocksAhead"].get<int>(), 0);
}

TEST(CliTest, ABadInputScriptIsRefusedWithItsLine) {
    TempDir d;
    TestSupport::WriteFile(d / "bad.jsonl", R"({"frame": 3, "pointer": "down", "x": 1, "y": 2})"
                                            "\n"
                                            R"({"frame": 0, "pointer": "sideways"})"
                                            "\n");
    auto r = RunGame(With({"--headless", "--input", d / "bad.jsonl"}, d), d);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("bad.jsonl:2:"), std::string::npos) << r.err;
}

TEST(CliTest, TapsGoThroughTheHitTestAndMissesAreReported) {
    TempDir d;
    // Two different misses: a name that no node has, and a button that exists but is not active at
    // that moment.
    TestSupport::WriteFile(d / "taps.jsonl", R"({"frame": 5, "tap": "NoSuchButton"})"
                                             "\n"
                                             R"({"frame": 6, "tap": "BtnNext"})"
                                             "\n");
    auto r = RunGame(
        With({"--headless", "--frames", "10", "--summary", "--input", d / "taps.jsonl"}, d), d);
    // A tap that misses is reported and the run goes on, unlike a script that cannot be read,
    // which ends with code 2.
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("no node named 'NoSuchButton'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("'BtnNext' is not active"), std::string::npos) << r.err;
    EXPECT_EQ(Lines(r.err), 2);
}

}  // namespace

namespace {

// The autopilot plays the first five levels one after the other in one process, through
// the finish panel's next button and real scene reloads, and finishes each with 3 lives.
TEST(CliTest, AutoplayFinishesTheFirstFiveLevelsOnEverySeed) {
    // Each seed gets a data dir of its own, so every pass starts again at level 0.
    for (int seed = 1; seed <= 20; ++seed) {
        TempDir d;
        auto r = RunGame(With({"--headless", "--seed", std::to_string(seed), "--autoplay", "--runs",
                               "5", "--summary"},
                              d),
                         d);
        ASSERT_EQ(r.code, 0) << r.err;
        Json s = Json::parse(r.out);
        // Asserted because the loop below indexes five runs.
        ASSERT_EQ(s["runs"].size(), 5u) << "seed " << seed;
        for (int i = 0; i < 5; ++i) {
            const Json& run = s["runs"][static_cast<size_t>(i)];
            // Run i is on level i only if no earlier run failed, since a failed level is played
            // again.
            EXPECT_EQ(run["level"], i) << "seed " << seed;
            EXPECT_EQ(run["outcome"], "finish") << "seed " << seed << " level " << i;
            EXPECT_EQ(run["lives"], 3) << "seed " << seed << " level " << i;
        }
        EXPECT_EQ(s["store"]["level"], 5) << "seed " << seed;
    }
}

// From level 6 on the track may split into rails; the autopilot plays the whole catalogue
// in one process, each level after the one before, and finishes every level on the way
// (a level it fails it plays again).
TEST(CliTest, AutoplayFinishesEveryLevelOfTheCatalogue) {
    TempDir d;
    // 24 runs for 20 levels leave room for four failed attempts.
    auto r = RunGame(
        With({"--headless", "--seed", "2", "--autoplay", "--runs", "24", "--summary"}, d), d);
    ASSERT_EQ(r.code, 0) << r.err;
    Json s = Json::parse(r.out);
    std::vector<bool> finished(20, false);
    for (const Json& run : s["runs"]) {
        int level = run["level"].get<int>();
        // With few or no failures the runs go past the catalogue, up to level 23 with none; the
        // bound keeps those from indexing beyond the 20 entries.
        if (level < 20 && run["outcome"] == "finish") finished[static_cast<size_t>(level)] = true;
    }
    for (int level = 0; level < 20; ++level)
        EXPECT_TRUE(finished[static_cast<size_t>(level)]) << "stored level " << level;
}

}  // namespace

namespace {

// Writes one script line per tap, in the order given: {5, "BtnShop"} becomes {"frame": 5, "tap":
// "BtnShop"}. Names go in unescaped, so they must not contain quotes or backslashes.
std::string Taps(std::vector<std::pair<int, std::string>> taps) {
    std::string s;
    for (auto& [frame, name] : taps)
        s += R"({"frame": )" + std::to_string(frame) + R"(, "tap": ")" + name + "\"}\n";
    return s;
}

// A new player plays, banks gems, buys and equips a body and switches the sound off, each
// in a process of its own on one data dir; the next process finds it all as it was left.
TEST(CliTest, ANewPlayerBuysEquipsAndSilencesAcrossRestarts) {
    TempDir d;
    auto play = RunGame(
        With({"--headless", "--seed", "2", "--autoplay", "--runs", "8", "--summary"}, d), d);
    ASSERT_EQ(play.code, 0) << play.err;
    int wallet = Json::parse(play.out)["store"]["gem"].get<int>();
    // The purchase below costs 40 gems; with fewer, the later checks would fail for a reason that
    // has nothing to do with the shop.
    ASSERT_GT(wallet, 40) << "enough for the first page's price";

    // The buy tap comes 75 frames after the one that opens the shop, and the 560 frames of the run
    // leave another 480 after it.
    TestSupport::WriteFile(d / "buy.jsonl", Taps({{5, "BtnShop"}, {80, "BtnBuy"}}));
    auto buy = RunGame(
        With({"--headless", "--frames", "560", "--summary", "--input", d / "buy.jsonl"}, d), d);
    ASSERT_EQ(buy.code, 0) << buy.err;
    Json bought = Json::parse(buy.out);
    // The body a new player already owns and the one just bought; asserted because the next line
    // reads the second entry.
    ASSERT_EQ(bought["shop"]["owned"].size(), 2u) << buy.out;
    // The test does not assume which body the purchase yields, but takes its name from the summary
    // and uses it to find that body's equip button.
    std::string won = bought["shop"]["owned"][1];
    EXPECT_EQ(bought["store"]["gem"], wallet - 40);

    // The shop is closed before the settings are opened, with gaps between the taps; a tap on
    // something not yet active would only be reported and change nothing.
    TestSupport::WriteFile(d / "equip.jsonl", Taps({{5, "BtnShop"},
                                                    {80, won + "/BtnEquip"},
                                                    {90, "BtnShopClose"},
                                                    {160, "BtnSettings"},
                                                    {240, "ToggleSound"}}));
    auto equip = RunGame(
        With({"--headless", "--frames", "300", "--summary", "--input", d / "equip.jsonl"}, d), d);
    ASSERT_EQ(equip.code, 0) << equip.err;
    // Missed taps are reported on standard error, so empty output means that all five reached
    // their targets.
    EXPECT_TRUE(equip.err.empty()) << equip.err;

    // No script this time: whatever differs from a new player's state was read from the store.
    auto later = RunGame(With({"--headless", "--frames", "3", "--summary"}, d), d);
    ASSERT_EQ(later.code, 0) << later.err;
    Json s = Json::parse(later.out);
    EXPECT_EQ(s["sound"], false);
    // Only the sound was switched, so this shows that the two settings are stored independently.
    EXPECT_EQ(s["haptic"], true);
    EXPECT_EQ(s["shop"]["equipped"], won);
    EXPECT_EQ(s["store"]["gem"], wallet - 40);
    EXPECT_EQ(s["wallet"], wallet - 40);
}

}  // namespace

namespace {

// The back key (escape) closes the open settings panel, or the open shop, on android only.
TEST(CliTest, TheBackKeyClosesPanelsOnAndroidOnly) {
    TempDir d;
    for (auto [button, panel] :
         {std::pair{"BtnSettings", "PanelSettings"}, std::pair{"BtnShop", "Shop"}}) {
        // The key goes down 85 frames after the tap that opens the panel and comes up two frames
        // later.
        TestSupport::WriteFile(d / "back.jsonl",
                               R"({"frame": 5, "tap": ")" + std::string(button) +
                                   "\"}\n"
                                   R"({"frame": 90, "key": "back", "down": true})"
                                   "\n"
                                   R"({"frame": 92, "key": "back", "down": false})"
                                   "\n");
        // `open` is the state expected at the end: closed by the key on android, left as it was on
        // desktop.
        for (auto [platform, open] : {std::pair{"android", false}, std::pair{"desktop", true}}) {
            auto r = RunGame(With({"--headless", "--platform", platform, "--frames", "150",
                                   "--summary", "--input", d / "back.jsonl"},
                                  d),
                             d);
            ASSERT_EQ(r.code, 0) << r.err;
            // Also rules out a false pass on android, where a panel that never opened because the
            // tap missed would look the same as one closed by the key.
            EXPECT_TRUE(r.err.empty()) << r.err;
            EXPECT_EQ(Json::parse(r.out)["panels"][panel], open) << platform << " " << panel;
        }
    }
    // A platform name the game does not know is a bad argument, refused with code 2 and not
    // replaced by a default.
    auto bad = RunGame(With({"--headless", "--platform", "ios"}, d), d);
    EXPECT_EQ(bad.code, 2);
}

}  // namespace
