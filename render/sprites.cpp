#include "render/sprites.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "render/parallel.h"

namespace Render {

using Engine::Color;
using Engine::Vec2;
using Engine::Vec4;

// --- Raster ----------------------------------------------------------------------

Raster::Raster(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width * height), Vec4(0)) {}

void Raster::Blend(int x, int y, Color color, float coverage) {
    const float a = color.a * std::clamp(coverage, 0.0f, 1.0f);
    if (a <= 0) return;
    Vec4& dst = pixels_[static_cast<size_t>(y * width_ + x)];
    dst = Vec4(color.r * a, color.g * a, color.b * a, a) + dst * (1 - a);
}

void Raster::Fill(const Distance& shape, Color color) {
    Fill(shape, [color](Vec2) { return color; });
}

void Raster::Fill(const Distance& shape, const std::function<Color(Vec2)>& color) {
    Cover(shape, 0.5f, [&](int x, int y, Vec2 p, float d) {
        if (d < 0.5f) Blend(x, y, color(p), 0.5f - d);
    });
}

void Raster::Shadow(const Distance& shape, float blur, Color color) {
    Cover(shape, blur, [&](int x, int y, Vec2, float d) {
        const float t = std::clamp((d + blur) / (2 * blur), 0.0f, 1.0f);
        Blend(x, y, color, 1 - t * t * (3 - 2 * t));
    });
}

// Visits the pixels within `reach` of the shape. Distances grow by at most one pixel per
// pixel, so a tile whose centre lies farther out than its half diagonal plus the reach holds
// no such pixel and is skipped whole.
void Raster::Cover(const Distance& shape, float reach,
                   const std::function<void(int, int, Vec2, float)>& paint) {
    constexpr int kTile = 8;
    const float halfDiagonal = kTile * 0.7072f;
    for (int ty = 0; ty < height_; ty += kTile)
        for (int tx = 0; tx < width_; tx += kTile) {
            const Vec2 centre(static_cast<float>(tx) + kTile / 2.0f,
                              static_cast<float>(ty) + kTile / 2.0f);
            if (shape(centre) > halfDiagonal + reach) continue;
            for (int y = ty; y < std::min(ty + kTile, height_); ++y)
                for (int x = tx; x < std::min(tx + kTile, width_); ++x) {
                    const Vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
                    paint(x, y, p, shape(p));
                }
        }
}

Vec4 Raster::At(int x, int y) const {
    return pixels_[static_cast<size_t>(y * width_ + x)];
}

std::vector<uint8_t> Raster::ToRgba8() const {
    std::vector<uint8_t> out(static_cast<size_t>(width_ * height_) * 4);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const Vec4 p = At(x, height_ - 1 - y);
            uint8_t* dst = &out[static_cast<size_t>(y * width_ + x) * 4];
            for (int c = 0; c < 4; ++c)
                dst[c] = static_cast<uint8_t>(std::lround(std::clamp(p[c], 0.0f, 1.0f) * 255));
        }
    return out;
}

// --- Distance functions (pixels, negative inside) ----------------------------------

