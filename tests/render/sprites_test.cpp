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
#include "game/scene/icons.h"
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

    // The icons and the bodies' pictures are registered by the window, as it opens.
    SpriteAtlas atlas;
    for (const auto& icon : Project::SceneData::Icons())
        atlas.SetPicture(icon.name, icon.picture);
    for (const auto& group : TestSupport::ShippedBodies().groups)
        for (const auto& body : group.body)
            atlas.SetPicture(body.image,
                             Project::SceneData::BodyPicture(
                                 {body.shape, body.size, body.modelColor}, body.look, body.color));
    atlas.Prepare();
    for (const std::string& name : names)
        EXPECT_TRUE(atlas.Has(name)) << name;
    // Every picture found room in the atlas, at its own size.
    for (const char* name :
         {"white", "panel_round", "button_round", "bar_round", "pause", "heart", "star", "gem",
          "tile_locked", "tile_owned", "tile_glow", "dot", "close", "arrow_left", "arrow_right",
          "play", "check", "shop", "sunburst"})
        EXPECT_TRUE(atlas.Has(name)) << name;
    EXPECT_EQ(atlas.Find("heart").pixels, Vec2(192));
    EXPECT_EQ(atlas.Find("tile_owned").pixels, Vec2(224));
    EXPECT_FALSE(atlas.Find("heart").sliced());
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
    SpriteAtlas atlas;
    for (const auto& icon : Project::SceneData::Icons())
        atlas.SetPicture(icon.name, icon.picture);
    atlas.Prepare();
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

// The alpha of `picture` painted on a 192-texel cell, at the texel `at` from the middle (y
// up): a grid unit each, on the usual grid of 192.
float AlphaAt(const Engine::Picture& picture, Vec2 at) {
    const Raster r = PaintPicture(picture, 192);
    return r.At(static_cast<int>(96 + at.x), static_cast<int>(96 + at.y)).w;
}

TEST(PaintPictureTest, ShapeKindsAndModifiersCoverWhereTheySay) {
    using Kind = Engine::PictureShape::Kind;
    Engine::PictureShape star;
    star.kind = Kind::Star;
    star.radius = 80;
    star.inner = 0.4f;
    star.count = 6;
    Engine::PictureShape five = star;
    five.count = 5;
    Engine::PictureShape ring;
    ring.radius = 50;
    ring.outline = 6;
    Engine::PictureShape arch = ring;
    arch.cutNormal = Vec2(0, 1);
    arch.cutPoint = Vec2(0, -10);
    Engine::PictureShape grown;
    grown.kind = Kind::RoundBox;
    grown.b = Vec2(30);
    grown.grow = -10;
    Engine::PictureShape hexagon;
    hexagon.kind = Kind::Polygon;
    for (int i = 0; i < 6; ++i)
        hexagon.points.push_back(Vec2(std::cos(i * 1.0471976f), std::sin(i * 1.0471976f)) * 60.f);
    Engine::PictureShape heart;
    heart.kind = Kind::Heart;
    heart.a = Vec2(0, -60);
    heart.radius = 100;
    Engine::PictureShape rays;
    rays.kind = Kind::Rays;
    rays.radius = 90;
    rays.count = 4;
    rays.inner = 0.3f;

    struct Case {
        const char* what;
        Engine::PictureShape shape;
        std::vector<Vec2> inside, outside;
    };
    const std::vector<Case> cases = {
        {"six tips, one up", star, {{0, 70}, {0, -70}, {60, 35}}, {{35, 60}, {70, 0}}},
        {"five tips: none straight down", five, {{0, 70}, {0, 0}}, {{0, -70}}},
        {"a ring is a band, empty in the middle", ring, {{50, 0}, {0, -54}}, {{0, 0}, {0, 60}}},
        {"a cut keeps one side of the line", arch, {{50, 0}, {0, 50}}, {{0, -50}, {-50, -15}}},
        {"grow moves the outline in", grown, {{15, 15}}, {{25, 0}}},
        {"a polygon from its points", hexagon, {{55, 0}, {0, 45}}, {{0, 58}, {70, 0}}},
        {"a heart: two lobes over a tip",
         heart,
         {{-30, 30}, {30, 30}, {0, -50}},
         {{0, 45}, {-50, -40}}},
        {"rays on the diagonals, gaps between", rays, {{42, 42}, {-42, -42}}, {{60, 0}, {0, -60}}},
    };
    for (const Case& c : cases) {
        Engine::Picture picture;
        picture.shapes = {c.shape};
        for (Vec2 p : c.inside)
            EXPECT_GT(AlphaAt(picture, p), 0.99f) << c.what << " at " << p.x << "," << p.y;
        for (Vec2 p : c.outside)
            EXPECT_LT(AlphaAt(picture, p), 0.01f) << c.what << " at " << p.x << "," << p.y;
    }
}

