// World renderer: draws an engine scene's 3D world with OpenGL ES 3.0, then its interface.
//
// What it reads, all from the scene's own state:
//   Camera            the first active one: pose, field of view, clip distances, sky (with its
//                     hills and clouds), fog, and the screen tint and speed streaks
//   DirectionalLight  the first active one: direction, colour, ambient
//   MeshRenderer      every active one: its shape at meshSize and meshOffset (node-local,
//                     before the node's scale), turned by meshRotation, with the first
//                     material's colour, shader, pattern, shine and glow. A capsule or
//                     cylinder runs along the longest axis of meshSize (y when axes tie); a
//                     Custom shape draws the game's own mesh (uploaded on first use, dropped
//                     once the game lets go of it), or a box when it has none.
//   SkinnedMeshRenderer  one shape per bone at the bone's node, or two round feet in its
//                     bounds; the node above it (the character) casts a soft blob shadow on
//                     the surfaces below
//   ParticleEffect    every playing one: a burst of cubes or fluttering flakes that fly out
//                     and fade over the effect's duration of game time
// Solid materials draw first with a thin dark outline, then the sky where nothing stands;
// Ghost materials draw afterwards, translucent with a bright rim (swelling and glowing when
// the material pulses), far to near, and show faintly where they are inside or behind
// something solid. Every moving part follows game time, so a paused game draws the same
// picture frame after frame.
#pragma once

#include <memory>
#include <string>

#include "engine/picture.h"
#include "engine/scene.h"

namespace Render {

class Renderer {
  public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Compiles the shaders and uploads the meshes. Needs a current OpenGL ES 3.0 context
    /// that stays current for every later call and the destructor. Returns false with a
    /// message in `error` when the context cannot run the renderer.
    bool Init(std::string& error);

    /// Paints on the CPU what Init and the first frames upload: the surface patterns, the
    /// interface pictures set so far and the glyphs of `scene`'s labels. Needs no GL context,
    /// so it may run on another thread while the context is being made, as long as nothing
    /// else touches this renderer or `scene` until it returns. Optional: Init and Draw paint
    /// whatever they find missing.
    void Paint(const Engine::Scene& scene);

    /// Draws `scene` into the bound framebuffer, `widthPx` x `heightPx` pixels: clears it,
    /// draws the sky, the world and the particles, then the interface on top.
    void Draw(const Engine::Scene& scene, int widthPx, int heightPx);

    /// Draws `node` and what is below it (a node of another scene: a race's ghost runner)
    /// into the world of every frame from now on, translucent as the ghost is; null stops.
    /// The node must outlive its showing.
    void SetCompanion(const Engine::Node* node);

    /// Paints `picture` as the interface sprite `sprite` (an Image names it), from the next
    /// frame on. Before or after Init.
    void SetPicture(const std::string& sprite, const Engine::Picture& picture);

    /// The 3D world is drawn at a share of the screen's pixels across and down and
    /// stretched onto the screen; the interface always gets every pixel. The share adapts
    /// to the frame time (render/world_scale.h), from 1 on a GPU and from
    /// kSoftwareWorldScale where the context rasterises on the CPU (a software driver pays
    /// for every pixel it shades). It goes down to WorldScale::kMin, and there, on a screen
    /// more than kSoftwareWorldRows / kMin pixels high, as far as keeps kSoftwareWorldRows
    /// rows of the world's pixels (not below kSoftwareWorldScaleFloor). SetWorldScale fixes
    /// it instead (0.25 to 1; 1 draws every pixel, straight into the screen's framebuffer
    /// unless the world is multisampled).
    void SetWorldScale(float scale);
    /// Whether a full-screen shade of the interface is folded into the stretch of the world
    /// (and the interface's own shaders) where the world has its own buffer, instead of
    /// blended over every pixel (default: folded; the picture is the same).
    void SetShadeFolding(bool fold);
    /// The shades folded in the last frame drawn.
    int lastFoldedShades() const;
    /// The share the next frame is drawn at.
    float worldScale() const;
    static constexpr float kSoftwareWorldScale = 0.6f;
    static constexpr int kSoftwareWorldRows = 480;
    /// The floor of the adapting share on a software driver, for a screen `heightPx` high.
    static float SoftwareWorldFloor(int heightPx);
    static constexpr float kSoftwareWorldScaleFloor = 0.35f;
    /// What the world's own buffer holds on the GPU, in bytes: its colour, depth and stencil
    /// (and the resolved colour when multisampled); 0 while the world is drawn straight to
    /// the screen.
    size_t worldBufferBytes() const;

    /// The world's buffer is multisampled, so its edges are smooth: kWorldSamples samples a
    /// pixel (what every GLES 3 and WebGL 2 device must give) on a GPU, none where the context
    /// rasterises on the CPU. SetWorldSamples fixes the count instead (1: none; more than
    /// the context gives: what it gives). Before or after Init.
    void SetWorldSamples(int samples);
    static constexpr int kWorldSamples = 4;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Render
