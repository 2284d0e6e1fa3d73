// The game's own meshes, for mesh renderers of shape Custom: built once on first use and
// shared by every renderer that draws them.
#pragma once

#include <string>

#include "engine/mesh.h"

namespace Project::SceneData {

/// A cut gem: an eight-sided crown with a flat table above the girdle, a pointed pavilion
/// below it, flat-shaded so each facet catches the light on its own.
const Engine::MeshRef& GemMesh();

/// A mesh made of smooth pieces (ellipsoids and round tubes along arcs), merged so that
/// the small parts of one material draw in one call. Pieces are given in the units of the
/// node that will carry the mesh; Build fits them into the unit box and gives the offset
/// and size that put them back where they were given.
class MergedMesh {
  public:
    /// An ellipsoid at `centre` with the given radii.
    MergedMesh& Ellipsoid(Engine::Vec3 centre, Engine::Vec3 radii, int slices = 14,
                          int stacks = 10);
    /// A tube of `radius` with round ends along a circular arc in the plane of `across` and
    /// `up` about `centre`: from angle `from` to `to` (radians, 0 along `across`, pi/2 along
    /// `up`) at `bend` from the centre.
    MergedMesh& Arc(Engine::Vec3 centre, Engine::Vec3 across, Engine::Vec3 up, float bend,
                    float from, float to, float radius);
    bool empty() const { return mesh_.indices.empty(); }

    struct Built {
        Engine::MeshRef mesh;
        /// Where the mesh renderer puts it: meshOffset and meshSize.
        Engine::Vec3 offset{0}, size{1};
    };
    Built Build(std::string name) const;

  private:
    Engine::Mesh mesh_;
};

}  // namespace Project::SceneData
