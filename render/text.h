// Text: the interface fonts, the layout of rich-text labels into glyph and picture quads, and
// the signed-distance glyph atlas those quads sample.
//
// Sizes are in the label's own units (reference units): a run of size S has lines S high
// (the font's ascent minus descent is S). The layout and the atlas need no GL; the renderer
// uploads the atlas pixels when they change.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "engine/ui.h"

namespace Render {

enum class FontFace { Regular, Bold };

/// The TrueType file of `face`, embedded at build time (render/fonts.cmake).
std::span<const unsigned char> EmbeddedFont(FontFace face);

/// One TrueType font. Metrics are per unit of line height (ascent - descent = 1).
class Font {
  public:
    Font();
    ~Font();
    Font(Font&&) noexcept;
    Font& operator=(Font&&) noexcept;

    /// Reads a TrueType file that outlives the font; false (and an unusable font) when the
    /// bytes are not one.
    bool Load(std::span<const unsigned char> data);
    bool loaded() const { return impl_ != nullptr; }

    /// Height of the ascender above the baseline (positive) and of the descender (negative).
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }
    /// Horizontal advance of `codepoint`, including the kerning towards `next` (0 for none).
    float Advance(uint32_t codepoint, uint32_t next = 0) const;
    /// Whether the font has a glyph for `codepoint`.
    bool HasGlyph(uint32_t codepoint) const;

    /// A glyph as a signed-distance field: 128 on the outline, rising inwards by
    /// `128 / padding` per pixel. `left` and `top` place the bitmap's top-left corner from the
    /// pen (pixels, y up). Empty for a glyph without ink (a space).
    struct SdfGlyph {
        int width = 0, height = 0;
        float left = 0, top = 0;
        std::vector<uint8_t> pixels;
    };
    /// Renders `codepoint` with lines `pixelHeight` pixels high.
    SdfGlyph RenderSdf(uint32_t codepoint, float pixelHeight, int padding) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    float ascent_ = 0.8f, descent_ = -0.2f;
};

/// The face a run of `size` reference units is set in: bold for all but fine print.
FontFace FaceFor(float size);

/// The two faces of the interface.
struct FontSet {
    const Font* regular = nullptr;
    const Font* bold = nullptr;
    const Font& Get(FontFace face) const { return face == FontFace::Bold ? *bold : *regular; }
};

/// One placed piece of a label: a glyph standing on its pen position, or an inline picture.
struct TextQuad {
    /// Rect-local position of the pen on the baseline, reference units from the rect's
    /// bottom-left corner, y up.
    Engine::Vec2 pen{0, 0};
    /// Line height of the glyph's run after fitting, reference units.
    float size = 0;
    uint32_t codepoint = 0;
    FontFace face = FontFace::Bold;
    /// Set for an inline picture, which fills [boxMin, boxMax] (rect-local); no codepoint.
    std::string sprite;
    Engine::Vec2 boxMin{0, 0}, boxMax{0, 0};
};

struct TextLayout {
    std::vector<TextQuad> quads;
    /// The factor the text was shrunk by to fit its rect (1 when it fits as authored).
    float fit = 1;
    /// The laid-out block's size after fitting, reference units.
    Engine::Vec2 extent{0, 0};
};

/// Lays out rich-text lines (Engine::ParseRichText) in a rect of `rectSize` reference units:
/// lines stacked from the top, each as high as its largest run, the block centred vertically
/// and each line aligned by `align`. Text too wide for the rect (or far too tall) is shrunk
/// uniformly until it fits. An inline picture is a square as high as its run's line.
TextLayout LayoutText(const std::vector<Engine::TextLine>& lines, float baseSize,
                      const FontSet& fonts, Engine::Vec2 rectSize, Engine::TextAlign align);

/// Decodes UTF-8; a malformed byte stands for itself (as Latin-1).
std::vector<uint32_t> DecodeUtf8(std::string_view text);

/// A single-channel texture image of signed-distance glyphs, filled on first use.
class GlyphAtlas {
  public:
    static constexpr int kSize = 1024;
    /// Line height the glyphs are rasterised at, pixels; quads scale them to any size.
    static constexpr float kPixelHeight = 48;
    /// Distance field margin around each glyph, pixels (room for outlines and shadows).
    static constexpr int kPadding = 8;

    struct Entry {
        /// Texture coordinates of the bitmap's top-left and bottom-right corners.
        Engine::Vec2 uvTopLeft{0, 0}, uvBottomRight{0, 0};
        /// The bitmap's box relative to the pen, per unit of line height, y up.
        Engine::Vec2 boxMin{0, 0}, boxMax{0, 0};
        bool empty = true;
    };

    GlyphAtlas();
    /// The glyph of `codepoint` in `face`, rasterised now if it is new; null when the atlas
    /// is full.
    const Entry* Find(const FontSet& fonts, FontFace face, uint32_t codepoint);
    /// Rasterises the new glyphs among `glyphs` side by side on several threads and adds
    /// them in that order, so later Finds of them are lookups and the atlas comes out as
    /// the same Finds one by one would make it.
    void Prepare(const FontSet& fonts, const std::vector<std::pair<FontFace, uint32_t>>& glyphs);

    const std::vector<uint8_t>& pixels() const { return pixels_; }
    /// Set when a glyph was added since the last ClearDirty.
    bool dirty() const { return dirty_; }
    void ClearDirty() { dirty_ = false; }

  private:
    const Entry* Place(std::pair<FontFace, uint32_t> key, const Font::SdfGlyph& glyph);

    std::vector<uint8_t> pixels_;
    std::map<std::pair<FontFace, uint32_t>, Entry> entries_;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    bool dirty_ = false;
};

}  // namespace Render
