#include "render/ui_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/scene.h"
#include "render/gl_program.h"

namespace Render {

using Engine::Color;
using Engine::Image;
using Engine::Label;
using Engine::Mat4;
using Engine::Vec2;
using Engine::Vec4;

// --- Resources ---------------------------------------------------------------------

bool UiResources::Init(std::string& error) {
    if (regular_.loaded() && bold_.loaded()) return true;
    if (!regular_.Load(EmbeddedFont(FontFace::Regular)) ||
        !bold_.Load(EmbeddedFont(FontFace::Bold))) {
        error = "UI renderer: the embedded DejaVu fonts could not be read";
        return false;
    }
    return true;
}

// A label's glyphs depend on its text alone (the face follows each run's size), so laying it
// out in any rect lists them all.
void UiResources::PaintGlyphsOf(const Engine::Scene& scene) {
    const FontSet set = fonts();
    std::vector<std::pair<FontFace, uint32_t>> keys;
    const auto visit = [&](const auto& self, const Engine::Node& node) -> void {
        for (const Label* label : node.GetAll<Label>())
            for (const TextQuad& q : LayoutText(Engine::ParseRichText(label->text, label->fontSize),
                                                label->fontSize, set, Vec2(1e6f), label->alignment)
                                         .quads)
                if (q.sprite.empty()) keys.emplace_back(q.face, q.codepoint);
        for (const Engine::Node* child : node.children())
            self(self, *child);
    };
    for (const Engine::Node* root : scene.roots())
        visit(visit, *root);
    glyphs.Prepare(set, keys);
}

// --- Mesh --------------------------------------------------------------------------

namespace {

// A quad's corners in the rect's local space and the matching texture corners.
struct QuadSpec {
    Vec2 lo, hi;
    Vec2 uvLo, uvHi;  // texture coordinates at lo and hi (v grows downwards in the atlas)
};

struct Style {
    Color tint;
    Color effect{0, 0, 0, 0};
    float mode = 0, halo = 0, shadowU = 0, shadowV = 0;
};

void PushQuad(const Mat4& world, const QuadSpec& q, const Style& s, std::vector<UiVertex>& out) {
    auto vertex = [&](float x, float y, float u, float v) {
        const Vec4 p = world * Vec4(x, y, 0, 1);
        out.push_back({p.x, p.y, u, v, s.tint.r, s.tint.g, s.tint.b, s.tint.a, s.effect.r,
                       s.effect.g, s.effect.b, s.effect.a, s.mode, s.halo, s.shadowU, s.shadowV});
    };
    vertex(q.lo.x, q.lo.y, q.uvLo.x, q.uvLo.y);
    vertex(q.hi.x, q.lo.y, q.uvHi.x, q.uvLo.y);
    vertex(q.hi.x, q.hi.y, q.uvHi.x, q.uvHi.y);
    vertex(q.lo.x, q.lo.y, q.uvLo.x, q.uvLo.y);
    vertex(q.hi.x, q.hi.y, q.uvHi.x, q.uvHi.y);
    vertex(q.lo.x, q.hi.y, q.uvLo.x, q.uvHi.y);
}

// Cuts a quad at x = cut, keeping its left part; false when nothing is left.
bool CropRight(QuadSpec& q, float cut) {
    if (cut <= q.lo.x) return false;
    if (cut < q.hi.x) {
        const float t = (cut - q.lo.x) / (q.hi.x - q.lo.x);
        q.uvHi.x = q.uvLo.x + (q.uvHi.x - q.uvLo.x) * t;
        q.hi.x = cut;
    }
    return true;
}

// Nine quads of a sliced sprite over [lo, hi], cut at x = cut.
void PushSliced(const Mat4& world, const Sprite& sprite, Vec2 lo, Vec2 hi, float cut,
                const Style& style, std::vector<UiVertex>& out) {
    const Vec2 size = hi - lo;
    const float inside = (sprite.border - sprite.outset) * sprite.refPerPixel;
    float k = 1;
    if (inside > 0) k = std::min({1.0f, size.x / (2 * inside), size.y / (2 * inside)});
    if (!(k > 0)) return;
    const float over = sprite.outset * sprite.refPerPixel * k;
    const float border = sprite.border * sprite.refPerPixel * k;
    const Vec2 uvBorder = sprite.border * (sprite.uvBottomRight - sprite.uvTopLeft) /
                          glm::max(sprite.pixels, Vec2(1));
    const float xs[4] = {lo.x - over, lo.x - over + border, hi.x + over - border, hi.x + over};
    const float ys[4] = {lo.y - over, lo.y - over + border, hi.y + over - border, hi.y + over};
    const Vec2 tl = sprite.uvTopLeft, br = sprite.uvBottomRight;
    const float us[4] = {tl.x, tl.x + uvBorder.x, br.x - uvBorder.x, br.x};
    const float vs[4] = {br.y, br.y - uvBorder.y, tl.y + uvBorder.y, tl.y};
    // The shadow overhang follows the cut, so a bar's fill keeps its rounded end.
    const float cutAt = cut >= hi.x ? xs[3] : cut;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            QuadSpec q{{xs[col], ys[row]},
                       {xs[col + 1], ys[row + 1]},
                       {us[col], vs[row]},
                       {us[col + 1], vs[row + 1]}};
            if (q.hi.x <= q.lo.x || q.hi.y <= q.lo.y) continue;
            if (CropRight(q, cutAt)) PushQuad(world, q, style, out);
        }
}

Color Multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Inline pictures keep the colour a player knows them by; others take the text's colour.
Color InlineTint(const std::string& sprite, Color text) {
    if (sprite == "gem") return {0.30f, 0.86f, 1, text.a};
    if (sprite == "heart") return {1, 0.38f, 0.42f, text.a};
    if (sprite == "star") return {1, 0.78f, 0.18f, text.a};
    return text;
}

// Light text gets a soft drop shadow; dark text a light halo.
Style TextStyle(Color c) {
    Style s;
    s.tint = c;
    s.mode = 1;
    const float luminance = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
    if (luminance > 0.6f) {
        s.effect = {0.06f, 0.05f, 0.18f, 0.45f * c.a};
        s.shadowU = 0.5f / GlyphAtlas::kSize;
        s.shadowV = 2.6f / GlyphAtlas::kSize;
    } else {
        s.effect = {1, 1, 1, 0.85f * c.a};
        s.halo = 0.13f;
    }
    return s;
}

}  // namespace

