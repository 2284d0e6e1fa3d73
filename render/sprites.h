// Sprites: the interface pictures (panels, buttons, bars, icons, body pictures), painted by the
// game itself at start-up as anti-aliased vector shapes into one RGBA atlas.
//
// Pictures are white or grey so that an Image's colour tints them (grey parts come out as a
// darker shade of the tint); body pictures carry their own colours. Rounded panels, buttons
// and bars are nine-sliced: their corners keep their size while the edges and centre stretch,
// and a soft shadow may lie outside the rect. The atlas holds premultiplied alpha.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace Render {

/// Where a picture lies in the atlas and how it stretches over a rect.
struct Sprite {
    /// Texture coordinates of the cell's top-left and bottom-right corners.
    Engine::Vec2 uvTopLeft{0, 0}, uvBottomRight{0, 0};
    /// The cell's size, atlas pixels.
    Engine::Vec2 pixels{0, 0};
    /// Nine-slice border, atlas pixels from each cell edge; 0 stretches the whole picture.
    float border = 0;
    /// Atlas pixels around the shape that lie outside the rect (a soft shadow); sliced only.
    float outset = 0;
    /// Reference units per atlas pixel for the border and outset of a sliced picture. The
    /// corners shrink (keeping their shape) when the rect is too small for them.
    float refPerPixel = 1;
    /// Multiplies the Image's colour (a body picture's own colour; white otherwise).
    Engine::Color color{1, 1, 1, 1};

    bool sliced() const { return border > 0; }
};

/// A premultiplied RGBA picture being painted, pixel centres at (x + 0.5, y + 0.5) from the
/// bottom-left corner, y up. Shapes are given as signed distances in pixels (negative inside)
/// that grow by at most one pixel per pixel.
class Raster {
  public:
    using Distance = std::function<float(Engine::Vec2)>;

    Raster(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }

    /// Paints the shape in `color` (straight alpha), anti-aliased over one pixel.
    void Fill(const Distance& shape, Engine::Color color);
    /// Paints the shape with a colour that varies over the picture (straight alpha).
    void Fill(const Distance& shape, const std::function<Engine::Color(Engine::Vec2)>& color);
    /// Paints a soft shadow of the shape, blurred over `blur` pixels each side of its edge.
    void Shadow(const Distance& shape, float blur, Engine::Color color);

    /// The premultiplied pixel at (x, y), y up.
    Engine::Vec4 At(int x, int y) const;
    /// Rows top first, RGBA8, premultiplied.
    std::vector<uint8_t> ToRgba8() const;

  private:
    void Blend(int x, int y, Engine::Color color, float coverage);
    void Cover(const Distance& shape, float reach,
               const std::function<void(int, int, Engine::Vec2, float)>& paint);
    int width_, height_;
    std::vector<Engine::Vec4> pixels_;
};

/// The outline of a body picture: the shape of the body's model, or a generic figure.
enum class BodyShape { Figure, Capsule, Box, Sphere, Cylinder };

/// The atlas of every interface picture.
class SpriteAtlas {
  public:
    static constexpr int kSize = 1024;

    /// Paints the built-in pictures.
    SpriteAtlas();

    /// The picture named `name`: a built-in one, a body picture (registered with
    /// SetBodyPicture, or else a generic figure in a colour of its own for names that start
    /// with "icon_" or "body"), or the rounded-rect fallback for any other name.
    const Sprite& Find(std::string_view name) const;
    /// Whether `name` is a picture of its own (not the fallback).
    bool Has(std::string_view name) const;
    /// Makes `name` the picture of a body: its model's outline in its colour, with eyes.
    void SetBodyPicture(const std::string& name, BodyShape shape, Engine::Color color);
    /// The names painted at start-up.
    std::vector<std::string> BuiltInNames() const;

    /// kSize x kSize RGBA8, rows top first, premultiplied alpha.
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    /// Set when a picture was added since the last ClearDirty.
    bool dirty() const { return dirty_; }
    void ClearDirty() { dirty_ = false; }

  private:
    // Places a picture of `w` x `h` RGBA8 texels (rows top first); false when it does not fit.
    bool Add(const std::string& name, int w, int h, const std::vector<uint8_t>& rgba, float border,
             float outset, float refPerPixel);

    std::vector<uint8_t> pixels_;
    std::map<std::string, Sprite, std::less<>> sprites_;
    std::map<std::string, Sprite, std::less<>> bodies_;
    // Unregistered body pictures met so far, each in the colour its name picks.
    mutable std::map<std::string, Sprite, std::less<>> guesses_;
    Sprite fallback_;
    Sprite figures_[5];
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    bool dirty_ = true;
};

}  // namespace Render
