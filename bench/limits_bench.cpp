// Benchmarks behind the limits that the loaders and the summary keep: the longest track a
// level may ask for (built in its first frame, then one frame of the run on it), and the
// summary of a store with many keys, and one write to a text settings file of many keys, which
// must both grow with the number of keys, not its square.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

#include "app/autopilot.h"
#include "app/session.h"
#include "app/summary.h"
#include "engine/runner.h"
#include "game/data/level.h"
#include "game/scene/game_scene.h"
#include "platform/file_store.h"
#include "platform/frame_driver.h"

namespace {

using namespace Engine;

constexpr float kDt = 1.0f / 60;

// A session over a memory store, on a level of `segments` segments.
std::unique_ptr<Project::App::Session> MakeSession(int segments) {
    auto s = std::make_unique<Project::App::Session>();
    s->store = std::make_unique<MemorySettingsStore>();
    s->assets = std::make_unique<EmbeddedAssets>(nullptr);
    Project::Data::Level level;
    level.levelIndex = 1;
    level.lengthGround = segments;
    level.playerSpeed = 12;
    level.minBlocks = 1;
    level.maxBlocks = 3;
    level.gemPercent = 60;
    s->data.levels.Levels = {level};
    s->runtime = std::make_unique<Runtime>(*s->store, *s->assets);
    s->runner = std::make_unique<Runner>(*s->runtime, Project::SceneData::Scenes(s->data));
    return s;
}

void BM_BuildTheLongestTrack(benchmark::State& state) {
    auto s = MakeSession(Project::Data::kMaxLengthGround);
    for (auto _ : state) {
        s->runner->Load(Project::SceneData::kGameScene);
        s->runner->Frame(kDt);
    }
}
BENCHMARK(BM_BuildTheLongestTrack)->Unit(benchmark::kMillisecond);

void BM_RunningFrameOnTheLongestTrack(benchmark::State& state) {
    auto s = MakeSession(Project::Data::kMaxLengthGround);
    std::ostringstream errors;
    Platform::FrameDriver headless(*s->runner, kDt, errors);
    Project::App::Autopilot pilot(*s->runner, kDt);
    headless.AddProducer([&](long frame, auto& out) { pilot.Produce(frame, out); });
    s->runner->Load(Project::SceneData::kGameScene);
    for (int i = 0; i < 120; ++i)
        headless.Step();  // past the menu and the settling, into the run
    for (auto _ : state)
        headless.Step();
}
BENCHMARK(BM_RunningFrameOnTheLongestTrack)->Unit(benchmark::kMicrosecond);

void BM_SummaryOfAStore(benchmark::State& state) {
    auto s = MakeSession(5);
    s->runner->Load(Project::SceneData::kGameScene);
    s->runner->Frame(kDt);
    char key[16];
    for (int i = 0; i < state.range(0); ++i) {
        std::snprintf(key, sizeof key, "k%07d", i);
        s->store->SetInt(key, i);
    }
    Project::App::RunLog runs;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            Project::App::DumpSummary(Project::App::Summarize(*s, 1, runs, false)));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SummaryOfAStore)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// One setting written to a settings file (the node build's store) that holds `range` keys:
// the whole file is written from memory, without reading any of it back. (50,000 such keys
// come near the most that a settings file may hold.)
void BM_WriteATextStoreOfManyKeys(benchmark::State& state) {
    char dir[] = "/tmp/squashdash-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string path = std::string(dir) + "/settings.json";
    {
        std::string text = "{";
        char entry[32];
        for (int i = 0; i < state.range(0); ++i) {
            std::snprintf(entry, sizeof entry, "\"k%07d\":%d,", i, i);
            text += entry;
        }
        text += "\"level\":0}";
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
    }
    {
        auto opened = Platform::FileSettingsStore::Open(path);
        if (!opened.store) {
            state.SkipWithError(opened.error.c_str());
            return;
        }
        int level = 0;
        for (auto _ : state)
            opened.store->SetInt("level", ++level);
    }
    std::filesystem::remove_all(dir);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WriteATextStoreOfManyKeys)
    ->RangeMultiplier(10)
    ->Range(1000, 50000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
