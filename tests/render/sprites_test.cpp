// Tests of the sprite atlas: every picture the game's interface names is painted (none falls
// back to the plain rounded rect), shapes are anti-aliased and premultiplied, pictures
// registered as descriptions are painted into the atlas and can be painted again.
#include "render/sprites.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/scene.h"
#include "engine/ui.h"
#include "game/scene/body_model.h"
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

    // The bodies' pictures are registered by the window, as it opens.
    SpriteAtlas atlas;
    for (const auto& group : TestSupport::ShippedBodies().groups)
        for (const auto& body : group.body)
            atlas.SetPicture(body.image,
                             Project::SceneData::BodyPicture(
                                 {body.shape, body.size, body.modelColor}, body.look, body.color));
    atlas.Prepare();
    for (const std::string& name : names)
        EXPECT_TRUE(atlas.Has(name)) << name;
    // Every built-in picture found room in the atlas.
    for (const char* name :
         {"white", "panel_round", "button_round", "bar_round", "pause", "heart", "star", "gem",
          "tile_locked", "tile_owned", "tile_glow", "dot", "close", "arrow_left", "arrow_right",
          "play", "check", "shop", "sunburst"})
        EXPECT_TRUE(atlas.Has(name)) << name;
}

TEST(SpriteAtlasTest, UnknownNamesFallBackAndRegisteredPicturesArePainted) {
    SpriteAtlas atlas;
    EXPECT_FALSE(atlas.Has("no_such_picture"));
    EXPECT_TRUE(atlas.Find("no_such_picture").sliced());
    EXPECT_EQ(&atlas.Find("no_such_picture"), &atlas.Find("another_one"));

    // A blue disc with a red rim-less square on top, registered by name.
    Engine::Picture picture;
    Engine::PictureShape disc;
    disc.radius = 80;
    disc.color = Color{0, 0, 1, 1};
    Engine::PictureShape square;
    square.kind = Engine::PictureShape::Kind::RoundBox;
    square.b = Vec2(20);
    square.color = Color{1, 0, 0, 1};
    picture.shapes = {disc, square};
    const int before = atlas.height();
    atlas.SetPicture("icon_disc", picture);
    EXPECT_FALSE(atlas.Has("icon_disc")) << "painted by the next Prepare";
    atlas.Prepare();
    ASSERT_TRUE(atlas.Has("icon_disc"));
    EXPECT_GE(atlas.height(), before);
    const Sprite& s = atlas.Find("icon_disc");
    EXPECT_EQ(s.pixels, Vec2(SpriteAtlas::kPictureCell));
    const auto texel = [&](Vec2 uv) {
        const int x = static_cast<int>(uv.x * atlas.width());
        const int y = static_cast<int>(uv.y * atlas.height());
        const uint8_t* p = &atlas.pixels()[static_cast<size_t>(y * atlas.width() + x) * 4];
        return Vec4(p[0], p[1], p[2], p[3]);
    };
    const Vec2 mid = (s.uvTopLeft + s.uvBottomRight) * 0.5f;
    EXPECT_EQ(texel(mid), Vec4(255, 0, 0, 255)) << "the square over the disc's middle";
    const Vec2 left(s.uvTopLeft.x + (s.uvBottomRight.x - s.uvTopLeft.x) * 0.2f, mid.y);
    EXPECT_EQ(texel(left), Vec4(0, 0, 255, 255)) << "the disc round it";
    EXPECT_EQ(texel(s.uvTopLeft).w, 0) << "transparent outside";

    // Once uploaded the pixels may go; they come back, the same, when more are added.
    atlas.ReleasePixels();
    EXPECT_TRUE(atlas.pixels().empty());
    atlas.Prepare();
    EXPECT_TRUE(atlas.pixels().empty()) << "nothing new: nothing painted";
    atlas.SetPicture("icon_other", picture);
    atlas.Prepare();
    ASSERT_TRUE(atlas.Has("icon_other"));
    const Sprite& again = atlas.Find("icon_disc");
    EXPECT_EQ(texel((again.uvTopLeft + again.uvBottomRight) * 0.5f), Vec4(255, 0, 0, 255))
        << "painted again";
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
        const int x = static_cast<int>(uv.x * atlas.width());
        const int y = static_cast<int>(uv.y * atlas.height());
        return px[static_cast<size_t>(y * atlas.width() + x) * 4 + 3];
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
