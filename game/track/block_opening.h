// BlockOpening: declares which shapes fit through a block. The character's collider is
// 2 / sizeY wide and 2 * sizeY tall, so an opening lets through a band of sizeY values.
#pragma once

#include "engine/node.h"

namespace Project::Game {

class BlockOpening : public Engine::Component {
  public:
    float minSizeY = 0;
    float maxSizeY = 0;

    bool Fits(float sizeY) const { return sizeY >= minSizeY && sizeY <= maxSizeY; }
};

}  // namespace Project::Game
