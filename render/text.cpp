/*
 * Turns rich-text lines into positioned glyph and picture quads, and packs the distance-field
 * bitmaps for those glyphs into one atlas image. LayoutText measures every line first, derives a
 * single shrink factor from the totals, then places the lines with it; measuring and placing must
 * step the pen identically or alignment drifts. Both passes work on font metrics normalised to a
 * line height of 1, so multiplying by a run's size gives label units. The atlas stores its boxes
 * in the same normalised units, which lets one bitmap serve every size. Its shelf position is
 * shared state, changed only while glyphs are placed one after another.
 */
#include "render/text.h"

#include <algorithm>
#include <cstring>

#include "render/parallel.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wcast-qual"
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace Render {

using Engine::TextAlign;
using Engine::TextLine;
using Engine::TextRun;
using Engine::Vec2;

// --- Font ------------------------------------------------------------------------

struct Font::Impl {
    // Keeps a pointer into the caller's font bytes rather than a copy, so those bytes must stay
    // alive as long as the font is queried.
    stbtt_fontinfo info{};
    float scale = 1;  // font units to units of line height
};

// These are defined here because the unique_ptr member needs the complete Impl type to destroy it.
Font::Font() = default;
Font::~Font() = default;
Font::Font(Font&&) noexcept = default;
Font& Font::operator=(Font&&) noexcept = default;

// The old font is dropped before anything is checked, so a failed reload leaves the font unloaded.
// impl_ is assigned only after the last check has passed.
bool Font::Load(std::span<const unsigned char> data) {
    impl_.reset();
    if (data.size() < 12) return false;
    auto impl = std::make_unique<Impl>();
    int offset = stbtt_GetFontOffsetForIndex(data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&impl->info, data.data(), offset)) return false;
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&impl->info, &ascent, &descent, &gap);
    // The sum is the divisor of the next line, so zero or negative heights are rejected. With
    // ascent 1600 and descent -400 the scale is 1/2000, giving 0.8 and -0.2.
    if (ascent - descent <= 0) return false;
    impl->scale = 1.0f / static_cast<float>(ascent - descent);
    ascent_ = static_cast<float>(ascent) * impl->scale;
    descent_ = static_cast<float>(descent) * impl->scale;
    impl_ = std::move(impl);
    return true;
}

// Kerning and advance are added in font units and scaled once, so the result is a fraction of the
// line height. An unloaded font advances by 0.
float Font::Advance(uint32_t codepoint, uint32_t next) const {
    if (!impl_) return 0;
    int advance = 0, bearing = 0;
    const int cp = static_cast<int>(codepoint);
    stbtt_GetCodepointHMetrics(&impl_->info, cp, &advance, &bearing);
    int kern = next ? stbtt_GetCodepointKernAdvance(&impl_->info, cp, static_cast<int>(next)) : 0;
    return static_cast<float>(advance + kern) * impl_->scale;
}

bool Font::HasGlyph(uint32_t codepoint) const {
    return impl_ && stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(codepoint)) != 0;
}

// The scale maps ascent minus descent to pixelHeight, the same normalisation Load uses, so
// dividing pixel offsets by pixelHeight later gives line-height units. With padding 8 the field
// changes by 128 / 8 = 16 per pixel and reaches 0 eight pixels outside the outline.
Font::SdfGlyph Font::RenderSdf(uint32_t codepoint, float pixelHeight, int padding) const {
    SdfGlyph out;
    if (!impl_) return out;
    const float scale = stbtt_ScaleForPixelHeight(&impl_->info, pixelHeight);
    int w = 0, h = 0, xoff = 0, yoff = 0;
    unsigned char* sdf =
        stbtt_GetCodepointSDF(&impl_->info, scale, static_cast<int>(codepoint), padding, 128,
                              128.0f / static_cast<float>(padding), &w, &h, &xoff, &yoff);
    if (!sdf) return out;
    out.width = w;
    out.height = h;
    out.left = static_cast<float>(xoff);
    // stb_truetype measures yoff downwards from the baseline; the sign is flipped for y up, so -40
    // becomes a top 40 pixels above it.
    out.top = static_cast<float>(-yoff);
    out.pixels.assign(sdf, sdf + static_cast<size_t>(w) * static_cast<size_t>(h));
    stbtt_FreeSDF(sdf, nullptr);
    return out;
}

FontFace FaceFor(float size) {
    return size < 44 ? FontFace::Regular : FontFace::Bold;
}

// --- UTF-8 -----------------------------------------------------------------------

