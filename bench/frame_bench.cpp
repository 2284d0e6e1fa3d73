// What one running frame costs, level by level: the first level of the catalogue, its last,
// every level in between, and a synthetic 200-segment level (4 times the blocks of the
// catalogue's longest). The autopilot plays each run through the input layer, as in
// `squashdash --autoplay`; only the frames in which the runner runs are timed, from the
// first running frame to the one in which the run ends, so every part of a run counts
// (the long track ahead at the start, the pruned track near the finish). A fresh run, with
// a seed of its own, starts whenever the last one ended.
//
// The time per iteration is that of one whole run; the "frame" counter is the time per
// running frame (seconds, so "12u" reads 12 microseconds). A frame's cost should depend on what is
// near the runner, not on how long the track is: the goals are the last level within 1.2
// times the first and the 200-segment level within 1.5 times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "app/autopilot.h"
#include "app/summary.h"
#include "engine/runner.h"
#include "game/base/keys.h"
#include "game/player/player_behavior.h"
#include "game/scene/body_model.h"
#include "game/scene/game_scene.h"
#include "platform/frame_driver.h"

namespace {

using namespace Engine;
using Project::Player::PlayerBehavior;

constexpr float kDt = 1.0f / 60;
// A run that has not started after this many frames is a broken fixture, not a slow one.
constexpr int kMaxMenuFrames = 600;

// The catalogue and the body pages built into the binary, as the game reads them.
Project::SceneData::GameData LoadGameData() {
    EmbeddedAssets assets(EmbeddedAssetTable());
    Project::SceneData::GameData data;
    auto levels = Project::Data::LoadLevelAble(*assets.Read("levels.json").text, "levels.json");
    auto bodies = Project::SceneData::LoadBodies(*assets.Read("bodies.json").text, "bodies.json");
    if (!levels.levels || !bodies.bodies) std::abort();
    data.levels = std::move(*levels.levels);
    data.bodies = std::move(*bodies.bodies);
    return data;
}

const Project::SceneData::GameData& Catalogue() {
    static const Project::SceneData::GameData data = LoadGameData();
    return data;
}

// Plays level `storedLevel` of `data` again and again.
class Session {
  public:
    Session(const Project::SceneData::GameData& data, int storedLevel)
        : storedLevel_(storedLevel),
          runner_(runtime_, Project::SceneData::Scenes(data)),
          headless_(runner_, kDt, errors_),
          pilot_(runner_, kDt) {
        headless_.AddProducer([this](long frame, auto& out) { pilot_.Produce(frame, out); });
    }

    /// Loads the level with a fresh seed and steps, untimed, until the runner runs.
    bool StartRun() {
        runtime_.random.Seed(++runs_);
        store_.SetInt(Project::Base::StoreKey::kLevel, storedLevel_);  // a finish has moved it on
        runner_.Load(Project::SceneData::kGameScene);
        for (int i = 0; i < kMaxMenuFrames; ++i) {
            headless_.Step();
            if (PlayerBehavior::instance()->isRun()) return true;
        }
        return false;
    }

    /// One frame; false once the run has ended. Kept out of line so that a profiler can
    /// count the timed frames alone (valgrind --toggle-collect='*Session::Step*').
    [[gnu::noinline]] bool Step() {
        headless_.Step();
        return !Project::App::RunEnded();
    }

  private:
    int storedLevel_;
    int runs_ = 0;
    MemorySettingsStore store_;
    EmbeddedAssets assets_{EmbeddedAssetTable()};
    Runtime runtime_{store_, assets_};
    Runner runner_;
    std::ostringstream errors_;
    Platform::FrameDriver headless_;
    Project::App::Autopilot pilot_;
};

// On a shared machine the fastest of several repetitions is the steadiest figure: other
// work only ever adds time.
double Fastest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

// The settings of every frame case. SQUASH_BENCH_RUNS=N plays exactly N runs per case
// (seeds 1 to N), so that a profiler compares two builds over the same runs.
void FrameCase(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
    if (const char* runs = std::getenv("SQUASH_BENCH_RUNS"); runs && std::atoi(runs) > 0)
        b->Iterations(std::atoi(runs));
}

// One iteration is one whole run; "frame" is the time per running frame over all runs.
void RunFrames(benchmark::State& state, const Project::SceneData::GameData& data, int storedLevel) {
    Session session(data, storedLevel);
    double frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!session.StartRun()) {
            state.SkipWithError("the autopilot did not start the run");
            break;
        }
        state.ResumeTiming();
        for (bool running = true; running; ++frames)
            running = session.Step();
    }
    state.counters["frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["frames/run"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    state.counters["segments"] =
        static_cast<double>(data.levels.GetLevel(storedLevel).lengthGround);
}

// Stored level 0 plays the catalogue's first entry.
void BM_Frame_FirstLevel(benchmark::State& state) {
    RunFrames(state, Catalogue(), 0);
}
BENCHMARK(BM_Frame_FirstLevel)->Apply(FrameCase);

// A stored level past the catalogue's keys replays its last entry.
void BM_Frame_LastLevel(benchmark::State& state) {
    const auto& levels = Catalogue().levels.Levels;
    RunFrames(state, Catalogue(), levels.back().levelIndex);
}
BENCHMARK(BM_Frame_LastLevel)->Apply(FrameCase);

// The catalogue's last level with its track stretched (or cut) to `segments` segments.
const Project::SceneData::GameData& LastLevelWith(int segments) {
    static std::map<int, Project::SceneData::GameData> made;
    auto [it, fresh] = made.try_emplace(segments);
    if (fresh) {
        it->second = LoadGameData();
        Project::Data::Level level = it->second.levels.Levels.back();
        level.lengthGround = segments;
        it->second.levels.Levels = {level};
    }
    return it->second;
}

void BM_Frame_200Segments(benchmark::State& state) {
    RunFrames(state, LastLevelWith(200), 0);
}
BENCHMARK(BM_Frame_200Segments)->Apply(FrameCase);

// The last level's blocks, gems and speed on the first level's 5 segments: against the last
// level it shows what the length of the track costs, against the first what its busier
// frames cost.
void BM_Frame_LastLevelOn5Segments(benchmark::State& state) {
    RunFrames(state, LastLevelWith(Catalogue().levels.Levels.front().lengthGround), 0);
}
BENCHMARK(BM_Frame_LastLevelOn5Segments)->Apply(FrameCase);

// Every stored level from 0 to the catalogue's last key, by argument.
void BM_Frame_CatalogueLevel(benchmark::State& state) {
    RunFrames(state, Catalogue(), static_cast<int>(state.range(0)));
}
BENCHMARK(BM_Frame_CatalogueLevel)
    ->Apply([](benchmark::internal::Benchmark* b) {
        const auto& levels = Catalogue().levels.Levels;
        for (int stored = 0; stored < levels.back().levelIndex; ++stored)
            b->Arg(stored);
    })
    ->ArgName("stored")
    ->Apply(FrameCase);

}  // namespace
