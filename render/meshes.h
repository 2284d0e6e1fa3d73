// Unit meshes of the engine's basic shapes, built on the CPU once and then uploaded.
//
// Every mesh fits the box from -0.5 to 0.5 on each axis, as a game's own meshes do
// (engine/mesh.h). Round shapes whose length matters (capsule, cylinder) run along y. The
// box's faces repeat their vertices.
#pragma once

#include "engine/mesh.h"

namespace Render {

using MeshData = Engine::Mesh;
using Engine::MeshVertex;

/// A cube of side 1.
MeshData BuildBox();
/// A sphere of diameter 1 with `slices` around y and `stacks` from pole to pole.
MeshData BuildSphere(int slices = 20, int stacks = 14);
/// A capsule along y whose length is `aspect` times its diameter (aspect 1 or less is a
/// sphere), squeezed into the unit box: the caps are half-ellipsoids.
MeshData BuildCapsule(float aspect, int slices = 20, int capStacks = 6);
/// A cylinder along y with flat caps.
MeshData BuildCylinder(int slices = 24);
/// A cone along y: a flat base of diameter 1 at the bottom, the tip at the top.
MeshData BuildCone(int slices = 20);

}  // namespace Render
