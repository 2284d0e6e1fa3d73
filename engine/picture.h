// Pictures as descriptions: a small vector drawing (layered basic shapes, each with a fill,
// an optional pattern and an optional dark rim) that a renderer paints into an interface
// sprite. A game builds them from its own data and registers them under a sprite name, so
// that a picture and the thing it shows come from the same description.
#pragma once

#include <vector>

#include "engine/math.h"
#include "engine/media.h"

namespace Engine {

/// One layer of a picture, on a grid with the origin in the middle and y up.
struct PictureShape {
    enum class Kind {
        Circle,    // centre `a`, radius `radius`
        Ellipse,   // centre `a`, half axes `b`
        RoundBox,  // centre `a`, half size `b`, corner radius `radius`
        Capsule,   // a segment from `a` to `b`, thickened by `radius`
        Triangle,  // corners `a`, `b`, `c`, rounded by `radius`
        Polygon,   // corners `points` in order, rounded by `radius`
        Star,      // centre `a`, `count` tips at `radius` pointing up, inner corners at `inner`
        Heart,     // tip at `a`, about 1.1 `radius` high and 1.2 `radius` wide
        Rays,      // `count` wedges from centre `a` out to `radius`, `inner` of their spacing wide
    };
    Kind kind = Kind::Circle;
    Vec2 a{0, 0}, b{0, 0}, c{0, 0};
    float radius = 0;
    std::vector<Vec2> points;
    int count = 5;
    float inner = 0.5f;
    /// Grid units the outline moves outwards (inwards when negative).
    float grow = 0;
    /// When above 0, the layer is a band this many grid units each side of the outline.
    float outline = 0;
    /// When not zero, only the side of the line through `cutPoint` that it points to is kept.
    Vec2 cutNormal{0, 0};
    Vec2 cutPoint{0, 0};
    /// Joins the next layer into one shape, painted with this layer's fill, rim and shadow.
    bool joinNext = false;

    Color color{1, 1, 1, 1};
    /// Stripes, Spots, Gradient and Checker are painted; others fill plainly. The pattern
    /// repeats every `patternScale` grid units and runs along `patternDirection`; a
    /// gradient runs from `color` to `patternColor` over twice `patternScale` about `a`.
    Pattern pattern = Pattern::None;
    Color patternColor{1, 1, 1, 1};
    float patternScale = 24;
    Vec2 patternDirection{0, 1};
    /// Grid units of a rim darker than the fill, inside the shape's edge; 0 for none.
    float rim = 0;
    /// When above 0, the layer is a soft shadow of the shape, blurred over this many grid
    /// units each side of its edge.
    float shadow = 0;
    /// When above 0, the fill fades out softly from `a` to this many grid units away.
    float fade = 0;
};

/// A whole picture: its layers, painted in order over a transparent square.
struct Picture {
    std::vector<PictureShape> shapes;
    /// Grid units a side.
    float size = 192;
    /// Texels a side of its atlas cell; 0 for the atlas's usual picture cell.
    int cell = 0;
};

}  // namespace Engine
