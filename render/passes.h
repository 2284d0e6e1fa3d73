// The passes that draw a prepared DrawList with the world's GL objects: the solids, the blob
// shadows laid over the surfaces below the characters, the outlines, the sky where nothing
// stands, the translucent things far to near, and at last the camera's tint and streaks.
#pragma once

#include "render/draw_list.h"
#include "render/gl_objects.h"

namespace Render {

class WorldPasses {
  public:
    /// Draws `list` with `gl` into the bound framebuffer of `width` x `height` pixels;
    /// `frame` counts the frames drawn (the programs take the frame's shared uniforms once).
    WorldPasses(const WorldObjects& gl, const DrawList& list, long frame, int width, int height)
        : gl_(gl), list_(list), view_(list.view()), frame_(frame), width_(width), height_(height) {}

    /// Everything up to the translucent things, in order; leaves the pattern texture unbound.
    void DrawWorld();
    /// The tint and streaks over the whole screen (after the world is stretched onto it).
    void DrawOverlay();
    /// Whether DrawOverlay draws anything this frame.
    bool OverlayShows() const;

  private:
    void DrawOpaque();
    void DrawShadows();
    void DrawOutlines();
    void DrawSky();
    void DrawTransparent();
    void DrawGhost(const DrawItem& item);
    // Draws a lit item with its program: a patterned one alone, with its pattern's uniforms;
    // another into the batch of its program and mesh.
    void DrawLit(const DrawItem& item);
    // Draws one item alone with the program in use, grown by `grow` (see Instance).
    void DrawItemPass(const DrawItem& item, float grow);
    // Adds an instance of `item` to the batch, which is drawn first if it holds another mesh.
    void Batch(const DrawItem& item, float grow, const Engine::Vec4& color);
    // Draws the batch's instances with the program in use, in one draw call.
    void Flush();
    // Draws `instances` of `mesh`, binding its vertices unless they are bound already.
    void DrawMesh(MeshId mesh, GLsizei instances);
    void SetPattern(const DrawItem& item, const Engine::Mat4& shape) const;
    void Use(const MeshProgram& p);
    void SetFrameUniformsOf(const MeshProgram& p) const;
    void UseLit(const DrawItem& item);

    const WorldObjects& gl_;
    const DrawList& list_;
    const View& view_;
    long frame_;
    int width_, height_;
    const MeshProgram* current_ = nullptr;  // the mesh program in use
    std::vector<MeshInstance> batch_;       // instances of one mesh, not drawn yet
    MeshId batchMesh_ = 0;
    static constexpr MeshId kNoMesh = ~MeshId{0};
    MeshId bound_ = kNoMesh;  // the mesh whose vertices are bound
};

/// The instance of `item` drawn with `color`, its mesh grown by `grow` world units on every
/// side (the outlines draw the back faces of a slightly larger copy); `shape` gets the
/// scale and axis turn of the unit mesh. False when the item is squashed flat (nothing to
/// draw).
bool MakeInstance(const DrawItem& item, float grow, const Engine::Vec4& color, MeshInstance& out,
                  Engine::Mat4& shape);

}  // namespace Render
