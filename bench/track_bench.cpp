// Benchmarks of a 30-segment level: building the whole track, and one frame of the run.
#include <benchmark/benchmark.h>

#include "engine/runner.h"
#include "game/flow/game_manager.h"
#include "game/scene/game_scene.h"

namespace {

using namespace Engine;

struct Fixture {
    MemorySettingsStore store;
    EmbeddedAssets assets{nullptr};
    Project::SceneData::GameData data;
    Runtime runtime{store, assets};
    std::unique_ptr<Runner> runner;

    Fixture() {
        Project::Scriptable::Level level;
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
        runner->Frame(1.0f / 60);
    }
};

void BM_LoadSceneAndBuildTrack(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) f.LoadAndBuild();
}
BENCHMARK(BM_LoadSceneAndBuildTrack)->Unit(benchmark::kMicrosecond);

void BM_RunningFrame(benchmark::State& state) {
    Fixture f;
    long frame = 0;
    for (auto _ : state) {
        if (frame % 2000 == 0) {
            // A fresh run every 2000 frames keeps the runner on the track.
            state.PauseTiming();
            f.LoadAndBuild();
            Project::GameManager::instance()->IsPlay();
            for (int i = 0; i < 60; ++i) f.runner->Frame(1.0f / 60);
            state.ResumeTiming();
        }
        f.runner->Frame(1.0f / 60);
        ++frame;
    }
}
BENCHMARK(BM_RunningFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