namespace {

using Distance = Raster::Distance;

float RoundBox(Vec2 p, Vec2 centre, Vec2 half, float radius) {
    const Vec2 q = glm::abs(p - centre) - half + Vec2(radius);
    return glm::length(glm::max(q, Vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

float Circle(Vec2 p, Vec2 centre, float radius) {
    return glm::length(p - centre) - radius;
}

float Capsule(Vec2 p, Vec2 a, Vec2 b, float radius) {
    const Vec2 pa = p - a, ba = b - a;
    const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - radius;
}

// A five-pointed star of outer radius `r`, its inner corners at `inner` of it.
float Star(Vec2 p, float r, float inner) {
    const Vec2 k1(0.809016994f, -0.587785252f);
    const Vec2 k2(-k1.x, k1.y);
    p.x = std::abs(p.x);
    p -= 2.0f * std::max(glm::dot(k1, p), 0.0f) * k1;
    p -= 2.0f * std::max(glm::dot(k2, p), 0.0f) * k2;
    p.x = std::abs(p.x);
    p.y -= r;
    const Vec2 ba = inner * Vec2(-k1.y, k1.x) - Vec2(0, 1);
    const float h = std::clamp(glm::dot(p, ba) / glm::dot(ba, ba), 0.0f, r);
    const float side = p.y * ba.x - p.x * ba.y;
    return glm::length(p - ba * h) * (side < 0 ? -1.0f : 1.0f);
}

// A heart with its tip at the origin, about 1.1 high and 1.2 wide.
float Heart(Vec2 p) {
    p.x = std::abs(p.x);
    auto dot2 = [](Vec2 v) { return glm::dot(v, v); };
    if (p.y + p.x > 1.0f) return std::sqrt(dot2(p - Vec2(0.25f, 0.75f))) - std::sqrt(2.0f) / 4;
    const float d = std::min(dot2(p - Vec2(0, 1)), dot2(p - 0.5f * std::max(p.x + p.y, 0.0f)));
    return std::sqrt(d) * (p.x - p.y < 0 ? -1.0f : 1.0f);
}

template <size_t N>
float Polygon(Vec2 p, const std::array<Vec2, N>& v) {
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1;
    for (size_t i = 0, j = N - 1; i < N; j = i, ++i) {
        const Vec2 e = v[j] - v[i], w = p - v[i];
        const Vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

Color Grey(float v, float a = 1) {
    return {v, v, v, a};
}

constexpr Color kShadowInk{0.05f, 0.04f, 0.16f, 1};

// A tintable rounded shape: a darker rim `rim` pixels wide around a white face.
void Sticker(Raster& r, const Distance& shape, float rim, float rimShade = 0.8f) {
    r.Fill(shape, Grey(rimShade));
    r.Fill([&](Vec2 p) { return shape(p) + rim; }, Grey(1));
}

// --- The pictures -------------------------------------------------------------------

constexpr int kIcon = 192;
const Vec2 kIconCentre(kIcon / 2.0f);

// A window: a soft drop shadow, then a face with a faint rim.
Raster Panel(int cell, float pad, float radius) {
    Raster r(cell, cell);
    const Vec2 c(static_cast<float>(cell) / 2);
    const Vec2 half = c - Vec2(pad);
    r.Shadow([&](Vec2 p) { return RoundBox(p, c - Vec2(0, 10), half, radius); }, 16,
             Color{kShadowInk.r, kShadowInk.g, kShadowInk.b, 0.32f});
    Sticker(
        r, [&](Vec2 p) { return RoundBox(p, c, half, radius); }, 6, 0.9f);
    return r;
}

// A button: shadow, a darker lip along its bottom and a face that brightens towards the top.
Raster Button(int cell, float pad, float radius, float lip) {
    Raster r(cell, cell);
    const float size = static_cast<float>(cell);
    const Vec2 c(size / 2);
    const Vec2 half = c - Vec2(pad);
    r.Shadow([&](Vec2 p) { return RoundBox(p, c - Vec2(0, 6), half, radius); }, 10,
             Color{kShadowInk.r, kShadowInk.g, kShadowInk.b, 0.35f});
    r.Fill([&](Vec2 p) { return RoundBox(p, c, half, radius); }, Grey(0.7f));
    const float bottom = pad + lip, top = size - pad;
    const Vec2 faceCentre(c.x, (bottom + top) / 2), faceHalf(half.x, (top - bottom) / 2);
    r.Fill([&](Vec2 p) { return RoundBox(p, faceCentre, faceHalf, radius); },
           [&](Vec2 p) {
               const float t = std::clamp((p.y - bottom) / (top - bottom), 0.0f, 1.0f);
               return Grey(0.86f + 0.14f * std::sqrt(t));
           });
    return r;
}

Raster Pill(int cell) {
    Raster r(cell, cell);
    const Vec2 c(static_cast<float>(cell) / 2);
    r.Fill([&](Vec2 p) { return Circle(p, c, c.x - 1); }, Grey(1));
    return r;
}

Raster Solid() {
    Raster r(8, 8);
    r.Fill([](Vec2) { return -8.0f; }, Grey(1));
    return r;
}

Raster Fallback() {
    Raster r(96, 96);
    const Vec2 c(48);
    r.Fill([&](Vec2 p) { return RoundBox(p, c, Vec2(47), 30); }, Grey(1));
    return r;
}

Raster Dot() {
    Raster r(64, 64);
    r.Fill([](Vec2 p) { return Circle(p, Vec2(32), 30); }, Grey(1));
    return r;
}

Raster PauseIcon() {
    Raster r(kIcon, kIcon);
    const Vec2 c = kIconCentre;
    r.Fill(
        [&](Vec2 p) {
            return std::min(RoundBox(p, c - Vec2(36, 0), Vec2(22, 72), 12),
                            RoundBox(p, c + Vec2(36, 0), Vec2(22, 72), 12));
        },
        Grey(1));
    return r;
}

Raster HeartIcon() {
    Raster r(kIcon, kIcon);
    const float s = 150;
    const Vec2 tip(kIconCentre.x, kIconCentre.y - 82);
    Sticker(
        r, [&](Vec2 p) { return Heart((p - tip) / s) * s; }, 9);
    return r;
}

Raster StarIcon() {
    Raster r(kIcon, kIcon);
    const Vec2 c = kIconCentre - Vec2(0, 6);
    Sticker(
        r, [&](Vec2 p) { return Star(p - c, 84, 0.52f) - 8; }, 10);
    return r;
}

// A cut gem: crown facets above the girdle, pavilion facets down to the point, in shades
// that the tint turns into one coloured stone.
Raster GemIcon() {
    Raster r(kIcon, kIcon);
    const Vec2 c = kIconCentre;
    auto at = [&](float x, float y) { return c + Vec2(x, y) * 84.0f; };
    const std::array<Vec2, 5> outline{at(-0.5f, 0.62f), at(-0.98f, 0.16f), at(0, -0.9f),
                                      at(0.98f, 0.16f), at(0.5f, 0.62f)};
    r.Fill([&](Vec2 p) { return Polygon(p, outline) - 5; }, Grey(0.55f));
    const float inset = -1.5f;
    auto facet = [&](std::array<Vec2, 3> v, float shade) {
        r.Fill([&, v](Vec2 p) { return Polygon(p, v) - inset; }, Grey(shade));
    };
    auto quad = [&](std::array<Vec2, 4> v, float shade) {
        r.Fill([&, v](Vec2 p) { return Polygon(p, v) - inset; }, Grey(shade));
    };
    const Vec2 tl = at(-0.5f, 0.62f), tr = at(0.5f, 0.62f), l = at(-0.98f, 0.16f),
               rr = at(0.98f, 0.16f), b = at(0, -0.9f);
    const Vec2 ml = at(-0.3f, 0.16f), mr = at(0.3f, 0.16f);
    facet({tl, l, ml}, 0.86f);
    quad({tl, ml, mr, tr}, 1.0f);
    facet({tr, mr, rr}, 0.78f);
    facet({l, b, ml}, 0.74f);
    facet({ml, b, mr}, 0.92f);
    facet({mr, b, rr}, 0.64f);
    return r;
}

Raster CloseIcon() {
    Raster r(kIcon, kIcon);
    const Vec2 c = kIconCentre;
    r.Fill(
        [&](Vec2 p) {
            return std::min(Capsule(p, c + Vec2(-52, -52), c + Vec2(52, 52), 17),
                            Capsule(p, c + Vec2(-52, 52), c + Vec2(52, -52), 17));
        },
        Grey(1));
    return r;
}

Raster ArrowIcon(float direction) {
    Raster r(kIcon, kIcon);
    const Vec2 c = kIconCentre;
    const Vec2 tip = c + Vec2(-34 * direction, 0);
    const Vec2 back = c + Vec2(30 * direction, 0);
    r.Fill(
        [&](Vec2 p) {
            return std::min(Capsule(p, tip, back + Vec2(0, 62), 18),
                            Capsule(p, tip, back - Vec2(0, 62), 18));
        },
        Grey(1));
    return r;
}

Raster PlayIcon() {
    Raster r(kIcon, kIcon);
    const Vec2 c = kIconCentre;
    const std::array<Vec2, 3> tri{c + Vec2(-44, 70), c + Vec2(-44, -70), c + Vec2(70, 0)};
    r.Fill([&](Vec2 p) { return Polygon(p, tri) - 10; }, Grey(1));
    return r;
}

Raster CheckIcon() {
    Raster r(kIcon, kIcon);
    const Vec2 c = kIconCentre;
    r.Fill(
        [&](Vec2 p) {
            return std::min(Capsule(p, c + Vec2(-60, 4), c + Vec2(-18, -40), 17),
                            Capsule(p, c + Vec2(-18, -40), c + Vec2(62, 48), 17));
        },
        Grey(1));
    return r;
}

// A shopping bag: a rounded body with a handle.
Raster ShopIcon() {
    Raster r(kIcon, kIcon);
    const Vec2 c = kIconCentre;
    const Vec2 handle = c + Vec2(0, 36);
    r.Fill(
        [&](Vec2 p) { return std::max(std::abs(Circle(p, handle, 36)) - 10, handle.y - 10 - p.y); },
        Grey(1));
    r.Fill([&](Vec2 p) { return RoundBox(p, c - Vec2(0, 22), Vec2(70, 58), 16); }, Grey(1));
    r.Fill([&](Vec2 p) { return Circle(p, c + Vec2(-30, 6), 8); }, Grey(0.72f));
    r.Fill([&](Vec2 p) { return Circle(p, c + Vec2(30, 6), 8); }, Grey(0.72f));
    return r;
}

// A padlock, drawn dark on a pale locked tile.
void Padlock(Raster& r, Vec2 c, float shade) {
    const Vec2 shackle = c + Vec2(0, 18);
    r.Fill(
        [&](Vec2 p) {
            const float arch = std::max(std::abs(Circle(p, shackle, 30)) - 9, shackle.y - 4 - p.y);
            return std::min(arch, Capsule(p, shackle + Vec2(-30, -4), shackle + Vec2(-30, -30), 9));
        },
        Grey(shade));
    r.Fill([&](Vec2 p) { return Capsule(p, shackle + Vec2(30, -4), shackle + Vec2(30, -20), 9); },
           Grey(shade));
    r.Fill([&](Vec2 p) { return RoundBox(p, c - Vec2(0, 30), Vec2(48, 38), 10); }, Grey(shade));
    r.Fill([&](Vec2 p) { return Capsule(p, c - Vec2(0, 22), c - Vec2(0, 40), 7); }, Grey(0.9f));
}

Raster Tile(bool locked) {
    const int cell = 224;
    Raster r(cell, cell);
    const Vec2 c(cell / 2.0f);
    r.Shadow([&](Vec2 p) { return RoundBox(p, c - Vec2(0, 6), Vec2(98), 34); }, 8,
             Color{kShadowInk.r, kShadowInk.g, kShadowInk.b, 0.25f});
    Sticker(
        r, [&](Vec2 p) { return RoundBox(p, c, Vec2(100), 34); }, 7, locked ? 0.74f : 0.86f);
    if (locked) {
        r.Fill([&](Vec2 p) { return RoundBox(p, c, Vec2(93), 28); }, Grey(0.88f));
        Padlock(r, c, 0.6f);
    }
    return r;
}

// The roulette highlight: a glowing rounded ring.
Raster TileGlow() {
    const int cell = 224;
    Raster r(cell, cell);
    const Vec2 c(cell / 2.0f);
    auto ring = [&](Vec2 p) { return std::abs(RoundBox(p, c, Vec2(94), 36)) - 5; };
    r.Shadow(ring, 14, Grey(1, 0.7f));
    r.Fill(ring, Grey(1));
    return r;
}

// Rays from the centre, fading outwards: a halo behind a button.
Raster Sunburst() {
    const int cell = 224;
    Raster r(cell, cell);
    const Vec2 c(cell / 2.0f);
    constexpr int kRays = 12;
    r.Fill(
        [&](Vec2 p) {
            const Vec2 d = p - c;
            const float radius = glm::length(d);
            if (radius > c.x - 2) return radius - (c.x - 2);
            const float sector = 2 * 3.14159265f / kRays;
            float angle = std::atan2(d.y, d.x);
            angle = std::fmod(angle + 4 * 3.14159265f, sector) - sector / 2;
            const float halfWidth = sector * 0.27f;
            const float off = std::clamp(std::abs(angle) - halfWidth, -1.5f, 1.5f);
            return std::sin(off) * std::max(radius, 1.0f);
        },
        [&](Vec2 p) {
            const float t = std::clamp(glm::length(p - c) / (c.x - 2), 0.0f, 1.0f);
            return Grey(1, (1 - t) * (1 - t) * 0.9f + 0.1f * (1 - t));
        });
    return r;
}

// --- Registered pictures ----------------------------------------------------------

float Ellipse(Vec2 p, Vec2 centre, Vec2 half) {
    // Not an exact distance, but one that grows by about a pixel per pixel near the edge.
    const Vec2 q = (p - centre) / glm::max(half, Vec2(1e-3f));
    const float k = glm::length(q);
    const float grad = glm::length(q / glm::max(half, Vec2(1e-3f)));
    return grad > 1e-6f ? (k - 1) * k / grad : -std::min(half.x, half.y);
}

// The distance of one layer, in pixels, for a grid of `k` pixels per unit about `centre`.
float ShapeDistance(const Engine::PictureShape& s, Vec2 p, Vec2 centre, float k) {
    using Kind = Engine::PictureShape::Kind;
    const auto at = [&](Vec2 v) { return centre + v * k; };
    switch (s.kind) {
        case Kind::Circle:
            return Circle(p, at(s.a), s.radius * k);
        case Kind::Ellipse:
            return Ellipse(p, at(s.a), s.b * k);
        case Kind::RoundBox:
            return RoundBox(p, at(s.a), s.b * k, s.radius * k);
        case Kind::Capsule:
            return Capsule(p, at(s.a), at(s.b), s.radius * k);
        case Kind::Triangle:
            return Polygon(p, std::array<Vec2, 3>{at(s.a), at(s.b), at(s.c)}) - s.radius * k;
    }
    return 1e9f;
}

// The layer's fill at `p` (grid units), its pattern over its colour.
Color ShapeColor(const Engine::PictureShape& s, Vec2 grid) {
    using Engine::Pattern;
    const float scale = std::max(s.patternScale, 1e-3f);
    const Vec2 dir =
        glm::length(s.patternDirection) > 1e-6f ? glm::normalize(s.patternDirection) : Vec2(0, 1);
    float m = 0;
    switch (s.pattern) {
        case Pattern::Stripes:
            m = std::clamp(std::sin(6.2831853f * glm::dot(grid, dir) / scale) * 3 + 0.5f, 0.0f,
                           1.0f);
            break;
        case Pattern::Spots: {
            const Vec2 uv = grid / scale;
            const Vec2 cell = glm::floor(uv);
            const float h =
                std::fmod(std::abs(cell.x * 12.9898f + cell.y * 78.233f) * 43.758f, 1.0f);
            const Vec2 centre =
                cell + Vec2(0.5f) + (Vec2(h, std::fmod(h * 7.31f, 1.0f)) - 0.5f) * 0.4f;
            m = std::clamp((0.27f - glm::length(uv - centre)) * scale * 1.5f + 0.5f, 0.0f, 1.0f);
            break;
        }
        case Pattern::Gradient:
            // About the shape's own centre (or first point).
            m = std::clamp(glm::dot(grid - s.a, dir) / (2 * scale) + 0.5f, 0.0f, 1.0f);
            m = m * m * (3 - 2 * m);
            break;
        case Pattern::Checker: {
            const Vec2 c = glm::floor(grid / scale);
            m = std::fmod(std::abs(c.x + c.y), 2.0f);
            break;
        }
        default:
            break;
    }
    const Color& a = s.color;
    const Color& b = s.patternColor;
    return {a.r + (b.r - a.r) * m, a.g + (b.g - a.g) * m, a.b + (b.b - a.b) * m,
            a.a + (b.a - a.a) * m};
}

constexpr int kGap = 4;  // empty texels between cells, for filtering and mipmaps

}  // namespace

Raster PaintPicture(const Engine::Picture& picture, int cell) {
    Raster r(cell, cell);
    const float k = static_cast<float>(cell) / 192.0f;
    const Vec2 centre(static_cast<float>(cell) / 2);
    for (const Engine::PictureShape& shape : picture.shapes) {
        const auto distance = [&](Vec2 p) { return ShapeDistance(shape, p, centre, k); };
        const auto fill = [&](Vec2 p) { return ShapeColor(shape, (p - centre) / k); };
        if (shape.rim > 0) {
            r.Fill(distance, [&](Vec2 p) {
                Color c = fill(p);
                return Color{c.r * 0.62f, c.g * 0.6f, c.b * 0.66f, c.a};
            });
            r.Fill([&](Vec2 p) { return distance(p) + shape.rim * k; }, fill);
        } else {
            r.Fill(distance, fill);
        }
    }
    return r;
}

// --- Atlas -------------------------------------------------------------------------

// Added row by row in rows of like height, so the shelves of the atlas pack tightly. The
// pictures are painted side by side on several threads, then placed in this order.
SpriteAtlas::SpriteAtlas() {
    recipes_ = {
        {"panel_round", [] { return Panel(232, 28, 64); }, 28 + 64 + 6, 28},
        {"button_round", [] { return Button(216, 22, 54, 12); }, 22 + 54 + 12, 22},
        {"tile_locked", [] { return Tile(true); }},
        {"tile_owned", [] { return Tile(false); }},
        {"sunburst", Sunburst},
        {"tile_glow", TileGlow},
        {"bar_round", [] { return Pill(128); }, 64, 0, 4},
        {"fallback", Fallback, 46, 0, 0.7f},
        {"dot", Dot},
        {"white", Solid},
        {"pause", PauseIcon},
        {"heart", HeartIcon},
        {"star", StarIcon},
        {"gem", GemIcon},
        {"close", CloseIcon},
        {"arrow_left", [] { return ArrowIcon(1); }},
        {"arrow_right", [] { return ArrowIcon(-1); }},
        {"play", PlayIcon},
        {"check", CheckIcon},
        {"shop", ShopIcon},
    };
    builtIns_ = recipes_.size();
    Prepare();
}

void SpriteAtlas::SetPicture(const std::string& name, const Engine::Picture& picture) {
    recipes_.push_back({name, [picture] { return PaintPicture(picture, kPictureCell); }});
}

void SpriteAtlas::Prepare() {
    if (painted_ == recipes_.size()) return;  // nothing new
    if (released_) {
        // Everything again, from the top.
        released_ = false;
        painted_ = 0;
        shelfX_ = shelfY_ = shelfHeight_ = 0;
        height_ = 0;
        pixels_.clear();
        sprites_.clear();
        origins_.clear();
    }
    if (painted_ < recipes_.size()) PaintFrom(painted_);
}

void SpriteAtlas::ReleasePixels() {
    pixels_.clear();
    pixels_.shrink_to_fit();
    released_ = true;
}

void SpriteAtlas::PaintFrom(size_t first) {
    struct Painted {
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;
    };
    const size_t count = recipes_.size() - first;
    std::vector<Painted> painted(count);
    ParallelFor(count, [&](size_t i) {
        const Raster r = recipes_[first + i].paint();
        painted[i] = {r.width(), r.height(), r.ToRgba8()};
    });
    // Every new cell is placed first, so that the atlas grows once, to the height they all
    // need; each picture is dropped once it is copied in.
    std::vector<Vec2> origins(count);
    int needed = height_;
    for (size_t i = 0; i < count; ++i)
        origins[i] = Place(recipes_[first + i], painted[i].width, painted[i].height, needed);
    SetHeight(needed);
    for (size_t i = 0; i < count; ++i) {
        Painted& p = painted[i];
        Copy(origins[i], p.width, p.height, p.rgba);
        p.rgba = {};
    }
    painted_ = recipes_.size();
    fallback_ = sprites_.at("fallback");
}

// Rows are added at the bottom of the picture (rows top first), so growing keeps every cell
// where it is; only the texture coordinates across the height change.
void SpriteAtlas::SetHeight(int height) {
    const size_t bytes = static_cast<size_t>(kWidth) * static_cast<size_t>(height) * 4;
    if (pixels_.size() != bytes) {
        // Exactly the rows needed: a vector grown by resize() keeps room for up to twice as
        // many, which is as much again held until the pixels are released.
        std::vector<uint8_t> grown(bytes, 0);
        if (!pixels_.empty())
            std::memcpy(grown.data(), pixels_.data(), std::min(pixels_.size(), bytes));
        pixels_ = std::move(grown);
    }
    height_ = height;
    const Vec2 texel(1.0f / kWidth, 1.0f / static_cast<float>(height_));
    for (auto& [name, sprite] : sprites_) {
        const Vec2 origin = origins_.at(name);
        sprite.uvTopLeft = origin * texel;
        sprite.uvBottomRight = (origin + sprite.pixels) * texel;
        if (name == "white") {  // sample the middle only, so the edges never fade
            sprite.uvTopLeft += Vec2(2) * texel;
            sprite.uvBottomRight -= Vec2(2) * texel;
        }
    }
}

// The origin of a new cell of `w` x `h` texels on the shelves, and the atlas height it needs
// in `needed` (in steps of 64 texels, so a few more pictures seldom grow it).
Vec2 SpriteAtlas::Place(const Recipe& recipe, int w, int h, int& needed) {
    if (shelfX_ + w + kGap > kWidth) {
        shelfX_ = 0;
        shelfY_ += shelfHeight_ + kGap;
        shelfHeight_ = 0;
    }
    const int x0 = shelfX_ + kGap, y0 = shelfY_ + kGap;
    shelfX_ += w + kGap;
    shelfHeight_ = std::max(shelfHeight_, h);
    Sprite s;
    s.pixels = Vec2(static_cast<float>(w), static_cast<float>(h));
    s.border = recipe.border;
    s.outset = recipe.outset;
    s.refPerPixel = recipe.refPerPixel;
    sprites_[recipe.name] = s;
    const Vec2 origin(static_cast<float>(x0), static_cast<float>(y0));
    origins_[recipe.name] = origin;
    needed = std::max(needed, (y0 + h + kGap + 63) / 64 * 64);
    return origin;
}

void SpriteAtlas::Copy(Vec2 origin, int w, int h, const std::vector<uint8_t>& rgba) {
    const auto x0 = static_cast<size_t>(origin.x), y0 = static_cast<size_t>(origin.y);
    for (int row = 0; row < h; ++row)
        std::memcpy(&pixels_[((y0 + static_cast<size_t>(row)) * kWidth + x0) * 4],
                    &rgba[static_cast<size_t>(row * w) * 4], static_cast<size_t>(w) * 4);
    dirty_ = true;
}

const Sprite& SpriteAtlas::Find(std::string_view name) const {
    if (auto it = sprites_.find(name); it != sprites_.end()) return it->second;
    return fallback_;
}

bool SpriteAtlas::Has(std::string_view name) const {
    if (name == "fallback") return false;
    return &Find(name) != &fallback_;
}

std::vector<std::string> SpriteAtlas::BuiltInNames() const {
    std::vector<std::string> names;
    for (size_t i = 0; i < builtIns_; ++i)
        if (recipes_[i].name != "fallback") names.push_back(recipes_[i].name);
    return names;
}

}  // namespace Render
