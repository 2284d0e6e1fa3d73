// Tests of the sprite atlas: every picture the game's interface names is painted (none falls
// back to the plain rounded rect), shapes are anti-aliased and premultiplied, body pictures
// take their body's colour.
#include "render/sprites.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/scene.h"
#include "engine/ui.h"
#include "support/game_fixture.h"

namespace Render {
namespace {

using Engine::Color;
using Engine::Vec2;
using Engine::Vec4;

void CollectSprites(const Engine::Node& node, std::set<std::string>& names) {
    for (const Engine::Image* image : node.GetAll<Engine::Image>())
        if (!image->sprite.empty()) names.insert(image->sprite);
    for (const Engine::Label* label : node.GetAll<Engine::Label>())
        for (const Engine::TextLine& line : Engine::ParseRichText(label->text, label->fontSize))
            for (const Engine::TextRun& run : line)
                if (!run.sprite.empty()) names.insert(run.sprite);
    for (const Engine::Node* child : node.children())
        CollectSprites(*child, names);
}

TEST(SpriteAtlasTest, PaintsEveryPictureTheInterfaceNames) {
    TestSupport::Fixture game;
    game.Load(0);
    game.Frames(2);
    std::set<std::string> names;
    for (const Engine::Node* root : game.scene().roots())
        CollectSprites(*root, names);
    ASSERT_TRUE(names.count("button_round"));  // the scan did reach the interface

    const SpriteAtlas atlas;
    for (const std::string& name : names)
        EXPECT_TRUE(atlas.Has(name)) << name;
    // Every built-in picture found room in the atlas.
    for (const char* name :
         {"white", "panel_round", "button_round", "bar_round", "pause", "heart", "star", "gem",
          "tile_locked", "tile_owned", "tile_glow", "dot", "close", "arrow_left", "arrow_right",
          "play", "check", "shop", "sunburst"})
        EXPECT_TRUE(atlas.Has(name)) << name;
}

TEST(SpriteAtlasTest, UnknownNamesFallBackAndBodiesGetFigures) {
    SpriteAtlas atlas;
    EXPECT_FALSE(atlas.Has("no_such_picture"));
    EXPECT_TRUE(atlas.Find("no_such_picture").sliced());
    EXPECT_EQ(&atlas.Find("no_such_picture"), &atlas.Find("another_one"));

    // An unregistered body gets a figure in a colour of its own, the same every time.
    ASSERT_TRUE(atlas.Has("icon_body1"));
    const Color guess = atlas.Find("icon_body1").color;
    EXPECT_EQ(atlas.Find("icon_body1").color, guess);
    EXPECT_NE(atlas.Find("icon_body2").color, guess);

    const Color blue{0.26f, 0.62f, 1, 1};
    atlas.SetBodyPicture("icon_body1", BodyShape::Box, blue);
    EXPECT_EQ(atlas.Find("icon_body1").color, blue);
    EXPECT_FALSE(atlas.Find("icon_body1").sliced());
}

TEST(SpriteAtlasTest, PixelsArePremultipliedAndEdgesSmooth) {
    const SpriteAtlas atlas;
    const auto& px = atlas.pixels();
    for (size_t i = 0; i < px.size(); i += 4)
        ASSERT_TRUE(px[i] <= px[i + 3] && px[i + 1] <= px[i + 3] && px[i + 2] <= px[i + 3])
            << "texel " << i / 4 << " has more colour than coverage";

    // The heart: opaque in its middle, empty in the cell's corner, and a band of partial
    // coverage along its outline.
    const Sprite& heart = atlas.Find("heart");
    const auto alphaAt = [&](Vec2 uv) {
        const int x = static_cast<int>(uv.x * SpriteAtlas::kSize);
        const int y = static_cast<int>(uv.y * SpriteAtlas::kSize);
        return px[static_cast<size_t>(y * SpriteAtlas::kSize + x) * 4 + 3];
    };
    const Vec2 tl = heart.uvTopLeft, br = heart.uvBottomRight;
    EXPECT_EQ(alphaAt((tl + br) * 0.5f), 255);
    EXPECT_EQ(alphaAt(tl), 0);
    int partial = 0;
    for (float t = 0; t <= 1; t += 1.0f / 256) {
        const int a = alphaAt(Vec2(tl.x + (br.x - tl.x) * t, (tl.y + br.y) * 0.5f));
        if (a > 0 && a < 255) ++partial;
    }
    EXPECT_GE(partial, 2);
}

TEST(RasterTest, FillsShapesWithAntialiasedEdges) {
    Raster r(8, 8);
    // A half-plane whose edge runs through the middle of column 4.
    r.Fill([](Vec2 p) { return p.x - 4.5f; }, Color{1, 0, 0, 1});
    EXPECT_EQ(r.At(0, 3), Vec4(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(r.At(4, 3).w, 0.5f);
    EXPECT_EQ(r.At(6, 3), Vec4(0));
    r.Fill([](Vec2) { return -1.0f; }, Color{0, 0, 1, 0.5f});
    EXPECT_EQ(r.At(6, 3), Vec4(0, 0, 0.5f, 0.5f));
    EXPECT_EQ(r.At(0, 3), Vec4(0.5f, 0, 0.5f, 1));
    // Rows come out top first.
    Raster rows(1, 2);
    rows.Fill([](Vec2 p) { return p.y < 1 ? -1.0f : 1.0f; }, Color{1, 1, 1, 1});
    const std::vector<uint8_t> rgba = rows.ToRgba8();
    EXPECT_EQ(rgba[3], 0);
    EXPECT_EQ(rgba[7], 255);
}

}  // namespace
}  // namespace Render
