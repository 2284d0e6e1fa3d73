// What a frame of the world draws, worked out on the CPU without touching OpenGL: the items
// collected from an engine scene (and a companion node of another scene), the camera's
// view, the light and the characters' shadows; then the items left out of sight (outside
// the view or beyond the fog), the solids that fade as the camera passes them, the order
// they are drawn in and the surfaces the shadows fall on.
//
// Meshes are named by MeshId: the unit shapes have fixed ids and a MeshSource gives the ids
// of capsules and of the game's own meshes (the GL side keeps the buffers behind them).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/camera.h"
#include "engine/mesh.h"
#include "engine/scene.h"

namespace Render {

/// A colour's red, green and blue, as the shaders take them.
inline Engine::Vec3 Rgb(const Engine::Color& c) {
    return Engine::Vec3(c.r, c.g, c.b);
}

using MeshId = uint32_t;
inline constexpr MeshId kBoxMesh = 0;
inline constexpr MeshId kSphereMesh = 1;
inline constexpr MeshId kCylinderMesh = 2;
inline constexpr MeshId kConeMesh = 3;
inline constexpr MeshId kFirstOtherMesh = 4;  // capsules and the game's meshes from here on

/// Gives the ids of meshes made on demand.
class MeshSource {
  public:
    virtual ~MeshSource() = default;
    /// A capsule whose length is `aspect` times its diameter.
    virtual MeshId Capsule(float aspect) = 0;
    /// The game's mesh `mesh` (not empty).
    virtual MeshId Custom(const Engine::MeshRef& mesh) = 0;
};

/// How an item is drawn: lit and solid, lit and fading (its colour's alpha), or the ghost.
enum class Look { Solid, Fade, Ghost };

/// One mesh instance: model = base * scale(size) * axis turn, where base is the node's world
/// matrix moved to the mesh's centre `offset` (node-local) and turned by the mesh's own turn.
/// Patterns are laid out in the node's own units: offset + turn * size * axis turn * unit
/// position.
struct DrawItem {
    Engine::Mat4 base;
    Engine::Vec3 size;
    int axis;  // the node axis the unit mesh's y runs along
    MeshId mesh;
    Engine::Vec4 color;
    Look look;
    float specular;
    float emission = 0;
    float sortKey = 0;  // distance from the camera
    Engine::Vec3 offset{0};
    Engine::Quat turn = Engine::Identity();
    const Engine::Material* material = nullptr;  // pattern, outline, pulse; null for plain
    bool patterned() const { return material && material->pattern != Engine::Pattern::None; }
};

/// The box round everything drawn below a character; its blob shadow is cast from it.
struct ShadowCaster {
    Engine::Vec3 min{1e30f}, max{-1e30f};
    bool empty() const { return min.x > max.x; }
};

struct View {
    Engine::Mat4 view{1}, proj{1}, viewProj{1};
    Engine::Vec3 position{0, 5, -8};
    Engine::Vec3 horizon{0.8f, 0.9f, 1}, top{0.36f, 0.62f, 0.98f}, fogColor{0.8f, 0.9f, 1};
    float fogStart = 30, fogEnd = 90;
    Engine::Vec4 hills{0};
    float clouds = 0;
    Engine::Vec4 tint{0};
    float speedLines = 0;
    float aspect = 1;
};

struct Light {
    Engine::Vec3 direction = glm::normalize(Engine::Vec3(0.35f, -1, 0.45f));
    Engine::Vec3 color{1, 0.97f, 0.92f};
    Engine::Vec3 ambient{0.56f, 0.6f, 0.7f}, groundAmbient{0.4f, 0.38f, 0.42f};
};

/// Turns the unit mesh's y axis onto node axis `axis` (a cyclic swap, so no mirror).
Engine::Mat4 AxisTurn(int axis);
/// The shortest axis of `size`; x wins ties, then y.
int ThinnestAxis(Engine::Vec3 size);

/// Where an item's pattern is worked out: 0 none, 1 at every pixel, 2 at the corners. The
/// corners do where the coordinates are linear across each triangle (a box's flat faces, a
/// pattern laid along a direction, a gradient), which saves the fragments the choice of face
/// and two interpolated vectors; a round mesh's faces change within a triangle.
int PatternWork(const DrawItem& item);

/// A run of consecutive items of one list that one program draws with one mesh.
struct Batch {
    size_t first, count;
};

class DrawList {
  public:
    /// Collects what `scene` (and `companion`, a node of another scene drawn as a ghost, or
    /// null) would draw; `meshes` names the meshes made on demand.
    void Collect(const Engine::Scene& scene, const Engine::Node* companion, MeshSource& meshes);
    /// Sets the projection for a screen of `aspect` (width / height), leaves out what lies
    /// out of sight, fades the solids the camera passes, and puts the items in drawing
    /// order: solids by the pattern work of their program, then by mesh (so that a run of
    /// one draws as one call), near to far within one (so hidden surfaces fail the depth test
    /// before shading); the translucent far to near. Finds the solids
    /// below the characters' shadows.
    void Prepare(float aspect);

    /// The solid items in drawing order, and those a shadow may fall on (in that order too).
    const std::vector<DrawItem>& opaque() const { return opaque_; }
    const std::vector<const DrawItem*>& shaded() const { return shaded_; }
    /// The translucent items (ghosts, fading solids, particles), far to near.
    const std::vector<DrawItem>& transparent() const { return transparent_; }
    const std::vector<ShadowCaster>& casters() const { return casters_; }
    const View& view() const { return view_; }
    const Light& light() const { return light_; }
    /// The scene's game time.
    double time() const { return time_; }

    /// The runs of opaque() that one program draws with one mesh, in order.
    std::vector<Batch> OpaqueBatches() const;

    /// 0 to 1 and back, `pulse` times a second of game time, for a material that pulses; 0
    /// for one that does not.
    float Pulse(const DrawItem& item) const;
    /// The pixels of a `width` x `height` target that the blob shadows can darken: the
    /// rectangle round the boxes from each shadow's disc down to where it has faded out.
    /// False when a box reaches behind the camera (then the whole screen may be shaded).
    bool ShadowRect(int width, int height, int& x0, int& y0, int& x1, int& y1) const;

  private:
    void Visit(const Engine::Node& node, int caster);
    void AddMesh(const Engine::MeshRenderer& r, int caster);
    void AddFigure(const Engine::SkinnedMeshRenderer& r, int caster);
    void AddParticles(const Engine::ParticleEffect& fx);
    void Push(const Engine::Mat4& node, Engine::Vec3 offset, Engine::Quat turn, Engine::Vec3 size,
              int axis, MeshId mesh, const Engine::MaterialRef& mat, float specular);
    MeshId Shape(const Engine::MeshRenderer* r, Engine::MeshShape shape, Engine::Vec3 size,
                 int along, int& axis);
    void SetView(const Engine::Camera& c);
    void Cull();
    void FadeNearCamera();
    void FindShaded();

    std::vector<DrawItem> opaque_, transparent_;
    std::vector<const DrawItem*> shaded_;
    std::vector<ShadowCaster> casters_;
    View view_;
    Light light_;
    const Engine::Camera* camera_ = nullptr;  // during Collect and Prepare only
    MeshSource* meshes_ = nullptr;            // during Collect only
    double time_ = 0;
    bool haveLight_ = false;
    bool asGhost_ = false;  // Visit is collecting the companion
};

}  // namespace Render