void UiMesh::AddImage(const Image& image, const Mat4& world, Vec2 size, Vec2 pivot,
                      std::vector<UiVertex>& out, bool dimmed) {
    if (!image.enabled() || image.sprite.empty() || !(image.color.a > 0)) return;
    const float fill = Engine::Clamp01(image.fillAmount);
    if (!(fill > 0) || !(size.x > 0) || !(size.y > 0)) return;
    const Sprite& sprite = res_.sprites.Find(image.sprite);
    const Vec2 lo = -pivot * size;
    Vec2 hi = lo + size;
    const float cut = lo.x + size.x * fill;
    Style style;
    style.tint = Multiply(image.color, sprite.color);
    if (dimmed) {
        // A button that takes no taps is drawn greyed out, so it does not look pressable.
        float grey = (style.tint.r + style.tint.g + style.tint.b) / 3;
        style.tint = {0.35f * style.tint.r + 0.65f * grey * 0.8f,
                      0.35f * style.tint.g + 0.65f * grey * 0.8f,
                      0.35f * style.tint.b + 0.65f * grey * 0.8f, style.tint.a};
    }
    if (sprite.sliced()) {
        // A part-filled bar keeps its rounded ends: it is drawn at least as long as it is
        // high and cut where the fill ends.
        if (fill < 1) hi.x = std::min(hi.x, std::max(cut, lo.x + std::min(size.x, size.y)));
        PushSliced(world, sprite, lo, hi, cut, style, out);
        return;
    }
    QuadSpec q{lo,
               hi,
               {sprite.uvTopLeft.x, sprite.uvBottomRight.y},
               {sprite.uvBottomRight.x, sprite.uvTopLeft.y}};
    if (CropRight(q, cut)) PushQuad(world, q, style, out);
}

namespace {

bool Shows(const Label& label) {
    return label.enabled() && !label.text.empty() && label.color.a > 0;
}

TextLayout LayOut(const Label& label, const FontSet& fonts, Vec2 size) {
    return LayoutText(Engine::ParseRichText(label.text, label.fontSize), label.fontSize, fonts,
                      size, label.alignment);
}

}  // namespace

void UiMesh::AddLabel(const Label& label, const Mat4& world, Vec2 size, Vec2 pivot,
                      std::vector<UiVertex>& out) {
    if (!Shows(label)) return;
    AddText(label, LayOut(label, res_.fonts(), size), world, size, pivot, out);
}

