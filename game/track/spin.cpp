#include "game/track/spin.h"

#include <cmath>

#include "engine/runtime.h"
#include "engine/time.h"

namespace Project::Track {

using namespace Engine;

void Spin::Start() {
    mesh_ = node().Get<MeshRenderer>();
    // Nothing will ever draw the turn: the component leaves the frames alone.
    if (!runtime().drawn) SetEnabled(false);
}

void Spin::Update() {
    if (!mesh_) return;
    const double turns = std::fmod(clock().time() * degreesPerSecond / 360.0, 1.0);
    mesh_->meshRotation = AngleAxis(static_cast<float>(turns * 360.0), kUp);
}

}  // namespace Project::Track
