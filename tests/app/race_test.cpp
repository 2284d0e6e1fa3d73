// Races and the track of the day, headless: a run raced against itself ties; the ghost beside
// the player changes nothing in the player's run; a race plays the sender's track on a copy
// of the store, whatever the player's stored level, and stores nothing; the day's track is the
// same for everyone, and its best score and streak are kept.
#include "app/race.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/race_options.h"
#include "support/process.h"

namespace {

using Json = nlohmann::json;
using Project::App::RunFigures;
using Project::App::Winner;
using TestSupport::ReadFile;
using TestSupport::RunGame;
using TestSupport::TempDir;

// An empty link means the run printed no complete line, in which case the summary is null as well.
struct Played {
    std::string link;
    Json summary;
};

// Plays headless with `args` and --share --summary; the link and the summary it printed.
Played Play(std::vector<std::string> args, const TempDir& d, const std::string& data) {
    // The link is the first line of the output and the summary is everything after it, so newlines
    // inside the JSON do no harm.
    args.insert(args.end(), {"--headless", "--share", "--summary", "--data-dir", d / data});
    const auto r = RunGame(args, d);
    // A non-fatal check, because the fatal ASSERT macros return without a value and cannot be used
    // in a function that returns one.
    EXPECT_EQ(r.code, 0) << r.err;
    const size_t cut = r.out.find('\n');
    // Without this return, npos + 1 would wrap to 0 and the whole output would be parsed as JSON.
    if (cut == std::string::npos) return {};
    return {r.out.substr(0, cut), Json::parse(r.out.substr(cut + 1))};
}

// Without --share the whole output is the summary, and stderr must stay empty too. `data` names
// the store's directory under `d`: repeating a name in a test carries on with what earlier runs
// stored, a new name starts afresh. Empty output gives a null value rather than a parse exception,
// so the caller's own checks report the failure.
Json Summary(std::vector<std::string> args, const TempDir& d, const std::string& data) {
    args.insert(args.end(), {"--headless", "--summary", "--data-dir", d / data});
    const auto r = RunGame(args, d);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return r.out.empty() ? Json() : Json::parse(r.out);
}

TEST(Race, ARunRacedAgainstItselfEndsInATie) {
    TempDir d;
    const Played sent = Play({"--seed", "3", "--autoplay", "--record", d / "rec.jsonl"}, d, "a");
    ASSERT_FALSE(sent.link.empty());
    // The same input again, and the autopilot again on the same track.
    for (const std::vector<std::string>& player :
         {std::vector<std::string>{"--input", d / "rec.jsonl"},
          std::vector<std::string>{"--autoplay"}}) {
        SCOPED_TRACE(player[0]);
        std::vector<std::string> args = player;
        args.insert(args.end(), {"--race", sent.link, "--hash"});
        // The option is part of the directory name, as in "b--input", so the second pass does not
        // start from what the first one left.
        const Json s = Summary(args, d, "b" + player[0]);
        ASSERT_TRUE(s.contains("race")) << s.dump();
        const Json& race = s["race"];
        EXPECT_EQ(race["winner"], "tie") << race.dump();
        // The ghost's figures carry a "body" entry that the player's lack. The patch removes it
        // from a copy, and would throw if it were absent; all that remains must match exactly.
        EXPECT_EQ(race["player"], race["ghost"].patch(Json::parse(R"([{"op": "remove",
                                                                     "path": "/body"}])")))
            << race.dump();
        EXPECT_EQ(race["by"], Json::parse(R"({"score": 0, "distance": 0, "time": 0})"));
        EXPECT_EQ(race["ghost"]["outcome"], sent.summary["outcome"]);
        EXPECT_EQ(race["ghost"]["score"], sent.summary["score"]);
        // Lower bounds, so that two runs that never got going cannot pass as a tie.
        EXPECT_GT(race["ghost"]["distance"].get<double>(), 10);
        EXPECT_GT(race["ghost"]["time"].get<double>(), 1);
    }
}

TEST(Race, TheGhostChangesNothingInThePlayersRunAndNothingIsStored) {
    TempDir d;
    // The sender's run differs from the player's: another screen, so other drags.
    const Played sent =
        Play({"--seed", "3", "--autoplay", "--screen", "720x1280", "--dt", "0.02"}, d, "sender");
    ASSERT_FALSE(sent.link.empty());
    // The recording is made in a store of its own, so both replays below start from fresh ones.
    const auto recorded = RunGame({"--headless", "--seed", "3", "--autoplay", "--record",
                                   d / "mine.jsonl", "--data-dir", d / "rec"},
                                  d);
    ASSERT_EQ(recorded.code, 0) << recorded.err;
    Json alone = Summary({"--input", d / "mine.jsonl", "--hash"}, d, "alone");
    // The same input and options as the run before, plus the race: any other difference between
    // the two summaries comes from the ghost.
    Json raced = Summary({"--input", d / "mine.jsonl", "--hash", "--race", sent.link}, d, "raced");
    ASSERT_TRUE(raced.contains("race"));
    // The ghost has to play differently here, or an influence on the player's run could go
    // unnoticed.
    EXPECT_NE(raced["race"]["winner"], "tie") << raced["race"].dump();
    EXPECT_NE(raced["race"]["player"], raced["race"]["ghost"]);
    // The race entry is the one difference allowed, so it is dropped before the summaries are
    // compared whole.
    raced.erase("race");
    EXPECT_EQ(raced, alone);

    // The race's finish advanced the level and banked gems on a copy of the store only.
    ASSERT_EQ(alone["outcome"], "finish");
    // A run of a single frame on the same directory serves to read the store back through its
    // summary.
    const Json after = Summary({"--frames", "1"}, d, "raced");
    EXPECT_EQ(after["store"]["level"], 0) << after["store"].dump();
    EXPECT_FALSE(after["store"].contains("gem")) << after["store"].dump();
}

// With the game's cards, a race that nothing else starts waits on its challenge card, and a
// scripted tap on the card's Race button starts the run with the ghost beside it.
TEST(Race, TheChallengeCardsRaceButtonStartsTheRace) {
    TempDir d;
    const Played sent = Play({"--seed", "3", "--autoplay"}, d, "sender");
    ASSERT_FALSE(sent.link.empty());
    TestSupport::WriteFile(d / "race.jsonl", R"({"frame": 30, "tap": "BtnRace"})"
                                             "\n");
    // The counter-case: a press in the same frame that is not on the button must leave the race
    // waiting.
    TestSupport::WriteFile(d / "wait.jsonl", R"({"frame": 30, "pointer": "down", "x": 5, "y": 5})"
                                             "\n");
    for (const char* script : {"race.jsonl", "wait.jsonl"}) {
        SCOPED_TRACE(script);
        // At the default step of 1/60 s, 600 frames are 10 s. A tap at frame 30 comes after 0.5 s
        // and leaves about 9.5 s of running, well over the 5 s tested below.
        const auto r =
            RunGame({"--headless", "--share", "--race", sent.link, "--input", d / script,
                     "--frames", "600", "--summary", "--data-dir", d / (std::string("p") + script)},
                    d);
        ASSERT_EQ(r.code, 0) << r.err;
        const Json race = Json::parse(r.out.substr(r.out.find('\n') + 1))["race"];
        const bool raced = std::string(script) == "race.jsonl";
        // Comparing with `raced` checks both directions: over 5 s after the tap, and no more than
        // that after the other press. Player and ghost must agree, as they start together.
        EXPECT_EQ(race["player"]["time"].get<double>() > 5, raced) << race.dump();
        EXPECT_EQ(race["ghost"]["time"].get<double>() > 5, raced) << race.dump();
    }
}

TEST(Race, PlaysTheSendersLevelWhateverThePlayersOwn) {
    TempDir d;
    const Played sent = Play({"--seed", "5", "--autoplay"}, d, "sender");
    ASSERT_EQ(sent.summary["level"], 0);
    // The player is further on: a finished level stored.
    const Json ahead = Summary({"--seed", "3", "--autoplay"}, d, "player");
    // The finish is what moves this player's stored level from 0 to 1; the race below then uses
    // the same directory.
    ASSERT_EQ(ahead["outcome"], "finish");
    const Json raced = Summary({"--autoplay", "--race", sent.link}, d, "player");
    EXPECT_EQ(raced["level"], 0);
    // No seed is given for the race, so the autopilot can tie only if the link supplies the
    // sender's track as well as the level.
    EXPECT_EQ(raced["race"]["winner"], "tie") << raced["race"].dump();
    EXPECT_EQ(Summary({"--frames", "1"}, d, "player")["store"]["level"], 1);
}

TEST(Race, TheResultCardCarriesBothRunsFiguresAndTheMargin) {
    RunFigures player, ghost;
    player.outcome = "gameover";
    player.score = 7;
    player.distance = 120.44;
    player.time = 31.06;
    ghost.outcome = "finish";
    ghost.score = 12;
    ghost.distance = 250;
    ghost.time = 40.5;
    const Project::App::ResultCard card = Project::App::ResultOf(player, ghost);
    EXPECT_EQ(card.title, "Your friend won");
    using Row = std::array<std::string, 3>;
    // Distances and times are shown to one decimal place: 120.44 becomes 120.4 and 31.06 becomes
    // 31.1.
    const std::vector<Row> rows = {{"", "You", "Friend"},
                                   {"Score", "7", "12"},
                                   {"Distance", "120.4 m", "250.0 m"},
                                   {"Time", "31.1 s", "40.5 s"},
                                   {"Outcome", "gameover", "finish"}};
    EXPECT_EQ(card.rows, rows);
    // The margin is the player's figure minus the ghost's, so it is negative when the player is
    // behind: 7 - 12 = -5 points and 120.44 - 250 = -129.56, shown as -129.6 m.
    EXPECT_EQ(card.margin, "By -5 points, -129.6 m, -9.4 s");
    EXPECT_EQ(Project::App::ResultOf(ghost, ghost).title, "A tie!");
    // A zero margin still carries a plus sign.
    EXPECT_EQ(Project::App::ResultOf(ghost, ghost).margin, "By +0 points, +0.0 m, +0.0 s");
}

TEST(Race, TheWinnerGoesByFinishThenScoreThenTime) {
    auto Run = [](const char* outcome, int score, double distance, double time) {
        RunFigures f;
        f.outcome = outcome;
        f.score = score;
        f.distance = distance;
        f.time = time;
        return f;
    };
    struct Case {
        RunFigures player, ghost;
        const char* winner;
    };
    // A finish beats any other outcome, even 3 points against 9. Between two finishes the higher
    // score wins though slower, and equal scores go to the shorter time, 18 against 20. When
    // neither finishes, distance counts before score: 80 with no points beats 60 with 7.
    // "gameover" and "fall" rank alike.
    const std::vector<Case> cases = {
        {Run("finish", 3, 100, 20), Run("gameover", 9, 150, 30), "player"},
        {Run("fall", 9, 150, 30), Run("finish", 0, 100, 20), "ghost"},
        {Run("finish", 5, 100, 20), Run("finish", 4, 100, 18), "player"},
        {Run("finish", 5, 100, 20), Run("finish", 5, 100, 18), "ghost"},
        {Run("finish", 5, 100, 20), Run("finish", 5, 100, 20), "tie"},
        {Run("gameover", 0, 80, 20), Run("fall", 7, 60, 20), "player"},
        {Run("gameover", 2, 80, 20), Run("fall", 7, 80.001, 9), "ghost"},
        {Run("running", 1, 0, 0), Run("running", 1, 0, 0), "tie"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Winner(c.player, c.ghost), c.winner)
            << c.player.outcome << " " << c.player.score << " / " << c.ghost.outcome;
}

TEST(Daily, TheDateAloneChoosesTheTrack) {
    TempDir d;
    const std::vector<std::string> args = {"--daily", "2027-01-02", "--autoplay", "--hash"};
    // Each run gets a fresh store, so equal summaries owe nothing to saved results.
    const Json first = Summary(args, d, "one");
    const Json second = Summary(args, d, "two");
    EXPECT_EQ(first, second);
    ASSERT_TRUE(first.contains("daily"));
    EXPECT_EQ(first["daily"]["date"], "2027-01-02");
    EXPECT_EQ(first["level"], first["daily"]["level"]);
    // Another day, another track.
    const Json other = Summary({"--daily", "2027-01-03", "--autoplay"}, d, "three");
    EXPECT_NE(other["daily"]["seed"], first["daily"]["seed"]);
    // Days spread over the catalogue.
    std::set<int> levels;
    // February 2027 has exactly 28 days, so every date built here is a real one.
    for (int day = 1; day <= 28; ++day) {
        char date[16];
        // The zero padding matters, since a date such as 2027-1-02 is not accepted.
        std::snprintf(date, sizeof date, "2027-02-%02d", day);
        Project::Data::LevelAble catalogue;
        catalogue.Levels.resize(20);
        for (int i = 0; i < 20; ++i)
            catalogue.Levels[static_cast<size_t>(i)].levelIndex = i + 1;
        // The set keeps distinct levels only, so the check after the loop asks for at least 9
        // different levels out of 20 over the 28 days.
        levels.insert(Project::App::DailyTrack(date, catalogue).level);
    }
    EXPECT_GT(levels.size(), 8u);
}

TEST(Daily, KeepsTheBestScoreOfEachDayAndTheStreakOfDaysPlayed) {
    TempDir d;
    struct Step {
        const char* date;
        int streak;
    };
    // Day after day, the same day again, a day missed, then an earlier day played late.
    const std::vector<Step> steps = {{"2027-01-30", 1}, {"2027-01-31", 2}, {"2027-02-01", 3},
                                     {"2027-02-01", 3}, {"2027-02-03", 1}, {"2027-01-15", 1},
                                     {"2027-02-04", 2}};
    std::map<std::string, int> best;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.date);
        // All steps share one store, which is what lets the streak and the best scores build up
        // from run to run.
        const Json j = Summary({"--daily", s.date, "--autoplay"}, d, "data");
        const int score = j["daily"]["score"];
        // A day not seen before starts from its own score; a repeated day keeps the higher of the
        // two.
        best[s.date] = std::max(best.count(s.date) ? best[s.date] : score, score);
        // The streak crosses the end of January to reach 3, holds when the day is repeated, and
        // falls to 1 once 2027-02-02 is skipped. The late 2027-01-15 reports 1 but does not
        // replace 2027-02-03 as the last day, so 2027-02-04 still counts 2.
        EXPECT_EQ(j["daily"]["streak"], s.streak);
        EXPECT_EQ(j["daily"]["best"], best[s.date]);
    }
    const Json store = Summary({"--frames", "1"}, d, "data")["store"];
    for (const auto& [date, score] : best)
        EXPECT_EQ(store["daily.best." + date], score) << date;
    // The latest day played, which the earlier day played late must not have moved back.
    EXPECT_EQ(store["daily.last"], "2027-02-04");
    EXPECT_EQ(store["daily.streak"], 2);
    EXPECT_EQ(store["level"], 0) << "a daily run never stores a level";
    EXPECT_FALSE(store.contains("gem"));
}