TEST(PaintPictureTest, JoinedLayersAreOneShapeAndShadowsAndFadesAreSoft) {
    // Two translucent bars crossing: joined, the crossing is as clear as either bar alone;
    // apart, it is painted twice.
    Engine::PictureShape bar;
    bar.kind = Engine::PictureShape::Kind::Capsule;
    bar.a = Vec2(-60, 0);
    bar.b = Vec2(60, 0);
    bar.radius = 12;
    bar.color = Color{1, 1, 1, 0.5f};
    Engine::PictureShape across = bar;
    across.a = Vec2(0, -60);
    across.b = Vec2(0, 60);
    Engine::Picture apart;
    apart.shapes = {bar, across};
    Engine::Picture joined = apart;
    joined.shapes[0].joinNext = true;
    EXPECT_FLOAT_EQ(AlphaAt(joined, Vec2(0)), 0.5f);
    EXPECT_FLOAT_EQ(AlphaAt(joined, Vec2(40, 0)), 0.5f);
    EXPECT_FLOAT_EQ(AlphaAt(joined, Vec2(0, 40)), 0.5f) << "the joined layer is painted too";
    EXPECT_FLOAT_EQ(AlphaAt(apart, Vec2(0)), 0.75f);

    // A shadow spreads past the shape's edge, fading; a plain fill stops at it.
    Engine::PictureShape box;
    box.kind = Engine::PictureShape::Kind::RoundBox;
    box.b = Vec2(40);
    Engine::Picture shadow;
    shadow.shapes = {box};
    shadow.shapes[0].shadow = 12;
    const float at0 = AlphaAt(shadow, Vec2(0)), edge = AlphaAt(shadow, Vec2(40, 0)),
                past = AlphaAt(shadow, Vec2(48, 0));
    EXPECT_GT(at0, 0.99f);
    EXPECT_GT(edge, 0.3f);
    EXPECT_LT(edge, 0.7f);
    EXPECT_GT(past, 0.0f);
    EXPECT_LT(past, edge);
    EXPECT_EQ(AlphaAt(shadow, Vec2(60, 0)), 0.0f);

    // A fade runs from full at its centre to nothing at its reach.
    Engine::PictureShape disc;
    disc.radius = 90;
    disc.fade = 80;
    Engine::Picture faded;
    faded.shapes = {disc};
    EXPECT_GT(AlphaAt(faded, Vec2(0)), 0.95f);
    const float mid = AlphaAt(faded, Vec2(40, 0));
    EXPECT_GT(mid, 0.1f);
    EXPECT_LT(mid, 0.5f);
    EXPECT_LT(AlphaAt(faded, Vec2(85, 0)), 0.01f);

    // A picture on a larger grid is drawn smaller in the same cell.
    Engine::Picture small;
    small.shapes = {box};
    small.size = 384;
    EXPECT_GT(AlphaAt(small, Vec2(15, 0)), 0.99f);
    EXPECT_LT(AlphaAt(small, Vec2(25, 0)), 0.01f);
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
