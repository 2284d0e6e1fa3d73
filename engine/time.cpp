#include "engine/time.h"

#include <cassert>

namespace Engine {

int Time::BeginFrame(float unscaledSeconds) {
    if (unscaledSeconds < 0) unscaledSeconds = 0;
    ++frames_;
    unscaledDelta_ = unscaledSeconds;
    delta_ = unscaledSeconds * timeScale_;
    realtime_ += unscaledDelta_;
    time_ += delta_;
    // A step that is not positive would never catch up with the clock: no steps at all.
    assert(fixedDelta_ > 0 && "Time::SetFixedDeltaTime: the physics step must be positive");
    if (!(fixedDelta_ > 0)) return 0;
    // A tiny slack keeps 0.02 + 0.02 + ... from missing a step to rounding.
    int steps = 0;
    while (fixedTime_ + fixedDelta_ <= time_ + 1e-9) {
        fixedTime_ += fixedDelta_;
        if (++steps == kMaxStepsPerFrame) {
            fixedTime_ = time_;  // after a long stall the physics skips ahead, not 250 steps
            break;
        }
    }
    return steps;
}

}  // namespace Engine
