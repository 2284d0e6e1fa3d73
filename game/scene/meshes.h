// The game's own meshes, for mesh renderers of shape Custom: built once on first use and
// shared by every renderer that draws them.
#pragma once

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

}  // namespace Project::SceneData
