#include "engine/runner.h"

#include <cassert>

#include "engine/physics.h"
#include "engine/ui.h"

namespace Engine {

Runner::Runner(Runtime& runtime, std::vector<SceneDefinition> scenes)
    : runtime_(runtime), scenes_(std::move(scenes)) {}

Runner::~Runner() = default;

void Runner::Load(int index) {
    assert(index >= 0 && index < sceneCount() && "Runner::Load: no scene with that build index");
    scene_.reset();  // the old scene goes first: its single instances clear themselves
    // A pause or a slow motion belongs to the scene that set it: the new scene's clock
    // runs at full speed from its first frame, whatever the old one's hooks left behind.
    runtime_.time.SetTimeScale(1);
    runtime_.activeScene_ = index;
    runtime_.pendingLoad_.reset();
    scene_ = std::make_unique<Scene>(runtime_, index, scenes_[static_cast<size_t>(index)].name);
    scene_->BeginBuild();
    scenes_[static_cast<size_t>(index)].build(*scene_);
    scene_->EndBuild();
    ++loads_;
}

void Runner::Frame(float deltaSeconds, const std::function<void(Input&)>& feedInput) {
    Scene& s = *scene_;
    Time& time = runtime_.time;

    runtime_.input.BeginFrame();
    if (feedInput) feedInput(runtime_.input);

    int steps = time.BeginFrame(deltaSeconds);
    s.RunStarts();
    for (int i = 0; i < steps; ++i) {
        s.RunFixedUpdates();
        s.physics().Step(time.fixedDeltaTime());
    }
    s.ui().LayOut();
    s.ui().DispatchTaps();
    s.RunUpdates();
    s.ResumeSequences();
    s.EndOfFrame();

    // Last, because Load frees the scene `s` refers to.
    if (auto next = runtime_.pendingLoad()) Load(*next);
}

}  // namespace Engine
