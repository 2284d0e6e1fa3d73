// Autopilot: plays the game through the input layer alone, as a finger would. It looks at
// what a player sees (the block the ghost stands at, and the character's shape), drags the
// pointer up or down until the shape fits that block's opening, and lets go between
// blocks. It starts each run by tapping the play button, and at the end of a run it taps
// the end panel's button to go on.
#pragma once

#include <string>
#include <vector>

#include "engine/runner.h"
#include "platform/headless/input_script.h"

namespace Project::App {

class Autopilot {
public:
    Autopilot(Engine::Runner& runner, float dt) : runner_(runner), dt_(dt) {}

    /// Adds this frame's pointer events (and taps) to `out`.
    void Produce(long frame, std::vector<Platform::InputEvent>& out);

    /// After a run has ended, tap the end panel's button to start the next run.
    bool continueAfterRun = false;

private:
    void PressPlay(long frame, std::vector<Platform::InputEvent>& out);
    void Steer(long frame, std::vector<Platform::InputEvent>& out);
    void Release(long frame, std::vector<Platform::InputEvent>& out);
    void ContinueAfterRun(long frame, std::vector<Platform::InputEvent>& out);

    Engine::Runner& runner_;
    float dt_;
    int seenLoads_ = 0;
    int framesInScene_ = 0;
    bool held_ = false;
    Engine::Vec2 pointer_{0, 0};
    double endedAt_ = -1;  // real time at which the run's end was first seen
    double lastTapAt_ = -1;
};

}  // namespace Project::App
