// Whole headless runs compared byte for byte with recorded summaries: the same seed, level,
// mode and input must give the same summary (and the same lines on stderr) from one build
// of the game to the next. The recordings are the files tests/app/golden/<case>.json (and
// <case>.err where the run writes to stderr).
//
// A change that alters a run on purpose (new segment templates, a new level, a rule of the
// game) changes these summaries too. Record them again deliberately, and read the diff:
//
//     make golden
//
// which runs this suite with SQUASH_UPDATE_GOLDEN=1: every case then writes its files
// instead of comparing them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "engine/store_sqlite.h"
#include "game/base/keys.h"
#include "support/process.h"

namespace {

using TestSupport::RunGame;
using TestSupport::TempDir;

struct GoldenCase {
    const char* name;
    std::vector<std::string> args;  // besides --headless, --summary and --data-dir
    int storedLevel = -1;           // written to the store before the run; -1: a fresh store
};

// Input scripts named in the args as "@file" are read from the golden directory.
const GoldenCase kCases[] = {
    {"level1_autoplay_seed1", {"--seed", "1", "--autoplay"}},
    {"level1_autoplay_seed3", {"--seed", "3", "--autoplay"}},
    {"level1_autoplay_seed8", {"--seed", "8", "--autoplay"}},
    {"level10_autoplay_seed5", {"--seed", "5", "--autoplay"}, 9},
    {"level15_autoplay_seed12", {"--seed", "12", "--autoplay"}, 14},
    {"last_autoplay_seed2", {"--seed", "2", "--autoplay"}, 19},
    {"last_autoplay_seed9", {"--seed", "9", "--autoplay"}, 19},
    {"beyond_last_autoplay_seed4", {"--seed", "4", "--autoplay"}, 31},
    {"three_runs_seed6", {"--seed", "6", "--autoplay", "--runs", "3"}},
    {"soak_ten_runs_seed11", {"--seed", "11", "--soak", "--runs", "10"}},
    {"endless_autoplay_seed1",
     {"--seed", "1", "--mode", "endless", "--autoplay", "--frames", "3000"}},
    {"endless_autoplay_seed7",
     {"--seed", "7", "--mode", "endless", "--autoplay", "--frames", "2400"}},
    {"drag_seed3", {"--seed", "3", "--input", "@drag.jsonl"}},
    {"drag_last_seed5", {"--seed", "5", "--input", "@drag.jsonl"}, 19},
    {"interface_android_seed4",
     {"--seed", "4", "--platform", "android", "--input", "@ui.jsonl", "--frames", "1500"}},
    {"no_input_seed3", {"--seed", "3", "--play"}},
    {"small_screen_coarse_steps_seed2",
     {"--seed", "2", "--autoplay", "--screen", "720x1280", "--dt", "0.03"},
     4},
};

void PrintTo(const GoldenCase& c, std::ostream* os) {
    *os << c.name;
}

std::string GoldenPath(const std::string& file) {
    return std::string(SQUASH_GOLDEN_DIR) + "/" + file;
}

bool Updating() {
    const char* v = std::getenv("SQUASH_UPDATE_GOLDEN");
    return v && std::string(v) == "1";
}

class GoldenSummary : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenSummary, MatchesTheRecording) {
    const GoldenCase& c = GetParam();
    TempDir dir;
    if (c.storedLevel >= 0) {
        std::filesystem::create_directories(dir / "data");
        auto opened = Engine::SqliteSettingsStore::Open(dir / "data/settings.db");
        ASSERT_TRUE(opened.store) << opened.error;
        opened.store->SetInt(Project::Base::StoreKey::kLevel, c.storedLevel);
    }
    std::vector<std::string> args{"--headless", "--summary", "--data-dir", dir / "data"};
    for (const std::string& a : c.args)
        args.push_back(a[0] == '@' ? GoldenPath(a.substr(1)) : a);
    auto r = RunGame(args, dir);
    ASSERT_EQ(r.code, 0) << r.err;

    const std::string json = GoldenPath(std::string(c.name) + ".json");
    const std::string err = GoldenPath(std::string(c.name) + ".err");
    if (Updating()) {
        TestSupport::WriteFile(json, r.out);
        if (!r.err.empty())
            TestSupport::WriteFile(err, r.err);
        else
            std::filesystem::remove(err);
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(json)) << json << " is missing: run `make golden`";
    EXPECT_EQ(r.out, TestSupport::ReadFile(json)) << "the summary differs from " << json;
    EXPECT_EQ(r.err, std::filesystem::exists(err) ? TestSupport::ReadFile(err) : "")
        << "stderr differs from " << err;
}

INSTANTIATE_TEST_SUITE_P(Runs, GoldenSummary, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
