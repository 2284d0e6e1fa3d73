#include "engine/time.h"

namespace Engine {

int Time::BeginFrame(float unscaledSeconds) {
    if (unscaledSeconds < 0) unscaledSeconds = 0;
    ++frames_;
    unscaledDelta_ = unscaledSeconds;
    delta_ = unscaledSeconds * timeScale_;
    realtime_ += unscaledDelta_;
    time_ += delta_;
    // A tiny slack keeps 0.02 + 0.02 + ... from missing a step to rounding.
    int steps = 0;
    while (fixedTime_ + fixedDelta_ <= time_ + 1e-9) {
        fixedTime_ += fixedDelta_;
        ++steps;
    }
    return steps;
}

}  // namespace Engine
