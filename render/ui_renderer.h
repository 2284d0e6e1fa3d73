// UI renderer: draws a scene's interface (every active Image and Label under a Canvas) with
// OpenGL ES 3.0 on top of what the framebuffer already holds.
//
// Items are drawn in the engine's layout order (Engine::Layout: a parent before its children,
// siblings in order), the same layout the hit test uses, so a later node is drawn over an
// earlier one and what is drawn is what is tapped. Each quad is carried to the screen by its
// node's world matrix, so the canvas scale and every local scale (a panel popping in) and
// rotation (a spinning star) apply. Images stretch their sprite over the rect (rounded panels,
// buttons and bars are nine-sliced) tinted by their colour; fillAmount below 1 shows the part
// of the picture from its left edge. Labels set their rich text (<size>, <br>, <sprite>) in
// DejaVu Sans Bold from signed-distance glyphs, with a soft shadow under light text and a
// light halo around dark text so both read over the 3D world.
//
// The mesh is built on the CPU (UiMesh, no GL needed) and drawn in one call with premultiplied
// alpha blending.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui.h"
#include "render/sprites.h"
#include "render/text.h"

namespace Engine {
class Scene;
}

namespace Render {

/// One vertex of the interface mesh. Positions are in the layout's pixels (the engine's
/// screen: origin bottom left, y up).
struct UiVertex {
    float x, y;
    float u, v;
    /// Tint (straight alpha).
    float r, g, b, a;
    /// Text only: the shadow or halo colour (straight alpha).
    float er, eg, eb, ea;
    /// 0 for a sprite, 1 for a glyph.
    float mode;
    /// Glyph halo width in distance-field units (0: a drop shadow instead).
    float halo;
    /// Glyph drop shadow offset, texture units (right, down).
    float shadowU, shadowV;
};

/// What a shade does to the colour under it, premultiplied: rgb * keep + alpha * add. A plain
/// full-screen quad of colour c and alpha a, drawn over everything before it, turns each
/// colour (rgb, alpha) below into (rgb * (1 - a) + alpha * c * a, alpha): the same whether it
/// is blended over them or applied to each of them as it is drawn.
struct Dim {
    Engine::Vec3 add{0};
    float keep = 1;

    /// The dim of a shade of `color` (straight alpha).
    static Dim Of(Engine::Color color) {
        return {Engine::Vec3(color.r, color.g, color.b) * color.a, 1 - color.a};
    }
    /// This dim and then `later` over it.
    Dim Then(const Dim& later) const { return {add * later.keep + later.add, keep * later.keep}; }
};

/// A full-screen plain quad that UiMesh::Build left out when asked to fold shades: what is
/// drawn before vertex `vertex` (the world too) is to be dimmed by it instead.
struct FoldedShade {
    size_t vertex;
    Dim dim;
};

/// The pictures and glyphs the interface is drawn from (no GL).
class UiResources {
  public:
    /// False with a message when the embedded fonts cannot be read. Reads them once.
    bool Init(std::string& error);
    /// Rasterises the glyphs of every label in `scene`, shown or not, so that the frames
    /// that show them find them ready. After Init.
    void PaintGlyphsOf(const Engine::Scene& scene);

    SpriteAtlas sprites;
    GlyphAtlas glyphs;
    FontSet fonts() const { return {&regular_, &bold_}; }

  private:
    Font regular_, bold_;
};

/// Builds the triangles of a scene's interface (6 vertices a quad) in draw order.
class UiMesh {
  public:
    explicit UiMesh(UiResources& resources) : res_(resources) {}

    /// Lays out `scene` (Engine::Layout) and returns every visible Image and Label as quads.
    /// With `folded`, a plain "white" picture that covers the whole screen (a shade behind a
    /// panel) is left out and listed there instead, for whoever draws what lies under it to
    /// dim that: it would otherwise cost a blend of every pixel of the screen.
    std::vector<UiVertex> Build(Engine::Scene& scene, std::vector<FoldedShade>* folded = nullptr);

    /// Adds the quads of one image on a rect of `size` (reference units) with its pivot at
    /// the origin of `world`.
    void AddImage(const Engine::Image& image, const Engine::Mat4& world, Engine::Vec2 size,
                  Engine::Vec2 pivot, std::vector<UiVertex>& out, bool dimmed = false);
    /// Adds the quads of one label, as AddImage.
    void AddLabel(const Engine::Label& label, const Engine::Mat4& world, Engine::Vec2 size,
                  Engine::Vec2 pivot, std::vector<UiVertex>& out);

  private:
    void AddText(const Engine::Label& label, const TextLayout& layout, const Engine::Mat4& world,
                 Engine::Vec2 size, Engine::Vec2 pivot, std::vector<UiVertex>& out);
    UiResources& res_;
};

/// Draws the interface with GL. Needs a current OpenGL ES 3.0 context for Init, Draw and
/// destruction.
class UiRenderer {
  public:
    UiRenderer();
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    /// Compiles the shaders, paints the sprites and loads the fonts. False with a message
    /// naming the step that failed.
    bool Init(std::string& error);
    /// Paints on the CPU what the first frames upload: the pictures registered so far, their
    /// mipmaps, and the glyphs of every label `scene` holds (shown or not). Needs no GL
    /// context, so it may run on another thread before Init while nothing else touches this
    /// renderer or `scene`. Whatever it leaves out is painted when a frame first needs it.
    void Paint(const Engine::Scene& scene);
    /// Lays the scene out (which writes rect nodes' positions, as every frame's layout does)
    /// and builds the frame's quads. With `foldShades`, full-screen shades are not drawn as
    /// quads: what the interface draws before each is dimmed in its shader, and worldDim()
    /// says what the caller is to do to the world's pixels under them all.
    void Prepare(const Engine::Scene& scene, bool foldShades);
    /// What the folded shades of the prepared frame do to the world under the interface.
    Dim worldDim() const { return worldDim_; }
    /// Draws the interface of `scene` over the framebuffer, `widthPx` x `heightPx` pixels,
    /// as prepared (or prepared now, folding nothing, when Prepare was not called since the
    /// last Draw). Leaves depth testing as it found it and blending off.
    void Draw(const Engine::Scene& scene, int widthPx, int heightPx);

    /// Paints `picture` as the sprite `sprite`, from the next frame on. Any time (also
    /// before Init).
    void SetPicture(const std::string& sprite, const Engine::Picture& picture) {
        Resources().sprites.SetPicture(sprite, picture);
    }

    /// Quads drawn by the last Draw.
    int lastQuadCount() const { return lastQuads_; }
    /// Shades folded in the last frame prepared.
    int foldedShades() const { return static_cast<int>(folded_.size()); }

  private:
    struct Gl;
    UiResources& Resources();
    void Upload();
    std::unique_ptr<UiResources> res_;
    // The sprite atlas's mipmap levels below the first, made by Paint for the next upload,
    // and the atlas's painting they belong to.
    std::vector<std::vector<uint8_t>> spriteMips_;
    int spriteMipsOf_ = -1;
    std::unique_ptr<Gl> gl_;
    int lastQuads_ = 0;
    bool prepared_ = false;
    std::vector<FoldedShade> folded_;  // the prepared frame's, in draw order
    Dim worldDim_;
};

}  // namespace Render
