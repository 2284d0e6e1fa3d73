// The game's own meshes, for mesh renderers of shape Custom: built once on first use and
// shared by every renderer that draws them.
#pragma once

#include <string>

#include "engine/mesh.h"

#include <numbers>
#include <vector>

namespace Project::SceneData {

/// Many simple shapes merged into one flat-shaded mesh, in the frame of the node that draws
/// them: a whole row of props is one mesh and one draw. Shapes stand upright (y).
class MeshMerger {
  public:
    void Box(Engine::Vec3 centre, Engine::Vec3 size, float yawDeg = 0);
    /// A prism of `sides` round y from `base` up by `height`, `bottom` and `top` radii wide
    /// (a top of 0 is a cone).
    void Column(Engine::Vec3 base, float height, float bottom, float top, int sides = 8);
    /// A faceted ball of `radii` round `centre`.
    void Ball(Engine::Vec3 centre, Engine::Vec3 radii, int sides = 8);
    /// An upright prism over the convex `footprint` (x, z corners, counter-clockwise seen
    /// from above) from height `bottom` to `top`.
    void Prism(const std::vector<Engine::Vec2>& footprint, float bottom, float top);
    bool empty() const { return mesh_.vertices.empty(); }

    /// The merged mesh fitted to the unit box, with the centre and size to draw it at.
    struct Fitted {
        Engine::MeshRef mesh;
        Engine::Vec3 centre, size;
    };
    Fitted Finish(std::string name) const;

  private:
    void Triangle(Engine::Vec3 a, Engine::Vec3 b, Engine::Vec3 c);
    void Quad(Engine::Vec3 a, Engine::Vec3 b, Engine::Vec3 c, Engine::Vec3 d);
    Engine::Mesh mesh_;
};

/// What is left of the convex polygon `polygon` (x, z corners) on the side of the line where
/// dot(normal, p) <= limit.
std::vector<Engine::Vec2> ClipPolygon(const std::vector<Engine::Vec2>& polygon, Engine::Vec2 normal,
                                      float limit);

/// A cut gem: an eight-sided crown with a flat table above the girdle, a pointed pavilion
/// below it, flat-shaded so each facet catches the light on its own.
const Engine::MeshRef& GemMesh();

/// A flat square facing up (y 0) in 40 x 40 quads, for a plane that reaches into the fog.
const Engine::MeshRef& GroundGridMesh();

/// The inside of an open-topped box (a pit's walls and floor), its faces turned inwards.
const Engine::MeshRef& PitMesh();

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
