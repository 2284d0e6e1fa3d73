// Sprites: the interface pictures, painted as anti-aliased vector shapes into one RGBA
// atlas. The atlas paints the generic pieces of an interface itself (panels, buttons, bars,
// a dot, a solid and the fallback); everything else (icons, a shop's pictures) is
// registered by name as a description and painted from it.
//
// Built-in pictures are white or grey so that an Image's colour tints them (grey parts come
// out as a darker shade of the tint); registered pictures carry their own colours. Rounded
// panels, buttons and bars are nine-sliced: their corners keep their size while the edges
// and centre stretch, and a soft shadow may lie outside the rect. The atlas holds
// premultiplied alpha; it is as tall as what it holds needs, and once uploaded its pixels
// can be released (they are painted again from the descriptions if ever needed).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/picture.h"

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

/// Paints `picture` (its grid scaled to the raster) into a new `cell` x `cell` raster.
Raster PaintPicture(const Engine::Picture& picture, int cell);

/// The atlas of every interface picture.
class SpriteAtlas {
  public:
    static constexpr int kWidth = 1024;
    /// Texels a side of a registered picture's cell, unless the picture names its own.
    static constexpr int kPictureCell = 144;

    /// Paints the built-in pictures.
    SpriteAtlas();

    /// The picture named `name`: a built-in or registered one, or the rounded-rect fallback.
    const Sprite& Find(std::string_view name) const;
    /// Whether `name` is a picture of its own (not the fallback).
    bool Has(std::string_view name) const;
    /// Registers `picture` under `name` (replacing an earlier one); painted by the next
    /// Prepare.
    void SetPicture(const std::string& name, const Engine::Picture& picture);
    /// Paints what was registered since the last call, on several threads, growing the
    /// atlas as needed; after ReleasePixels it paints everything again.
    void Prepare();
    /// Counts the times Prepare painted something: pixels copied at one count are the
    /// atlas's pixels until it changes.
    int paintings() const { return paintings_; }
    /// Frees the CPU copy of the pixels (once they are on the GPU).
    void ReleasePixels();

    int width() const { return kWidth; }
    int height() const { return height_; }
    /// width x height RGBA8, rows top first, premultiplied alpha; empty once released.
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    /// Set when a picture was added since the last ClearDirty.
    bool dirty() const { return dirty_; }
    void ClearDirty() { dirty_ = false; }

  private:
    struct Recipe {
        std::string name;
        std::function<Raster()> paint;
        // Sliced: border = shadow pad + corner radius (+ lip); one reference unit per pixel.
        float border = 0, outset = 0, refPerPixel = 1;
    };
    void PaintFrom(size_t first);
    // Places a picture of `w` x `h` texels on the shelves; Copy puts its RGBA8 texels (rows
    // top first) there once SetHeight has made room.
    Engine::Vec2 Place(const Recipe& recipe, int w, int h, int& needed);
    void Copy(Engine::Vec2 origin, int w, int h, const std::vector<uint8_t>& rgba);
    void SetHeight(int height);

    std::vector<Recipe> recipes_;
    size_t painted_ = 0;
    std::vector<uint8_t> pixels_;
    int height_ = 0;
    bool released_ = false;
    std::map<std::string, Sprite, std::less<>> sprites_;
    std::map<std::string, Engine::Vec2, std::less<>> origins_;  // texel corner of each cell
    Sprite fallback_;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    bool dirty_ = true;
    int paintings_ = 0;
};

}  // namespace Render
