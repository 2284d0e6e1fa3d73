// FeverMeter: every block passed fills it by one step of seven; a hit empties
// it. Past six the character goes into fever for four seconds of game time: 20 faster,
// smashing blocks, the bar draining red; then the clock runs at half speed for one second
// of real time.
#pragma once

#include "engine/node.h"
#include "engine/sequence.h"
#include "engine/ui.h"

namespace Project::SceneData {
struct SceneInstances;
}  // namespace Project::SceneData

namespace Project::Player {

/// The fever meter.
class FeverMeter : public Engine::Component {
  public:
    /// Registered in the start hook, so the meter's node must be active from the start.
    static FeverMeter* instance() { return instance_; }

    /// The meter count.
    int feverStack() const { return stack; }
    /// Sets the count and the bar; ignored during fever; above 6 starts the fever.
    void feverStack(int value);

    void Start() override { instance_ = this; }
    void OnDestroy() override {
        if (instance_ == this) instance_ = nullptr;
    }

  private:
    Engine::Sequence FeverCountdown();
    Engine::Image* bar() const;

    // `stack` counts the blocks passed since the last hit or fever,
    // out of `maxStack` steps of the bar.
    int maxStack = 7;
    int stack = 0;
    friend struct SceneData::SceneInstances;  // swaps the instance with another scene's
    inline static FeverMeter* instance_ = nullptr;
};

}  // namespace Project::Player
