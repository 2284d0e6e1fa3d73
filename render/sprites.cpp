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

// A polygon with corners `v[0..n)` in order (either way round): the exact distance to its
// edges, negative inside by the crossing rule.
float Polygon(Vec2 p, const Vec2* v, size_t n) {
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1;
    for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        const Vec2 e = v[j] - v[i], w = p - v[i];
        const Vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// A star of `n` tips at radius `r` about the origin, one pointing up, its inner corners at
// `inner` of the radius halfway between.
float Star(Vec2 p, int n, float r, float inner) {
    n = std::clamp(n, 2, 64);
    std::array<Vec2, 128> v;
    const float step = 3.14159265f / static_cast<float>(n);
    for (int i = 0; i < 2 * n; ++i) {
        const float angle = 1.57079633f + step * static_cast<float>(i);
        const float radius = i % 2 == 0 ? r : r * inner;
        v[static_cast<size_t>(i)] = Vec2(std::cos(angle), std::sin(angle)) * radius;
    }
    return Polygon(p, v.data(), static_cast<size_t>(2 * n));
}

// A heart with its tip at the origin, about 1.1 high and 1.2 wide.
float Heart(Vec2 p) {
    p.x = std::abs(p.x);
    auto dot2 = [](Vec2 v) { return glm::dot(v, v); };
    if (p.y + p.x > 1.0f) return std::sqrt(dot2(p - Vec2(0.25f, 0.75f))) - std::sqrt(2.0f) / 4;
    const float d = std::min(dot2(p - Vec2(0, 1)), dot2(p - 0.5f * std::max(p.x + p.y, 0.0f)));
    return std::sqrt(d) * (p.x - p.y < 0 ? -1.0f : 1.0f);
}

// `n` wedges from the origin out to `r`, each `width` of their spacing wide. Along the
// sides the distance is measured across the wedge, which is close to exact near its edge.
float Rays(Vec2 p, int n, float r, float width) {
    const float radius = glm::length(p);
    if (radius > r) return radius - r;
    const float sector = 2 * 3.14159265f / static_cast<float>(std::max(n, 1));
    float angle = std::atan2(p.y, p.x);
    angle = std::fmod(angle + 4 * 3.14159265f, sector) - sector / 2;
    const float off = std::clamp(std::abs(angle) - sector * width / 2, -1.5f, 1.5f);
    return std::sin(off) * std::max(radius, 1.0f);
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

// --- Registered pictures ----------------------------------------------------------

float Ellipse(Vec2 p, Vec2 centre, Vec2 half) {
    // Not an exact distance, but one that grows by about a pixel per pixel near the edge.
    const Vec2 q = (p - centre) / glm::max(half, Vec2(1e-3f));
    const float k = glm::length(q);
    const float grad = glm::length(q / glm::max(half, Vec2(1e-3f)));
    return grad > 1e-6f ? (k - 1) * k / grad : -std::min(half.x, half.y);
}

// The distance of one layer, in pixels, for a grid of `k` pixels per unit about `centre`:
// its kind's outline, moved by `grow`, made a band by `outline` and cut by a line.
float ShapeDistance(const Engine::PictureShape& s, Vec2 p, Vec2 centre, float k) {
    using Kind = Engine::PictureShape::Kind;
    const auto at = [&](Vec2 v) { return centre + v * k; };
    float d = 1e9f;
    switch (s.kind) {
        case Kind::Circle:
            d = Circle(p, at(s.a), s.radius * k);
            break;
        case Kind::Ellipse:
            d = Ellipse(p, at(s.a), s.b * k);
            break;
        case Kind::RoundBox:
            d = RoundBox(p, at(s.a), s.b * k, s.radius * k);
            break;
        case Kind::Capsule:
            d = Capsule(p, at(s.a), at(s.b), s.radius * k);
            break;
        case Kind::Triangle: {
            const std::array<Vec2, 3> v{at(s.a), at(s.b), at(s.c)};
            d = Polygon(p, v.data(), v.size()) - s.radius * k;
            break;
        }
        case Kind::Polygon: {
            if (s.points.size() < 3) break;
            // Corners in grid units, scaled on the fly: pictures hold a handful of them.
            std::array<Vec2, 32> v;
            const size_t n = std::min(s.points.size(), v.size());
            for (size_t i = 0; i < n; ++i)
                v[i] = at(s.points[i]);
            d = Polygon(p, v.data(), n) - s.radius * k;
            break;
        }
        case Kind::Star:
            d = Star(p - at(s.a), s.count, s.radius * k, s.inner);
            break;
        case Kind::Heart: {
            const float size = std::max(s.radius * k, 1e-3f);
            d = Heart((p - at(s.a)) / size) * size;
            break;
        }
        case Kind::Rays:
            d = Rays(p - at(s.a), s.count, s.radius * k, s.inner);
            break;
    }
    d -= s.grow * k;
    if (s.outline > 0) d = std::abs(d) - s.outline * k;
    if (s.cutNormal != Vec2(0))
        d = std::max(d, glm::dot(at(s.cutPoint) - p, glm::normalize(s.cutNormal)));
    return d;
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
    const float k = static_cast<float>(cell) / std::max(picture.size, 1e-3f);
    const Vec2 centre(static_cast<float>(cell) / 2);
    const auto& shapes = picture.shapes;
    for (size_t first = 0; first < shapes.size();) {
        // A layer and those joined to it are one shape, painted with the first one's fill.
        size_t last = first;
        while (last + 1 < shapes.size() && shapes[last].joinNext)
            ++last;
        const Engine::PictureShape& shape = shapes[first];
        const auto distance = [&, first, last](Vec2 p) {
            float d = ShapeDistance(shape, p, centre, k);
            for (size_t i = first + 1; i <= last; ++i)
                d = std::min(d, ShapeDistance(shapes[i], p, centre, k));
            return d;
        };
        const auto fill = [&](Vec2 p) {
            Color c = ShapeColor(shape, (p - centre) / k);
            if (shape.fade > 0) {
                const float t =
                    std::clamp(glm::length((p - centre) / k - shape.a) / shape.fade, 0.0f, 1.0f);
                c.a *= (1 - t) * (1 - t) * 0.9f + 0.1f * (1 - t);
            }
            return c;
        };
        first = last + 1;
        if (shape.shadow > 0) {
            r.Shadow(distance, shape.shadow * k, shape.color);
        } else if (shape.rim > 0) {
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
        {"bar_round", [] { return Pill(128); }, 64, 0, 4},
        {"fallback", Fallback, 46, 0, 0.7f},
        {"dot", Dot},
        {"white", Solid},
    };
    Prepare();
}

void SpriteAtlas::SetPicture(const std::string& name, const Engine::Picture& picture) {
    const int cell = picture.cell > 0 ? picture.cell : kPictureCell;
    recipes_.push_back({name, [picture, cell] { return PaintPicture(picture, cell); }});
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
    ++paintings_;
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

}  // namespace Render
