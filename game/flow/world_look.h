// WorldLook: the mood of the world around the track, on the camera. Each band of levels gets
// its own sky (horizon and zenith colours, the distant hills, how cloudy it is) when the
// scene starts, and while the character is in fever the picture warms up and speed streaks rush
// past, easing in and out on game time (a paused game holds them). It only writes the
// camera's look, and where nothing draws (headless) only the sky.
#pragma once

#include <vector>

#include "engine/node.h"

namespace Project::Flow {

class WorldLook : public Engine::Component {
  public:
    struct Sky {
        Engine::Color horizon, top, hills;
        float clouds;
    };

    // Scene settings.
    /// One sky per band of `levelsPerSky` levels, in order; levels past the last band keep
    /// the last sky. Empty: the camera's own.
    std::vector<Sky> skies;
    int levelsPerSky = 5;

    /// The sky of `level` (any number below 0 counts as 0).
    const Sky* SkyOf(int level) const;

    /// How far the fever look has eased in, 0 to 1.
    float fever() const { return fever_; }

    void Start() override;
    void Update() override;

  private:
    float fever_ = 0;
};

}  // namespace Project::Flow
