// Spin: turns the node's mesh slowly about its own up axis, so that a gem glints as the
// runner nears it. Only the drawn mesh turns (MeshRenderer::meshRotation), never the node
// or its collider, so a run plays out the same with or without it; the angle follows game
// time, so a paused game holds it. Headless (nothing draws) it does no work.
#pragma once

#include "engine/media.h"
#include "engine/node.h"

namespace Project::Track {

class Spin : public Engine::Component {
  public:
    /// Degrees a second of game time.
    float degreesPerSecond = 92;

    void Start() override;
    void Update() override;

  private:
    Engine::MeshRenderer* mesh_ = nullptr;
};

}  // namespace Project::Track
