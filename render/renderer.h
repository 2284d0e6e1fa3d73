// World renderer: draws an engine scene's 3D world with OpenGL ES 3.0, then its interface.
//
// What it reads, all from the scene's own state:
//   Camera            the first active one: pose, field of view, clip distances, sky, fog
//   DirectionalLight  the first active one: direction, colour, ambient
//   MeshRenderer      every active one: its shape at meshSize and meshOffset (node-local,
//                     before the node's scale) with the first material's colour and shader.
//                     A capsule or cylinder runs along the longest axis of meshSize (y when
//                     axes tie); a Custom mesh draws as a box of its size. Gems spin slowly.
//   SkinnedMeshRenderer  a rounded figure filling its bounds; the node above it (the
//                     character) casts a soft blob shadow on the surfaces below
//   ParticleEffect    every playing one: a burst of small cubes that fly out and fade over
//                     the effect's duration of game time
// Solid materials draw first with a thin dark outline; Ghost materials draw afterwards,
// translucent with a bright rim, far to near, and show faintly where they are inside or
// behind something solid.
#pragma once

#include <memory>
#include <string>

#include "engine/scene.h"

namespace Render {

enum class BodyShape;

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

    /// Draws `scene` into the bound framebuffer, `widthPx` x `heightPx` pixels: clears it,
    /// draws the sky, the world and the particles, then the interface on top.
    void Draw(const Engine::Scene& scene, int widthPx, int heightPx);

    /// Paints the interface picture `sprite` as a body of `shape` in `color` (the shop's
    /// tiles show bodies by their sprite names). After Init.
    void SetBodyPicture(const std::string& sprite, BodyShape shape, Engine::Color color);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Render
