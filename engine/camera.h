// Camera and light: the components a renderer reads to draw the 3D world.
//
// A Camera looks along its node's +z (forward) with the node's +y up and +x to the right of
// the picture; its fields say how wide it sees, how far, and what lies behind and around the
// world (the sky and the fog that fades far things into it). A DirectionalLight shines along
// its node's forward direction, like the sun: every surface sees it from the same direction.
// Both hold state only; nothing here calls a graphics API.
#pragma once

#include "engine/math.h"
#include "engine/node.h"

namespace Engine {

class Camera : public Component {
  public:
    /// Vertical field of view in degrees.
    float fieldOfView = 70;
    /// Distances in world units from the camera to the near and far clipping planes.
    float nearClip = 0.3f;
    float farClip = 200;
    /// Sky colour at the horizon (also what the screen is cleared to) and high above.
    Color clearColor{0.80f, 0.90f, 1.0f, 1};
    Color skyTopColor{0.36f, 0.62f, 0.98f, 1};
    /// Linear fog: from `fogStart` to `fogEnd` world units away from the camera a surface
    /// fades into `fogColor`. A fogEnd not beyond fogStart turns the fog off.
    float fogStart = 30;
    float fogEnd = 90;
    Color fogColor{0.80f, 0.90f, 1.0f, 1};
    /// Distant hills or islands along the horizon in this colour (alpha 0: none), and how
    /// much of the sky drifting clouds cover (0 to 1). Both are painted into the sky.
    Color hillColor{0.55f, 0.7f, 0.85f, 0};
    float cloudCover = 0;
    /// A colour laid over the whole picture (alpha: how strongly) and streaks rushing out
    /// from the middle of the screen (0 none to 1 full), for moments of great speed.
    Color screenTint{1, 1, 1, 0};
    float speedLines = 0;
    /// An offset of the eye in its own space (x right, y up, z back), for a shake: it moves
    /// the picture only, never the node.
    Vec3 shake{0, 0, 0};

    /// World to camera space for a graphics API that looks down -z: camera x to the right,
    /// y up, the view direction along -z. The node's scale is ignored.
    Mat4 ViewMatrix() const;
    /// Camera space to clip space (OpenGL's -1..1 depth range) for `aspect` = width / height.
    Mat4 ProjectionMatrix(float aspect) const;
};

class DirectionalLight : public Component {
  public:
    /// Colour and strength of the direct light (each channel may exceed 1).
    Color color{0.60f, 0.58f, 0.54f, 1};
    /// Light from all around: `ambient` on surfaces that face up, `groundAmbient` on those
    /// that face down, blended in between.
    Color ambient{0.50f, 0.53f, 0.60f, 1};
    Color groundAmbient{0.30f, 0.28f, 0.34f, 1};

    /// Unit world direction in which the light travels (the node's forward).
    Vec3 direction() const;
};

}  // namespace Engine
