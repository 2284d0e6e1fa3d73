// Test support: a runtime with an in-memory store and a runner over the game's scenes, or
// over a scene that a test builds itself, stepped by hand with a chosen frame delta.
#pragma once

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/runner.h"
#include "game/base/keys.h"
#include "game/scene/body_model.h"
#include "game/scene/game_scene.h"

namespace TestSupport {

/// A catalogue of one level with the given length and speed (blocks and gems at defaults).
inline Project::Data::LevelAble OneLevel(int length = 5, float speed = 5) {
    Project::Data::Level level;
    level.levelIndex = 1;
    level.lengthGround = length;
    level.playerSpeed = speed;
    Project::Data::LevelAble levels;
    levels.Levels = {level};
    return levels;
}

/// The text of the shipped asset `name` (assets/NAME); throws when it cannot be read.
inline std::string ShippedAsset(const std::string& name) {
    const std::string path = std::string(SQUASH_ASSETS_DIR) + "/" + name;
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

/// The shipped body pages (assets/bodies.json); throws when the file cannot be read or is
/// refused, so the test that needs it fails with the loader's message.
inline Project::Data::BodyCatalogue ShippedBodies() {
    Project::Data::BodyLoadResult loaded =
        Project::SceneData::LoadBodies(ShippedAsset("bodies.json"), "bodies.json");
    if (!loaded.bodies) throw std::runtime_error(loaded.error);
    return std::move(*loaded.bodies);
}

/// The shipped level catalogue (assets/levels.json); throws as ShippedBodies does.
inline Project::Data::LevelAble ShippedLevels() {
    Project::Data::LevelLoadResult loaded =
        Project::Data::LoadLevelAble(ShippedAsset("levels.json"), "levels.json");
    if (!loaded.levels) throw std::runtime_error(loaded.error);
    return std::move(*loaded.levels);
}

/// Destroys `node` if it is a block, else every block below it (at the end of the frame).
inline void RemoveBlocks(Engine::Scene& scene, Engine::Node& node) {
    if (node.CompareTag(Project::Base::SceneTag::kBlock)) {
        scene.Destroy(node);
        return;
    }
    for (Engine::Node* child : node.children())
        RemoveBlocks(scene, *child);
}

/// Destroys every block of the scene (at the end of the frame): a clear run to the finish.
inline void RemoveBlocks(Engine::Scene& scene) {
    for (Engine::Node* root : scene.roots())
        RemoveBlocks(scene, *root);
}

class Fixture {
  public:
    /// Runs the game's own scenes with `levels` and the shipped body pages.
    explicit Fixture(Project::Data::LevelAble levels = OneLevel(), uint64_t seed = 1)
        : Fixture(std::move(levels), ShippedBodies(), seed) {}
    /// Runs the game's own scenes with `levels` and the body pages `bodies`.
    Fixture(Project::Data::LevelAble levels, Project::Data::BodyCatalogue bodies,
            uint64_t seed = 1) {
        data_.levels = std::move(levels);
        data_.bodies = std::move(bodies);
        runtime_.random.Seed(seed);
        runner_ = std::make_unique<Engine::Runner>(runtime_, Project::SceneData::Scenes(data_));
    }
    /// Runs one scene that `build` fills.
    explicit Fixture(std::function<void(Engine::Scene&)> build, uint64_t seed = 1) {
        runtime_.random.Seed(seed);
        runner_ = std::make_unique<Engine::Runner>(
            runtime_, std::vector<Engine::SceneDefinition>{{"test", std::move(build)}});
    }

    void Load(int index = 0) { runner_->Load(index); }
    void Frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i)
            runner_->Frame(dt);
    }
    /// Runs frames until `done` holds or `limit` frames have run; returns whether it held.
    bool FramesUntil(const std::function<bool()>& done, int limit, float dt = 1.0f / 60) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            runner_->Frame(dt);
        }
        return done();
    }

    Engine::Runtime& runtime() { return runtime_; }
    Engine::Runner& runner() { return *runner_; }
    Engine::Scene& scene() { return runner_->scene(); }
    Engine::MemorySettingsStore& store() { return store_; }
    Engine::Time& time() { return runtime_.time; }

  private:
    Engine::MemorySettingsStore store_;
    Engine::EmbeddedAssets assets_{nullptr};
    Project::SceneData::GameData data_;
    Engine::Runtime runtime_{store_, assets_};
    std::unique_ptr<Engine::Runner> runner_;
};

}  // namespace TestSupport
