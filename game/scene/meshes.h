// The game's own meshes, for mesh renderers of shape Custom: built once on first use and
// shared by every renderer that draws them.
#pragma once

#include "engine/mesh.h"

namespace Project::SceneData {

/// A cut gem: an eight-sided crown with a flat table above the girdle, a pointed pavilion
/// below it, flat-shaded so each facet catches the light on its own.
const Engine::MeshRef& GemMesh();

}  // namespace Project::SceneData