void UiMesh::AddText(const Label& label, const TextLayout& layout, const Mat4& world, Vec2 size,
                     Vec2 pivot, std::vector<UiVertex>& out) {
    const FontSet fonts = res_.fonts();
    const Vec2 origin = -pivot * size;
    const Style text = TextStyle(label.color);
    for (const TextQuad& q : layout.quads) {
        if (!q.sprite.empty()) {
            const Sprite& sprite = res_.sprites.Find(q.sprite);
            Style picture;
            picture.tint = Multiply(InlineTint(q.sprite, label.color), sprite.color);
            PushQuad(world,
                     {origin + q.boxMin,
                      origin + q.boxMax,
                      {sprite.uvTopLeft.x, sprite.uvBottomRight.y},
                      {sprite.uvBottomRight.x, sprite.uvTopLeft.y}},
                     picture, out);
            continue;
        }
        const GlyphAtlas::Entry* glyph = res_.glyphs.Find(fonts, q.face, q.codepoint);
        if (!glyph || glyph->empty) continue;
        PushQuad(world,
                 {origin + q.pen + glyph->boxMin * q.size,
                  origin + q.pen + glyph->boxMax * q.size,
                  {glyph->uvTopLeft.x, glyph->uvBottomRight.y},
                  {glyph->uvBottomRight.x, glyph->uvTopLeft.y}},
                 text, out);
    }
}

namespace {

// Whether `image` on its rect is a shade: the plain picture, whole, untinted by a dimmed
// button, and covering every pixel of a `screen`-sized layout without a turn.
bool IsShade(const Image& image, const Mat4& world, Vec2 size, Vec2 pivot, Vec2 screen,
             bool dimmed) {
    if (dimmed || image.sprite != "white" || !image.enabled() || image.fillAmount < 1 ||
        !(screen.x > 0) || !(screen.y > 0))
        return false;
    if (world[0][1] != 0 || world[1][0] != 0 || !(world[0][0] > 0) || !(world[1][1] > 0))
        return false;
    const Vec2 lo = -pivot * size, hi = lo + size;
    const Vec4 a = world * Vec4(lo, 0, 1), b = world * Vec4(hi, 0, 1);
    return a.x <= 0 && a.y <= 0 && b.x >= screen.x && b.y >= screen.y;
}

}  // namespace

// Every label is laid out first, so that the glyphs new to this frame are rasterised
// together (in parallel) before the quads are made.
std::vector<UiVertex> UiMesh::Build(Engine::Scene& scene, std::vector<FoldedShade>* folded) {
    const std::vector<Engine::LayoutItem> items = Engine::Layout(scene);
    const FontSet fonts = res_.fonts();
    std::vector<TextLayout> layouts;
    std::vector<std::pair<FontFace, uint32_t>> glyphs;
    for (const Engine::LayoutItem& item : items)
        for (const Label* label : item.node->GetAll<Label>()) {
            if (!Shows(*label)) continue;
            layouts.push_back(LayOut(*label, fonts, item.rect->rectSize()));
            for (const TextQuad& q : layouts.back().quads)
                if (q.sprite.empty()) glyphs.emplace_back(q.face, q.codepoint);
        }
    res_.glyphs.Prepare(fonts, glyphs);

    std::vector<UiVertex> out;
    const Vec2 screen(static_cast<float>(scene.input().screenWidth()),
                      static_cast<float>(scene.input().screenHeight()));
    size_t next = 0;
    for (const Engine::LayoutItem& item : items) {
        const Mat4& world = item.node->worldMatrix();
        const Vec2 size = item.rect->rectSize();
        const auto* button = item.node->Get<Engine::Button>();
        const bool dimmed = button && !button->interactable;
        for (const Image* image : item.node->GetAll<Image>()) {
            if (folded && image->color.a > 0 &&
                IsShade(*image, world, size, item.rect->pivot, screen, dimmed)) {
                const Color tint = Multiply(image->color, res_.sprites.Find(image->sprite).color);
                folded->push_back({out.size(), Dim::Of(tint)});
                continue;
            }
            AddImage(*image, world, size, item.rect->pivot, out, dimmed);
        }
        for (const Label* label : item.node->GetAll<Label>())
            if (Shows(*label)) AddText(*label, layouts[next++], world, size, item.rect->pivot, out);
    }
    return out;
}

