// RailGap: declares a stretch of track where the floor splits into two rails with a gap
// between them. Its node stands where the split begins, facing along the track; the rails
// run `length` units along its forward axis. Only a character wide enough to reach across
// the gap onto the rails rides over it: the character is 2 / sizeY wide, so the shapes up to
// `maxSizeY` ride and the thinner ones drop through once a "gravity" volume has let them
// fall. Like BlockOpening, it only describes the scene for whoever reads it (the autopilot,
// tests); the physics alone decides who falls.
#pragma once

#include "engine/node.h"

namespace Project::Track {

class RailGap : public Engine::Component {
  public:
    /// The largest height factor (sizeY) that still rides the rails.
    float maxSizeY = 0;
    /// Length of the split, in units along the node's forward axis.
    float length = 0;

    /// Whether a character of height factor `sizeY` rides across.
    bool Rides(float sizeY) const { return sizeY <= maxSizeY; }
};

}  // namespace Project::Track
