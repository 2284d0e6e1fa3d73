// Fear: the fever meter. Every block passed fills it by one step of seven; a hit empties
// it. Past six the character goes into fever for four seconds of game time: 20 faster,
// smashing blocks, the bar draining red; then the clock runs at half speed for one second
// of real time.
#pragma once

#include "engine/node.h"
#include "engine/sequence.h"
#include "engine/ui.h"

namespace Project::Game {
struct SceneInstances;
}

namespace Project::UI {

/// The fever meter ("fear" throughout the game's names).
class Fear : public Engine::Component {
  public:
    /// Registered in the start hook, so the meter's node must be active from the start.
    static Fear* instance() { return instance_; }

    /// The meter count.
    int fearStack() const { return fear; }
    /// Sets the count and the bar; ignored during fever; above 6 starts the fever.
    void fearStack(int value);

    void Start() override { instance_ = this; }
    void OnDestroy() override {
        if (instance_ == this) instance_ = nullptr;
    }

  private:
    Engine::Sequence FearCd();
    Engine::Image* bar() const;

    // "fear" is the fever meter: `fear` counts the blocks passed since the last hit or fever,
    // out of `maxfear` steps of the bar.
    int maxfear = 7;
    int fear = 0;
    friend struct Game::SceneInstances;  // swaps the instance with another scene's
    inline static Fear* instance_ = nullptr;
};

}  // namespace Project::UI
