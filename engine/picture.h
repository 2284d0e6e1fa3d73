// Pictures as descriptions: a small vector drawing (layered basic shapes, each with a fill,
// an optional pattern and an optional dark rim) that a renderer paints into an interface
// sprite. A game builds them from its own data and registers them under a sprite name, so
// that a picture and the thing it shows come from the same description.
#pragma once

#include <vector>

#include "engine/math.h"
#include "engine/media.h"

namespace Engine {

/// One layer of a picture, on a grid of 192 units a side with the origin in the middle and
/// y up.
struct PictureShape {
    enum class Kind {
        Circle,    // centre `a`, radius `radius`
        Ellipse,   // centre `a`, half axes `b`
        RoundBox,  // centre `a`, half size `b`, corner radius `radius`
        Capsule,   // a segment from `a` to `b`, thickened by `radius`
        Triangle,  // corners `a`, `b`, `c`, rounded by `radius`
    };
    Kind kind = Kind::Circle;
    Vec2 a{0, 0}, b{0, 0}, c{0, 0};
    float radius = 0;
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
};

/// A whole picture: its layers, painted in order over a transparent square.
struct Picture {
    std::vector<PictureShape> shapes;
};

}  // namespace Engine
