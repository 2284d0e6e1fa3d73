// Test fixture of the engine tests: a runtime with an in-memory store and no assets, a
// runner with the scenes a test builds, and a component that writes its hooks to a log.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets.h"
#include "engine/runner.h"
#include "engine/runtime.h"
#include "engine/store.h"

namespace Engine::Testing {

/// A runtime and a runner over `scenes`; scene 0 is loaded at once.
struct World {
    explicit World(std::vector<SceneDefinition> scenes, uint64_t seed = 1)
        : runner(runtime, std::move(scenes)) {
        runtime.random.Seed(seed);
        runner.Load(0);
    }
    explicit World(std::function<void(Scene&)> build, uint64_t seed = 1)
        : World(std::vector<SceneDefinition>{{"main", std::move(build)}}, seed) {}

    Scene& scene() { return runner.scene(); }
    /// Runs `n` frames of `dt` seconds of real time.
    void Frames(int n, float dt = 0.02f) {
        for (int i = 0; i < n; ++i)
            runner.Frame(dt);
    }

    MemorySettingsStore store;
    EmbeddedAssets assets{nullptr};
    Runtime runtime{store, assets};
    Runner runner;
};

/// Writes "<name>.<Hook>" to `log` for each hook it receives; the `on...` callbacks let a
/// test act from inside a hook.
class Recorder : public Component {
  public:
    Recorder() = default;
    Recorder(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}

    std::vector<std::string>* log = nullptr;
    std::string name;
    std::function<void(Recorder&)> onStart, onUpdate, onFixedUpdate, onDestroy;

    void Awake() override { Write("Awake"); }
    void Start() override {
        Write("Start");
        if (onStart) onStart(*this);
    }
    void FixedUpdate() override {
        Write("FixedUpdate");
        if (onFixedUpdate) onFixedUpdate(*this);
    }
    void Update() override {
        Write("Update");
        if (onUpdate) onUpdate(*this);
    }
    void OnDestroy() override {
        Write("OnDestroy");
        if (onDestroy) onDestroy(*this);
    }

  private:
    void Write(const char* hook) {
        if (log) log->push_back(name + "." + hook);
    }
};

/// Adds a Recorder named `name` that writes to `log` (also its Awake, inside a build or not).
inline Recorder& AddRecorder(Node& node, std::vector<std::string>& log, std::string name) {
    return node.Add<Recorder>(&log, std::move(name));
}

}  // namespace Engine::Testing
