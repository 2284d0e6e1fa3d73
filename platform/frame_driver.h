// The headless backend: drives the engine one frame at a time with a fixed frame delta and
// no window. Input comes from producers (a replayed script, an autopilot) as input events;
// taps on named buttons and toggles go through the interface's real hit test. What was fed
// can be recorded in the script format, so a run can be replayed exactly.
#pragma once

#include <functional>
#include <ostream>
#include <vector>

#include "engine/runner.h"
#include "platform/headless/input_script.h"

namespace Platform {

class Headless {
public:
    /// Adds this frame's events (frame numbers count from 1) to the list it is given.
    using Producer = std::function<void(long frame, std::vector<InputEvent>& out)>;

    /// `errors` receives one line per tap that cannot be carried out.
    Headless(Engine::Runner& runner, float dt, std::ostream& errors)
        : runner_(runner), dt_(dt), errors_(errors) {}

    void AddProducer(Producer p) { producers_.push_back(std::move(p)); }
    /// Every pointer and key event fed to the game is written here, one line each.
    void Record(std::ostream* out) { record_ = out; }

    /// Runs one frame of the fixed delta with the events due in it.
    void Step();
    /// Sets the delta of the frames from now on, seconds (a window steps each frame's real
    /// time).
    void SetDelta(float dt) { dt_ = dt; }
    /// Frames run so far.
    long frames() const { return frames_; }

private:
    void Feed(const InputEvent& e, Engine::Input& input);
    void Tap(const InputEvent& e, std::vector<InputEvent>& now);

    Engine::Runner& runner_;
    float dt_;
    std::ostream& errors_;
    std::vector<Producer> producers_;
    std::vector<InputEvent> releases_;  // the second half of taps, due next frame
    std::ostream* record_ = nullptr;
    long frames_ = 0;
};

}  // namespace Platform
