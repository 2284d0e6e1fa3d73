// WorldLook: the mood of the world around the track, on the camera. Each level gets its own
// sky (horizon and zenith colours, the distant hills, how cloudy it is) when the scene
// starts, and while the character is in fever the picture warms up and speed streaks rush
// past, easing in and out on game time (a paused game holds them). It only writes the
// camera's look, and where nothing draws (headless) only the sky.
#pragma once

#include "engine/node.h"

namespace Project::Game {

class WorldLook : public Engine::Component {
  public:
    /// The sky of `level` (any number; the skies repeat).
    struct Sky {
        Engine::Color horizon, top, hills;
        float clouds;
    };
    static Sky SkyOf(int level);

    /// How far the fever look has eased in, 0 to 1.
    float fever() const { return fever_; }

    void Start() override;
    void Update() override;

  private:
    float fever_ = 0;
};

}  // namespace Project::Game
