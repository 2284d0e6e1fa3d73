// Benchmarks of a 30-segment level: loading the scene with the whole track, and one frame
// of a run that the autopilot plays (blocks, gems, ghost, physics and interface in place).
#include <benchmark/benchmark.h>

#include <sstream>

#include "app/autopilot.h"
#include "app/summary.h"
#include "engine/runner.h"
#include "game/flow/game_manager.h"
#include "game/scene/game_scene.h"
#include "platform/frame_driver.h"

namespace {

using namespace Engine;

constexpr float kDt = 1.0f / 60;

struct Fixture {
    MemorySettingsStore store;
    EmbeddedAssets assets{nullptr};
    Project::SceneData::GameData data;
    Runtime runtime{store, assets};
    std::unique_ptr<Runner> runner;
    std::ostringstream errors;

    Fixture() {
        Project::Data::Level level;
        level.levelIndex = 1;
        level.lengthGround = 30;
        level.playerSpeed = 12;
        level.minBlocks = 1;
        level.maxBlocks = 3;
        level.gemPercent = 60;
        data.levels.Levels = {level};
        runner = std::make_unique<Runner>(runtime, Project::SceneData::Scenes(data));
    }

    // Loads the scene and runs its first frame, in which the manager builds the track.
    void LoadAndBuild() {
        runner->Load(Project::SceneData::kGameScene);
        runner->Frame(kDt);
    }
};

void BM_LoadSceneAndBuildTrack(benchmark::State& state) {
    Fixture f;
    for (auto _ : state)
        f.LoadAndBuild();
}
BENCHMARK(BM_LoadSceneAndBuildTrack)->Unit(benchmark::kMicrosecond);

void BM_RunningFrame(benchmark::State& state) {
    Fixture f;
    Platform::FrameDriver headless(*f.runner, kDt, f.errors);
    Project::App::Autopilot pilot(*f.runner, kDt);
    headless.AddProducer([&](long frame, auto& out) { pilot.Produce(frame, out); });
    bool running = false;
    for (auto _ : state) {
        if (!running) {
            // A fresh run whenever the last one ended keeps every measured frame a running one.
            state.PauseTiming();
            f.LoadAndBuild();
            Project::Flow::GameManager::instance()->IsPlay();
            for (int i = 0; i < 60; ++i)
                headless.Step();
            state.ResumeTiming();
        }
        headless.Step();
        running = !Project::App::RunEnded();
    }
}
BENCHMARK(BM_RunningFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
