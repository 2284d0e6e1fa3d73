#include "game/scene/icons.h"

namespace Project::SceneData {

namespace {

using Engine::Color;
using Engine::Picture;
using Engine::PictureShape;
using Engine::Vec2;
using Kind = Engine::PictureShape::Kind;

// Icons are painted a texel per grid unit; the shop's tiles are larger.
constexpr float kIcon = 192;
constexpr float kTile = 224;

Color Grey(float v, float a = 1) {
    return {v, v, v, a};
}

constexpr Color kShadowInk{0.05f, 0.04f, 0.16f, 1};

Picture Canvas(float size) {
    Picture p;
    p.size = size;
    p.cell = static_cast<int>(size);
    return p;
}

PictureShape Shape(Kind kind, Color color) {
    PictureShape s;
    s.kind = kind;
    s.color = color;
    return s;
}

PictureShape Circle(Vec2 centre, float radius, Color color = Grey(1)) {
    PictureShape s = Shape(Kind::Circle, color);
    s.a = centre;
    s.radius = radius;
    return s;
}

PictureShape Box(Vec2 centre, Vec2 half, float radius, Color color = Grey(1)) {
    PictureShape s = Shape(Kind::RoundBox, color);
    s.a = centre;
    s.b = half;
    s.radius = radius;
    return s;
}

PictureShape Line(Vec2 from, Vec2 to, float radius, Color color = Grey(1)) {
    PictureShape s = Shape(Kind::Capsule, color);
    s.a = from;
    s.b = to;
    s.radius = radius;
    return s;
}

PictureShape Joined(PictureShape s) {
    s.joinNext = true;
    return s;
}

PictureShape Grown(PictureShape s, float by, Color color) {
    s.grow += by;
    s.color = color;
    return s;
}

// A tintable sticker: the shape in a darker shade, its face `rim` inside it in white.
void Sticker(Picture& p, const PictureShape& shape, float rim, float rimShade = 0.8f) {
    p.shapes.push_back(Grown(shape, 0, Grey(rimShade)));
    p.shapes.push_back(Grown(shape, -rim, Grey(1)));
}

Picture Pause() {
    Picture p = Canvas(kIcon);
    p.shapes = {Joined(Box({-36, 0}, {22, 72}, 12)), Box({36, 0}, {22, 72}, 12)};
    return p;
}

Picture Heart() {
    Picture p = Canvas(kIcon);
    PictureShape heart = Shape(Kind::Heart, Grey(1));
    heart.a = {0, -82};
    heart.radius = 150;
    Sticker(p, heart, 9);
    return p;
}

Picture Star() {
    Picture p = Canvas(kIcon);
    PictureShape star = Shape(Kind::Star, Grey(1));
    star.a = {0, -6};
    star.count = 5;
    star.radius = 84;
    star.inner = 0.52f;
    star.grow = 8;
    Sticker(p, star, 10);
    return p;
}

// A cut gem: crown facets above the girdle, pavilion facets down to the point, in shades
// that the tint turns into one coloured stone.
Picture Gem() {
    Picture p = Canvas(kIcon);
    const auto at = [](float x, float y) { return Vec2(x, y) * 84.0f; };
    const Vec2 tl = at(-0.5f, 0.62f), tr = at(0.5f, 0.62f), l = at(-0.98f, 0.16f),
               r = at(0.98f, 0.16f), b = at(0, -0.9f);
    const Vec2 ml = at(-0.3f, 0.16f), mr = at(0.3f, 0.16f);
    PictureShape outline = Shape(Kind::Polygon, Grey(0.55f));
    outline.points = {tl, l, b, r, tr};
    outline.radius = 5;
    p.shapes.push_back(outline);
    // Each facet a little inside its edges, so the darker outline shows between them.
    const auto facet = [&](std::vector<Vec2> corners, float shade) {
        PictureShape s = Shape(Kind::Polygon, Grey(shade));
        s.points = std::move(corners);
        s.radius = -1.5f;
        p.shapes.push_back(s);
    };
    facet({tl, l, ml}, 0.86f);
    facet({tl, ml, mr, tr}, 1.0f);
    facet({tr, mr, r}, 0.78f);
    facet({l, b, ml}, 0.74f);
    facet({ml, b, mr}, 0.92f);
    facet({mr, b, r}, 0.64f);
    return p;
}

Picture Close() {
    Picture p = Canvas(kIcon);
    p.shapes = {Joined(Line({-52, -52}, {52, 52}, 17)), Line({-52, 52}, {52, -52}, 17)};
    return p;
}

// A chevron pointing left (`direction` 1) or right (-1).
Picture Arrow(float direction) {
    Picture p = Canvas(kIcon);
    const Vec2 tip(-34 * direction, 0), back(30 * direction, 0);
    p.shapes = {Joined(Line(tip, back + Vec2(0, 62), 18)), Line(tip, back - Vec2(0, 62), 18)};
    return p;
}

Picture Play() {
    Picture p = Canvas(kIcon);
    PictureShape s = Shape(Kind::Triangle, Grey(1));
    s.a = {-44, 70};
    s.b = {-44, -70};
    s.c = {70, 0};
    s.radius = 10;
    p.shapes = {s};
    return p;
}

Picture Check() {
    Picture p = Canvas(kIcon);
    p.shapes = {Joined(Line({-60, 4}, {-18, -40}, 17)), Line({-18, -40}, {62, 48}, 17)};
    return p;
}

// The upper half of a ring about `centre`, from `cut` above its centre line.
PictureShape Arch(Vec2 centre, float radius, float halfWidth, float cut, Color color) {
    PictureShape s = Circle(centre, radius, color);
    s.outline = halfWidth;
    s.cutNormal = {0, 1};
    s.cutPoint = centre + Vec2(0, cut);
    return s;
}

// A shopping bag: a rounded body with a handle.
Picture Shop() {
    Picture p = Canvas(kIcon);
    const Vec2 handle(0, 36);
    p.shapes = {Arch(handle, 36, 10, -10, Grey(1)), Box({0, -22}, {70, 58}, 16),
                Circle({-30, 6}, 8, Grey(0.72f)), Circle({30, 6}, 8, Grey(0.72f))};
    return p;
}

// A shop tile: a soft shadow under a rounded sticker; a locked one is paler inside and
// carries a padlock.
Picture Tile(bool locked) {
    Picture p = Canvas(kTile);
    PictureShape shadow =
        Box({0, -6}, {98, 98}, 34, {kShadowInk.r, kShadowInk.g, kShadowInk.b, 0.25f});
    shadow.shadow = 8;
    p.shapes.push_back(shadow);
    Sticker(p, Box({0, 0}, {100, 100}, 34), 7, locked ? 0.74f : 0.86f);
    if (!locked) return p;
    p.shapes.push_back(Box({0, 0}, {93, 93}, 28, Grey(0.88f)));
    const Color ink = Grey(0.6f);
    const Vec2 shackle(0, 18);
    p.shapes.push_back(Joined(Arch(shackle, 30, 9, -4, ink)));
    p.shapes.push_back(Line(shackle + Vec2(-30, -4), shackle + Vec2(-30, -30), 9, ink));
    p.shapes.push_back(Line(shackle + Vec2(30, -4), shackle + Vec2(30, -20), 9, ink));
    p.shapes.push_back(Box({0, -30}, {48, 38}, 10, ink));
    p.shapes.push_back(Line({0, -22}, {0, -40}, 7, Grey(0.9f)));
    return p;
}

// The roulette's highlight: a glowing rounded ring.
Picture TileGlow() {
    Picture p = Canvas(kTile);
    PictureShape ring = Box({0, 0}, {94, 94}, 36);
    ring.outline = 5;
    PictureShape glow = Grown(ring, 0, Grey(1, 0.7f));
    glow.shadow = 14;
    p.shapes = {glow, ring};
    return p;
}

// Rays from the centre, fading outwards: a halo behind a button.
Picture Sunburst() {
    Picture p = Canvas(kTile);
    PictureShape rays = Shape(Kind::Rays, Grey(1));
    rays.count = 12;
    rays.radius = kTile / 2 - 2;
    rays.inner = 0.54f;
    rays.fade = rays.radius;
    p.shapes = {rays};
    return p;
}

// A soft dark frame round the edge, clear in the middle: the look of slow motion, stretched
// over the whole screen.
Picture Vignette() {
    Picture p = Canvas(128);
    PictureShape frame = Box({0, 0}, {64, 64}, 0);
    frame.outline = 10;
    frame.shadow = 26;
    p.shapes = {frame};
    return p;
}

}  // namespace

const std::vector<NamedPicture>& Icons() {
    static const std::vector<NamedPicture> icons = {
        {"vignette", Vignette()},
        {"tile_locked", Tile(true)},
        {"tile_owned", Tile(false)},
        {"sunburst", Sunburst()},
        {"tile_glow", TileGlow()},
        {"pause", Pause()},
        {"heart", Heart()},
        {"star", Star()},
        {"gem", Gem()},
        {"close", Close()},
        {"arrow_left", Arrow(1)},
        {"arrow_right", Arrow(-1)},
        {"play", Play()},
        {"check", Check()},
        {"shop", Shop()},
    };
    return icons;
}

}  // namespace Project::SceneData
