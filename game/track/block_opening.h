// BlockOpening: declares which shapes fit through a block. The character's collider is
// 2 / sizeY wide and 2 * sizeY tall, so an opening lets through a band of sizeY values.
#pragma once

#include "engine/node.h"

namespace Project::Track {

class BlockOpening : public Engine::Component {
  public:
    float minSizeY = 0;
    float maxSizeY = 0;
    /// The opening's size in the block's own units: `width` across x, centred on x = 0, and
    /// `height` up from the floor, in the plane z = 0 (what a player sees of it).
    float width = 0;
    float height = 0;

    bool Fits(float sizeY) const { return sizeY >= minSizeY && sizeY <= maxSizeY; }
};

}  // namespace Project::Track
