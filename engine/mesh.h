// Meshes a game builds itself: triangles with their normals, drawn by a MeshRenderer of
// shape Custom in place of a basic shape.
//
// A mesh fits the box from -0.5 to 0.5 on each axis (the renderer scales it by the mesh
// renderer's size, as it does the basic shapes), with outward normals and
// counter-clockwise front faces in the engine's own math (right-handed rotation sense).
// Flat-shaded faces repeat their vertices. A mesh never changes once built: share it
// between renderers through a MeshRef, and a renderer keeps its GPU copy while any
// reference is alive.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"

namespace Engine {

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
};

struct Mesh {
    std::string name;
    std::vector<MeshVertex> vertices;
    /// Triangles, three indices each.
    std::vector<uint16_t> indices;
};
using MeshRef = std::shared_ptr<const Mesh>;

}  // namespace Engine
