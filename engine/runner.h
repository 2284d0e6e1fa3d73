// Runner: loads scenes by build index and runs frames in the engine's frame order.
//
// A platform backend owns a Runner and calls Frame once per displayed frame (there is no
// loop inside the engine), so a browser's animation frame can drive it as well as a test.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "engine/scene.h"

namespace Engine {

/// One loadable scene: its name and the builder that fills a new Scene with it.
struct SceneDefinition {
    std::string name;
    std::function<void(Scene&)> build;
};

class Runner {
  public:
    Runner(Runtime& runtime, std::vector<SceneDefinition> scenes);
    ~Runner();

    Runtime& runtime() const { return runtime_; }
    /// The scene that runs now; valid after the first Load.
    Scene& scene() const { return *scene_; }
    int sceneCount() const { return static_cast<int>(scenes_.size()); }
    /// Scene loads so far (the first load counts).
    int loads() const { return loads_; }

    /// Replaces the current scene at once with scene `index`, at time scale 1 (game time
    /// and real time run on). Between frames only.
    void Load(int index);

    /// Runs one frame of `deltaSeconds` real time:
    ///   1. input for this frame (`feedInput` is handed the input state after the one-frame
    ///      states were cleared)
    ///   2. the clock advances: scaled and unscaled delta, and the physics steps due
    ///   3. Start of components that have not started
    ///   4. each physics step: FixedUpdate hooks, then the physics step with its contact and
    ///      trigger reports
    ///   5. interface layout: every interface's layout brought up to date for this frame
    ///   6. taps: this frame's pointer press and release reach the controls under them, and
    ///      a tap that ends on the control it began on clicks it
    ///   7. Update hooks
    ///   8. sequences resume
    ///   9. end of frame: destruction, delayed destruction, then a requested scene load
    void Frame(float deltaSeconds, const std::function<void(Input&)>& feedInput = {});

  private:
    Runtime& runtime_;
    std::vector<SceneDefinition> scenes_;
    std::unique_ptr<Scene> scene_;
    int loads_ = 0;
};

}  // namespace Engine
