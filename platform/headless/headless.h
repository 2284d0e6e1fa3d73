// The headless backend: drives the engine one frame at a time with a fixed frame delta and
// no window. Input comes from a script (later), output is the engine's state itself.
#pragma once

#include "engine/runner.h"

namespace Platform {

class Headless {
public:
    Headless(Engine::Runner& runner, float dt) : runner_(runner), dt_(dt) {}

    /// Runs one frame of the fixed delta.
    void Step();
    /// Frames run so far.
    long frames() const { return frames_; }

private:
    Engine::Runner& runner_;
    float dt_;
    long frames_ = 0;
};

}  // namespace Platform