// --- GL ----------------------------------------------------------------------------

namespace {

constexpr const char* kVertexShader = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aTint;
layout(location = 3) in vec4 aEffect;
layout(location = 4) in vec4 aParams;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vTint;
#ifdef GLYPHS
out vec4 vEffect;
out vec4 vParams;
#endif
void main() {
    vUv = aUv;
    vTint = aTint;
#ifdef GLYPHS
    vEffect = aEffect;
    vParams = aParams;
#endif
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Sprites are premultiplied; glyphs (GLYPHS) are distance fields (edge at 0.5) drawn with
// either a halo (params.y, distance units) or a drop shadow sampled at an offset
// (params.zw). Each has a program of its own, as a software driver would run both for
// every pixel of one that branched.
constexpr const char* kFragmentShader = R"(#version 300 es
precision mediump float;
uniform sampler2D uPictures;
uniform vec4 uDim;  // the shades drawn after it (rgb * a + alpha * rgb), folded in
in vec2 vUv;
in vec4 vTint;
#ifdef GLYPHS
in vec4 vEffect;
in vec4 vParams;
#endif
out vec4 outColor;
void main() {
#ifndef GLYPHS
    outColor = texture(uPictures, vUv) * vec4(vTint.rgb * vTint.a, vTint.a);
#else
    const float edge = 0.502;
    float d = texture(uPictures, vUv).r;
    float w = max(fwidth(d) * 0.6, 0.004);
    float fill = smoothstep(edge - w, edge + w, d);
    float effect;
    if (vParams.y > 0.0) {
        effect = smoothstep(edge - vParams.y - w - 0.05, edge - vParams.y + w, d);
    } else {
        float s = texture(uPictures, vUv - vParams.zw).r;
        effect = smoothstep(edge - 0.12 - w, edge + 0.06 + w, s);
    }
    vec4 text = vec4(vTint.rgb, 1.0) * (vTint.a * fill);
    vec4 glow = vec4(vEffect.rgb, 1.0) * (vEffect.a * effect);
    outColor = text + glow * (1.0 - text.a);
#endif
    outColor.rgb = outColor.rgb * uDim.a + outColor.a * uDim.rgb;
}
)";

// The next smaller mipmap level of an RGBA8 image `w` x `h` texels: each texel the average
// of the 2 x 2 it covers, clamped at an odd edge (the atlas is premultiplied, so plain
// averages are right). Made here because the software GL drivers take far longer over
// glGenerateMipmap.
std::vector<uint8_t> HalfSize(const std::vector<uint8_t>& src, int w, int h) {
    const int hw = std::max(1, w / 2), hh = std::max(1, h / 2);
    std::vector<uint8_t> out(static_cast<size_t>(hw) * hh * 4);
    const auto at = [&](int x, int y) {
        return &src[(static_cast<size_t>(std::min(y, h - 1)) * w + std::min(x, w - 1)) * 4];
    };
    for (int y = 0; y < hh; ++y)
        for (int x = 0; x < hw; ++x) {
            const uint8_t* a = at(2 * x, 2 * y);
            const uint8_t* b = at(2 * x + 1, 2 * y);
            const uint8_t* c = at(2 * x, 2 * y + 1);
            const uint8_t* d = at(2 * x + 1, 2 * y + 1);
            uint8_t* dst = &out[(static_cast<size_t>(y) * hw + x) * 4];
            for (int k = 0; k < 4; ++k)
                dst[k] = static_cast<uint8_t>((a[k] + b[k] + c[k] + d[k] + 2) / 4);
        }
    return out;
}

// Every mipmap level below a w x h RGBA8 image, largest first, down to 1 x 1.
std::vector<std::vector<uint8_t>> Mipmaps(const std::vector<uint8_t>& pixels, int w, int h) {
    std::vector<std::vector<uint8_t>> levels;
    for (const std::vector<uint8_t>* above = &pixels; w > 1 || h > 1; above = &levels.back()) {
        levels.push_back(HalfSize(*above, w, h));
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    return levels;
}

// Uploads an RGBA8 image and the mipmap levels below it (Mipmaps) into the bound texture.
void UploadWithMipmaps(const std::vector<uint8_t>& pixels, int w, int h,
                       const std::vector<std::vector<uint8_t>>& mips) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (size_t mip = 0; mip < mips.size(); ++mip) {
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(mip + 1), GL_RGBA8, w, h, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, mips[mip].data());
    }
}

