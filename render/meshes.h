// Unit meshes of the engine's basic shapes, built on the CPU once and then uploaded.
//
// Every mesh fits the box from -0.5 to 0.5 on each axis (a renderer scales it by the mesh
// renderer's size), with outward normals and counter-clockwise front faces in the engine's
// own math (right-handed rotation sense). Round shapes whose length matters (capsule,
// cylinder) run along y. Flat-shaded shapes (box, gem, star) repeat vertices per face.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math.h"

namespace Render {

struct MeshVertex {
    Engine::Vec3 position;
    Engine::Vec3 normal;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;  // triangles
};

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
/// A cut gem: an eight-sided crown with a flat table above the girdle, a pointed pavilion
/// below it.
MeshData BuildGem();
/// A five-pointed star in the x-y plane, 1 across, extruded 1 deep along z.
MeshData BuildStar();

}  // namespace Render