TEST(Daily, TheDateMustBeADayOfTheCalendar) {
    // 2028 is a leap year and 2027 is not, hence the two answers for February 29. The day
    // 1999-12-31 is real but refused: years before 2000 fall outside the accepted range.
    for (const char* good : {"2027-01-02", "2028-02-29", "2000-12-31", "9999-01-01"})
        EXPECT_TRUE(Project::App::IsDate(good)) << good;
    for (const char* bad : {"2027-02-29", "2027-1-02", "2027-13-01", "2027-00-10", "1999-12-31",
                            "2027-01-32", "20270102", "2027/01/02", "", "2027-01-02x"})
        EXPECT_FALSE(Project::App::IsDate(bad)) << bad;
    EXPECT_EQ(Project::App::DayNumber("1970-01-01"), 0);
    // Two days apart because February 29 lies between them; in a common year the difference would
    // be 1.
    EXPECT_EQ(Project::App::DayNumber("2028-03-01") - Project::App::DayNumber("2028-02-28"), 2);
    TempDir d;
    // The date has the right shape but names no real day, so the run must stop with code 2 and say
    // why on stderr.
    const auto r = RunGame({"--headless", "--daily", "2027-02-30"}, d);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("--daily needs a day as YYYY-MM-DD"), std::string::npos) << r.err;
}

}  // namespace