GLuint Texture(GLint minFilter) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

}  // namespace

struct UiRenderer::Gl {
    GlProgram sprites, glyphs;
    GLint spritesScreen = -1, glyphsScreen = -1, spritesDim = -1, glyphsDim = -1;
    GlMesh quads;
    GLuint spriteTexture = 0, glyphTexture = 0;
    bool spritesUploaded = false, glyphsUploaded = false;
    std::vector<UiVertex> vertices;

    ~Gl() {
        if (spriteTexture) glDeleteTextures(1, &spriteTexture);
        if (glyphTexture) glDeleteTextures(1, &glyphTexture);
    }
};

UiRenderer::UiRenderer() = default;

// Made on first use: the built-in pictures are painted then, on the thread that first asks.
UiResources& UiRenderer::Resources() {
    if (!res_) res_ = std::make_unique<UiResources>();
    return *res_;
}
UiRenderer::~UiRenderer() = default;

bool UiRenderer::Init(std::string& error) {
    gl_.reset();
    if (!glGetString(GL_VERSION)) {
        error = "UI renderer: no current OpenGL ES context";
        return false;
    }
    if (!Resources().Init(error)) return false;
    auto gl = std::make_unique<Gl>();
    if (!gl->sprites.Build(kVertexShader, kFragmentShader, "", "interface picture", error) ||
        !gl->glyphs.Build(kVertexShader, kFragmentShader, "#define GLYPHS 1\n", "interface text",
                          error)) {
        error = "UI renderer: " + error;
        return false;
    }
    for (GlProgram* p : {&gl->sprites, &gl->glyphs}) {
        glUseProgram(p->id());
        glUniform1i(p->Uniform("uPictures"), 0);
    }
    gl->spritesScreen = gl->sprites.Uniform("uScreen");
    gl->glyphsScreen = gl->glyphs.Uniform("uScreen");
    gl->spritesDim = gl->sprites.Uniform("uDim");
    gl->glyphsDim = gl->glyphs.Uniform("uDim");
    glUseProgram(0);

    const GLsizei stride = sizeof(UiVertex);
    gl->quads = GlMesh(nullptr, 0, stride,
                       {{0, 2, offsetof(UiVertex, x)},
                        {1, 2, offsetof(UiVertex, u)},
                        {2, 4, offsetof(UiVertex, r)},
                        {3, 4, offsetof(UiVertex, er)},
                        {4, 4, offsetof(UiVertex, mode)}},
                       {});

    gl->spriteTexture = Texture(GL_LINEAR_MIPMAP_NEAREST);
    gl->glyphTexture = Texture(GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (GLenum fault = glGetError(); fault != GL_NO_ERROR) {
        error = "UI renderer: GL error " + std::to_string(fault) + " while setting up";
        return false;
    }
    gl_ = std::move(gl);
    // Pictures painted ahead go up at once, while little else is held: their CPU copies (the
    // atlas and its mipmaps) are freed before the first frame has the driver build the
    // programs' variants, instead of being held on top of all that.
    if (spriteMipsOf_ >= 0) Upload();
    return true;
}

void UiRenderer::Paint(const Engine::Scene& scene) {
    std::string error;
    if (!Resources().Init(error)) return;  // Init says so
    SpriteAtlas& sprites = res_->sprites;
    sprites.Prepare();
    spriteMips_ = Mipmaps(sprites.pixels(), sprites.width(), sprites.height());
    spriteMipsOf_ = sprites.paintings();
    res_->PaintGlyphsOf(scene);
}

void UiRenderer::Upload() {
    SpriteAtlas& sprites = res_->sprites;
    if (sprites.dirty() || !gl_->spritesUploaded) {
        sprites.Prepare();
        // Paint's mipmaps serve unless a picture was painted since.
        if (spriteMipsOf_ != sprites.paintings())
            spriteMips_ = Mipmaps(sprites.pixels(), sprites.width(), sprites.height());
        glBindTexture(GL_TEXTURE_2D, gl_->spriteTexture);
        UploadWithMipmaps(sprites.pixels(), sprites.width(), sprites.height(), spriteMips_);
        spriteMips_ = {};
        spriteMipsOf_ = -1;
        // The GPU holds the pictures now; the descriptions can paint them again if needed.
        sprites.ReleasePixels();
        sprites.ClearDirty();
        gl_->spritesUploaded = true;
    }
    GlyphAtlas& glyphs = res_->glyphs;
    if (glyphs.dirty() || !gl_->glyphsUploaded) {
        glBindTexture(GL_TEXTURE_2D, gl_->glyphTexture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, GlyphAtlas::kSize, GlyphAtlas::kSize, 0, GL_RED,
                     GL_UNSIGNED_BYTE, glyphs.pixels().data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glyphs.ClearDirty();
        gl_->glyphsUploaded = true;
    }
}

void UiRenderer::Prepare(const Engine::Scene& scene, bool foldShades) {
    folded_.clear();
    worldDim_ = {};
    prepared_ = false;
    if (!gl_) return;
    // Layout writes the rect nodes' positions, exactly as the frame's own layout does.
    Engine::Scene& laidOut = const_cast<Engine::Scene&>(scene);
    res_->sprites.Prepare();  // pictures registered since the last frame
    gl_->vertices = UiMesh(*res_).Build(laidOut, foldShades ? &folded_ : nullptr);
    // The world lies under everything: every shade dims it, the earlier first.
    for (const FoldedShade& s : folded_)
        worldDim_ = worldDim_.Then(s.dim);
    prepared_ = true;
}

void UiRenderer::Draw(const Engine::Scene& scene, int widthPx, int heightPx) {
    lastQuads_ = 0;
    if (!gl_ || widthPx <= 0 || heightPx <= 0) return;
    if (!prepared_) Prepare(scene, false);
    prepared_ = false;
    if (gl_->vertices.empty()) return;
    Upload();

    const Engine::Input& input = scene.input();
    const float layoutW = input.screenWidth() > 0 ? static_cast<float>(input.screenWidth())
                                                  : static_cast<float>(widthPx);
    const float layoutH = input.screenHeight() > 0 ? static_cast<float>(input.screenHeight())
                                                   : static_cast<float>(heightPx);
    const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
    glViewport(0, 0, widthPx, heightPx);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    gl_->quads.Stream(gl_->vertices.data(), gl_->vertices.size() * sizeof(UiVertex));
    for (GlProgram* p : {&gl_->sprites, &gl_->glyphs}) {
        glUseProgram(p->id());
        glUniform2f(p == &gl_->sprites ? gl_->spritesScreen : gl_->glyphsScreen, layoutW, layoutH);
    }
    // What each quad is dimmed by: the folded shades drawn after it, in their order
    // (after[i]: shade i and every later one).
    std::vector<Dim> after(folded_.size() + 1);
    for (size_t i = folded_.size(); i-- > 0;)
        after[i] = folded_[i].dim.Then(after[i + 1]);
    size_t shade = 0;  // the first folded shade not yet passed
    Dim set[2] = {Dim{Engine::Vec3(-1), -1}, Dim{Engine::Vec3(-1), -1}};  // per program
    // In draw order, one run of pictures or of glyphs at a time, each run also ending where
    // a folded shade stood.
    const std::vector<UiVertex>& v = gl_->vertices;
    for (size_t first = 0; first < v.size();) {
        while (shade < folded_.size() && folded_[shade].vertex <= first)
            ++shade;
        const size_t stop = shade < folded_.size() ? folded_[shade].vertex : v.size();
        const bool glyphs = v[first].mode > 0.5f;
        size_t end = first + 6;
        while (end < stop && (v[end].mode > 0.5f) == glyphs)
            end += 6;
        glUseProgram(glyphs ? gl_->glyphs.id() : gl_->sprites.id());
        const Dim& dim = after[shade];
        const int which = glyphs ? 1 : 0;
        if (dim.add != set[which].add || dim.keep != set[which].keep) {
            glUniform4f(glyphs ? gl_->glyphsDim : gl_->spritesDim, dim.add.x, dim.add.y, dim.add.z,
                        dim.keep);
            set[which] = dim;
        }
        glBindTexture(GL_TEXTURE_2D, glyphs ? gl_->glyphTexture : gl_->spriteTexture);
        // The quads' vertices stay bound from the first run on.
        gl_->quads.DrawRange(static_cast<GLint>(first), static_cast<GLsizei>(end - first),
                             first > 0);
        first = end;
    }
    lastQuads_ = static_cast<int>(v.size() / 6);

    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    glDisable(GL_BLEND);
    if (depth) glEnable(GL_DEPTH_TEST);
}

}  // namespace Render
