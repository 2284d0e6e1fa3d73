// Renderers: materials (colour, shader, pattern) and what draws a node with
// them: mesh renderers and the skinned figure of a character.
//
// One of the media models (engine/media.h): the engine holds their state, a backend
// turns it into pixels and sound.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/mesh.h"
#include "engine/node.h"

namespace Engine {

/// How a renderer shades a material: lit by the scene's light, the translucent ghost look
/// (a fixed see-through alpha with a bright rim, whatever the colour's alpha), or the flat
/// colour with no light at all.
enum class Shader { Lit, Ghost, Unlit };

/// A procedural pattern a renderer paints over a material's colour in `patternColor`. It is
/// laid out in the node's own units (so it runs on across the meshes of one node and
/// stretches with the node's scale), repeating every `patternScale` units:
///   Stripes   bands across `patternDirection`
///   Spots     round dots scattered over the surface
///   Gradient  from `color` to `patternColor` along `patternDirection`, over the mesh
///   Bricks    courses of bricks with mortar lines in patternColor
///   Glass     panes in frames of patternColor, with a sheen
///   Hedge     leafy clumps, patternColor in the shade
///   Steel     plates with seams and rivets
///   Planks    boards with seams and grain
///   Checker   squares of the two colours
///   Chevrons  arrow heads pointing along `patternDirection`
enum class Pattern {
    None,
    Stripes,
    Spots,
    Gradient,
    Bricks,
    Glass,
    Hedge,
    Steel,
    Planks,
    Checker,
    Chevrons
};

/// A material: shared between renderers unless a renderer makes its own instance (a copy
/// keeps every field).
struct Material {
    std::string name;
    Color color;
    Shader shader = Shader::Lit;
    Pattern pattern = Pattern::None;
    Color patternColor{1, 1, 1, 1};
    /// Node units of one repeat of the pattern.
    float patternScale = 1;
    /// Node-local direction the pattern runs along (stripes, gradient, chevrons).
    Vec3 patternDirection{0, 1, 0};
    /// Node units the pattern is moved by before it is laid, so that the pattern of one node
    /// can run on from where the pattern of another left off.
    Vec3 patternShift{0, 0, 0};
    /// Strength of the highlights, 0 (chalk) to 1 (polished metal).
    float specular = 0.22f;
    /// 0 is lit by the scene's light; 1 shows the colour as it is (a glowing rim).
    float emission = 0;
    /// Pulses per second of a glowing outline round the shape (a warning); 0 for none.
    float pulse = 0;
    /// A thin dark line round the shape's silhouette (off for flat details that lie on
    /// another surface).
    bool outline = true;
    /// Turns see-through while it stands between the camera and a character that has moved
    /// on beyond it (a wall just passed); off for scenery that reaches all round the camera.
    bool fadesNearCamera = true;
};
using MaterialRef = std::shared_ptr<Material>;

/// A new shared material.
inline MaterialRef MakeMaterial(std::string name, Color color = {}) {
    return std::make_shared<Material>(Material{std::move(name), color});
}

/// What mesh renderers and skinned mesh renderers share: their list of materials.
class Renderer : public Component {
  public:
    /// The materials in slot order; a slot may be shared with other renderers.
    const std::vector<MaterialRef>& materials() const { return materials_; }
    /// Replaces the whole list (all slots shared with whoever passed them).
    void SetMaterials(std::vector<MaterialRef> materials);
    /// Puts `material` (shared, not copied) into the first slot, adding the slot when the
    /// list is empty.
    void SetMaterial(MaterialRef material);
    /// The first material, or null when there is none.
    const MaterialRef& material() const;
    /// The renderer's own copy of the material in slot `index`, made on first use, so that
    /// changing its colour leaves the shared material alone. A slot that SetMaterial or
    /// SetMaterials filled again is copied again on next use. Slots missing up to `index`
    /// are filled with new white materials of the renderer's own.
    MaterialRef MaterialInstance(int index = 0);

  private:
    bool Owned(size_t slot) const;
    void SetOwned(size_t slot, bool owned);

    std::vector<MaterialRef> materials_;
    // Per slot: the material is this renderer's own copy. A bit each for the first 64 slots
    // (a renderer has one or a few), so a renderer costs no second list of its own.
    uint64_t owned_ = 0;
    std::vector<char> ownedPast64_;
};

enum class MeshShape { Box, Sphere, Capsule, Cylinder, Cone, Custom };

/// A static mesh to draw at the node: a basic shape, or the game's own `mesh` for Custom, of
/// `meshSize` (node-local units, before the node's scale) centred at `meshOffset` and turned
/// by `meshRotation` about that centre.
class MeshRenderer : public Renderer {
  public:
    MeshShape shape = MeshShape::Box;
    Vec3 meshSize{1, 1, 1};
    Vec3 meshOffset{0, 0, 0};
    /// The mesh's own turn within the node (a spin that leaves the node and its colliders
    /// alone).
    Quat meshRotation = Identity();
    /// The node axis a capsule, cylinder or cone runs along (0 x, 1 y, 2 z); -1 picks the
    /// longest axis of meshSize for a capsule or cylinder and y for a cone.
    int meshAxis = -1;
    /// What a Custom shape draws (drawn as a box when empty).
    MeshRef mesh;
};

/// The animated figure of a character: a skinned mesh posed by the node's Animator. Its
/// size and offset give the figure's bounds in node-local units. A figure with bones is
/// drawn as one basic shape per bone, carried by the bone's node (so posing the figure is
/// moving those nodes) in the material of the bone's slot; one without bones as a pair of
/// round feet in its bounds.
class SkinnedMeshRenderer : public Renderer {
  public:
    struct Bone {
        NodeRef node;
        MeshShape shape = MeshShape::Sphere;
        /// Bone-local size and centre of the shape.
        Vec3 size{1, 1, 1};
        Vec3 offset{0, 0, 0};
        /// The material slot the shape is drawn in (slot 0 takes the body colour).
        int materialSlot = 0;
    };
    Vec3 meshSize{1, 2, 1};
    Vec3 meshOffset{0, 1, 0};
    std::string meshName;
    std::vector<Bone> bones;
};

}  // namespace Engine