std::vector<uint32_t> DecodeUtf8(std::string_view text) {
    std::vector<uint32_t> out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the number of continuation bytes. For E2 82 AC that is 2, the mask
        // 0x3F >> 2 keeps the value 2, and the two following bytes bring it to 0x20AC.
        int extra = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        // Bytes from 0xF8 up would otherwise fall into the two-byte case above; they stand alone
        // instead.
        if (lead >= 0xF8 || (lead >= 0x80 && lead < 0xC0)) extra = 0;
        uint32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
        bool ok = i + static_cast<size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            ok = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        // A truncated or broken sequence consumes just its lead byte, so the bytes after it are
        // decoded afresh and the loop still moves on.
        if (!ok) {
            cp = lead;
            extra = 0;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

// --- Layout ----------------------------------------------------------------------

namespace {

// A picture stands in a square as high as its line, with a little air on each side.
constexpr float kPictureAdvance = 1.1f;
constexpr float kPictureSide = 0.95f;
// Text may stand this much taller than its rect before it is shrunk.
constexpr float kHeightSlack = 1.25f;

// Measure and PlaceLine both pass code points through here, for the current and the next
// character, so the widths and kerning they use belong to the glyphs actually drawn.
uint32_t Printable(const Font& font, uint32_t cp) {
    if (cp == '\t') return ' ';
    return font.HasGlyph(cp) || cp == ' ' ? cp : '?';
}

struct LineMetrics {
    float width = 0, height = 0, ascent = 0;
};

LineMetrics Measure(const TextLine& line, float baseSize, const FontSet& fonts) {
    LineMetrics m;
    // An empty line has no run to take a height from, so it keeps the label's base size as a blank
    // row.
    if (line.empty()) {
        m.height = baseSize;
        m.ascent = fonts.bold->ascent() * baseSize;
    }
    for (const TextRun& run : line) {
        m.height = std::max(m.height, run.size);
        const Font& font = fonts.Get(FaceFor(run.size));
        m.ascent = std::max(m.ascent, font.ascent() * run.size);
        if (!run.sprite.empty()) {
            m.width += kPictureAdvance * run.size;
            continue;
        }
        std::vector<uint32_t> cps = DecodeUtf8(run.text);
        for (size_t i = 0; i < cps.size(); ++i) {
            // Kerning looks ahead only inside a run; the last character gets 0, as the next run
            // may use another face or size.
            uint32_t next = i + 1 < cps.size() ? Printable(font, cps[i + 1]) : 0;
            m.width += font.Advance(Printable(font, cps[i]), next) * run.size;
        }
    }
    return m;
}

// Places one line at scale `fit`, its baseline at `baseline`, starting at `x`.
void PlaceLine(const TextLine& line, const FontSet& fonts, float fit, float x, float baseline,
               std::vector<TextQuad>& out) {
    for (const TextRun& run : line) {
        const float size = run.size * fit;
        // The face follows the authored size, not the fitted one. Otherwise shrinking a run of 50
        // to 30 would switch it to the regular face, whose widths were not the ones measured.
        const FontFace face = FaceFor(run.size);
        const Font& font = fonts.Get(face);
        if (!run.sprite.empty()) {
            // Centred on the line box of this run, between its descender and ascender.
            const float middle = baseline + (font.ascent() + font.descent()) * 0.5f * size;
            // At size 40 the picture advances the pen by 44 and is 38 wide, leaving 3 units on
            // each side.
            const float half = kPictureSide * size * 0.5f;
            const float cx = x + kPictureAdvance * size * 0.5f;
            TextQuad q;
            q.pen = Vec2(x, baseline);
            q.size = size;
            q.sprite = run.sprite;
            q.boxMin = Vec2(cx - half, middle - half);
            q.boxMax = Vec2(cx + half, middle + half);
            out.push_back(std::move(q));
            x += kPictureAdvance * size;
            continue;
        }
        std::vector<uint32_t> cps = DecodeUtf8(run.text);
        for (size_t i = 0; i < cps.size(); ++i) {
            const uint32_t cp = Printable(font, cps[i]);
            const uint32_t next = i + 1 < cps.size() ? Printable(font, cps[i + 1]) : 0;
            // Spaces yield no quad but still move the pen below.
            if (cp != ' ') {
                TextQuad q;
                q.pen = Vec2(x, baseline);
                q.size = size;
                q.codepoint = cp;
                q.face = face;
                out.push_back(std::move(q));
            }
            x += font.Advance(cp, next) * size;
        }
    }
}

}  // namespace

TextLayout LayoutText(const std::vector<TextLine>& lines, float baseSize, const FontSet& fonts,
                      Vec2 rectSize, TextAlign align) {
    TextLayout layout;
    std::vector<LineMetrics> metrics;
    Vec2 extent(0, 0);
    for (const TextLine& line : lines) {
        metrics.push_back(Measure(line, baseSize, fonts));
        extent.x = std::max(extent.x, metrics.back().width);
        extent.y += metrics.back().height;
    }
    float fit = 1;
    // Width is fitted first. An extent of 400 x 120 in a 200 x 50 rect gives 0.5, and the
    // resulting height of 60 is within 50 * 1.25 = 62.5, so it stands.
    if (extent.x > rectSize.x && extent.x > 0) fit = std::max(0.0f, rectSize.x) / extent.x;
    // Tests the height as already shrunk by the width, so this factor can only replace the first
    // with a smaller one. The max turns a negative rect into a factor of 0.
    if (extent.y * fit > rectSize.y * kHeightSlack && extent.y > 0)
        fit = std::max(0.0f, rectSize.y * kHeightSlack) / extent.y;
    layout.fit = fit;
    layout.extent = extent * fit;

    // y grows upwards, so the block starts half its height above the rect's middle. A block 50
    // high in a rect of 40 starts at 45, overhanging 5 at both ends.
    float top = rectSize.y * 0.5f + layout.extent.y * 0.5f;
    for (size_t i = 0; i < lines.size(); ++i) {
        const LineMetrics& m = metrics[i];
        const float width = m.width * fit;
        float x = 0;
        if (align == TextAlign::Center) x = (rectSize.x - width) * 0.5f;
        if (align == TextAlign::Right) x = rectSize.x - width;
        // The baseline sits the line's ascent below its top: a line of one size is exactly
        // that size high.
        const float baseline = top - m.ascent * fit;
        PlaceLine(lines[i], fonts, fit, x, baseline, layout.quads);
        top -= m.height * fit;
    }
    return layout;
}

// --- Glyph atlas -----------------------------------------------------------------

namespace {
constexpr int kGap = 2;  // empty texels between glyphs, so filtering never reads a neighbour
}

// Zero is the far outside of a distance field, so texels no glyph covers read as blank.
GlyphAtlas::GlyphAtlas() : pixels_(static_cast<size_t>(kSize) * kSize, 0) {}

// The pointer refers to a map node, which later insertions do not move.
const GlyphAtlas::Entry* GlyphAtlas::Find(const FontSet& fonts, FontFace face, uint32_t codepoint) {
    auto key = std::make_pair(face, codepoint);
    if (auto it = entries_.find(key); it != entries_.end()) return &it->second;
    return Place(key, fonts.Get(face).RenderSdf(codepoint, kPixelHeight, kPadding));
}

void GlyphAtlas::Prepare(const FontSet& fonts,
                         const std::vector<std::pair<FontFace, uint32_t>>& glyphs) {
    // Duplicates are dropped here because a key may be requested many times in one batch and must
    // take atlas space once.
    std::vector<std::pair<FontFace, uint32_t>> missing;
    for (const auto& key : glyphs)
        if (!entries_.contains(key) &&
            std::find(missing.begin(), missing.end(), key) == missing.end())
            missing.push_back(key);
    if (missing.empty()) return;
    std::vector<Font::SdfGlyph> rendered(missing.size());
    // Each task writes only its own preallocated slot. Packing changes the shelf and the map, so
    // it waits for the serial loop below, which also keeps the order independent of thread timing.
    ParallelFor(missing.size(), [&](size_t i) {
        rendered[i] =
            fonts.Get(missing[i].first).RenderSdf(missing[i].second, kPixelHeight, kPadding);
    });
    for (size_t i = 0; i < missing.size(); ++i)
        if (!Place(missing[i], rendered[i])) return;  // full: later glyphs would not fit either
}

// Puts a rendered glyph on the current shelf (or a new one); null when the atlas is full.
const GlyphAtlas::Entry* GlyphAtlas::Place(std::pair<FontFace, uint32_t> key,
                                           const Font::SdfGlyph& glyph) {
    // A glyph without ink is stored with empty still true: it takes no space, and later lookups
    // find it without rendering again.
    Entry entry;
    if (glyph.width > 0 && glyph.height > 0) {
        // Starts a new shelf below the tallest glyph of the current one. At shelfX_ 1000 a glyph
        // 30 wide needs 1032 of 1024 texels, so it wraps.
        if (shelfX_ + glyph.width + kGap > kSize) {
            shelfX_ = 0;
            shelfY_ += shelfHeight_ + kGap;
            shelfHeight_ = 0;
        }
        // Keeps the row copies inside the image; the width test catches a glyph too wide even for
        // a fresh shelf.
        if (shelfY_ + glyph.height + kGap > kSize || glyph.width + kGap > kSize) return nullptr;
        const int x0 = shelfX_ + kGap, y0 = shelfY_ + kGap;
        for (int row = 0; row < glyph.height; ++row)
            std::memcpy(&pixels_[static_cast<size_t>(y0 + row) * kSize + static_cast<size_t>(x0)],
                        &glyph.pixels[static_cast<size_t>(row) * static_cast<size_t>(glyph.width)],
                        static_cast<size_t>(glyph.width));
        shelfX_ += glyph.width + kGap;
        shelfHeight_ = std::max(shelfHeight_, glyph.height);
        const float texel = 1.0f / static_cast<float>(kSize);
        entry.uvTopLeft = Vec2(static_cast<float>(x0), static_cast<float>(y0)) * texel;
        entry.uvBottomRight =
            Vec2(static_cast<float>(x0 + glyph.width), static_cast<float>(y0 + glyph.height)) *
            texel;
        // Converts pixels to fractions of a line: a box edge at 24 pixels becomes 0.5, which a
        // quad of size 20 draws 10 units from the pen. The box includes the padding margin.
        const float unit = 1.0f / kPixelHeight;
        entry.boxMin = Vec2(glyph.left, glyph.top - static_cast<float>(glyph.height)) * unit;
        entry.boxMax = Vec2(glyph.left + static_cast<float>(glyph.width), glyph.top) * unit;
        entry.empty = false;
        dirty_ = true;
    }
    return &entries_.emplace(key, entry).first->second;
}

}  // namespace Render
