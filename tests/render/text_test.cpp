// Tests of the interface text: UTF-8 decoding, the layout of rich text into glyph and picture
// quads (alignment, line breaks, relative sizes, shrinking to fit) and the glyph atlas.
#include "render/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Render {
namespace {

using Engine::TextAlign;
using Engine::Vec2;

class TextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(regular_.Load(EmbeddedFont(FontFace::Regular)));
        ASSERT_TRUE(bold_.Load(EmbeddedFont(FontFace::Bold)));
    }
    FontSet fonts() const { return {&regular_, &bold_}; }
    TextLayout Lay(const std::string& text, float size, Vec2 rect,
                   TextAlign align = TextAlign::Center) const {
        return LayoutText(Engine::ParseRichText(text, size), size, fonts(), rect, align);
    }
    // The right edge of the last glyph's advance: where the pen ends.
    float PenEnd(const TextLayout& layout, const std::string& lastChar, float size) const {
        const TextQuad& q = layout.quads.back();
        return q.pen.x + bold_.Advance(static_cast<uint32_t>(lastChar[0])) * size;
    }

    Font regular_, bold_;
};

TEST_F(TextTest, DecodesUtf8AndKeepsMalformedBytes) {
    struct Case {
        std::string text;
        std::vector<uint32_t> codepoints;
    } cases[] = {
        {"Ab", {'A', 'b'}},
        {"\xC3\xA9", {0xE9}},                 // é
        {"\xE2\x98\x85", {0x2605}},           // ★
        {"\xF0\x9F\x92\x8E", {0x1F48E}},      // four bytes
        {"\xC3", {0xC3}},                     // cut short
        {"\x80x", {0x80, 'x'}},               // a stray continuation byte
        {"\xE2\x28\xA1", {0xE2, '(', 0xA1}},  // a broken sequence
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeUtf8(c.text), c.codepoints) << c.text;
}

TEST_F(TextTest, AlignsEachLineInsideItsRect) {
    const Vec2 rect(600, 100);
    const TextLayout left = Lay("Next", 80, rect, TextAlign::Left);
    const TextLayout centre = Lay("Next", 80, rect, TextAlign::Center);
    const TextLayout right = Lay("Next", 80, rect, TextAlign::Right);
    ASSERT_EQ(left.quads.size(), 4u);
    EXPECT_FLOAT_EQ(left.quads.front().pen.x, 0);
    EXPECT_NEAR(PenEnd(right, "t", 80), rect.x, 1e-3);
    const float width = PenEnd(left, "t", 80);
    EXPECT_NEAR(centre.quads.front().pen.x, (rect.x - width) / 2, 1e-3);
    EXPECT_FLOAT_EQ(left.fit, 1);
    // One line of one size is exactly that size high and centred in the rect.
    const float baseline = left.quads.front().pen.y;
    EXPECT_NEAR(baseline + bold_.descent() * 80, 10, 1e-3);
    EXPECT_NEAR(baseline + bold_.ascent() * 80, 90, 1e-3);
}

TEST_F(TextTest, BreaksLinesAndSizesRunsRelativeToTheLabel) {
    // The menu title: two lines of different sizes, stacked and centred as one block.
    const TextLayout t =
        Lay("<size=170>Squash</size><br><size=150>Dash</size>", 150, Vec2(900, 380));
    ASSERT_EQ(t.quads.size(), 10u);
    EXPECT_FLOAT_EQ(t.quads[0].size, 170);
    EXPECT_FLOAT_EQ(t.quads[9].size, 150);
    EXPECT_NEAR(t.extent.y, 320, 1e-3);
    const float top = t.quads[0].pen.y + bold_.ascent() * 170;
    EXPECT_NEAR(top, 190 + 160, 1e-3);
    EXPECT_NEAR(t.quads[6].pen.y, top - 170 - bold_.ascent() * 150, 1e-3);
    // Spaces take room but draw nothing.
    const TextLayout spaced = Lay("a b", 60, Vec2(600, 100), TextAlign::Left);
    ASSERT_EQ(spaced.quads.size(), 2u);
    EXPECT_NEAR(spaced.quads[1].pen.x, (bold_.Advance('a', ' ') + bold_.Advance(' ', 'b')) * 60,
                1e-3);
}

TEST_F(TextTest, PlacesInlinePicturesAsSquaresOnTheLine) {
    const TextLayout t = Lay("+5<sprite=gem>", 80, Vec2(600, 110));
    ASSERT_EQ(t.quads.size(), 3u);
    const TextQuad& gem = t.quads[2];
    EXPECT_EQ(gem.sprite, "gem");
    EXPECT_EQ(gem.codepoint, 0u);
    const Vec2 side = gem.boxMax - gem.boxMin;
    EXPECT_NEAR(side.x, side.y, 1e-3);
    EXPECT_GT(side.y, 0.8f * 80);
    EXPECT_LE(side.y, 80.0f);
    EXPECT_GE(gem.boxMin.x, t.quads[1].pen.x + bold_.Advance('5') * 80 - 1e-3);
    EXPECT_NEAR(gem.boxMin.y + gem.boxMax.y, 110, 10);  // about the rect's middle
}

TEST_F(TextTest, ShrinksTextThatDoesNotFit) {
    const Vec2 rect(300, 100);
    const TextLayout t = Lay("Level Complete!", 96, rect, TextAlign::Left);
    EXPECT_LT(t.fit, 1);
    EXPECT_NEAR(t.extent.x, rect.x, 1e-2);
    EXPECT_NEAR(PenEnd(t, "!", 96 * t.fit), rect.x, 1e-2);
    for (const TextQuad& q : t.quads)
        EXPECT_FLOAT_EQ(q.size, 96 * t.fit);
    // Far too many lines for the rect: shrunk to its height (with some slack).
    const TextLayout tall = Lay("1<br>2<br>3<br>4", 100, Vec2(600, 100));
    EXPECT_NEAR(tall.extent.y, 125, 1e-2);
}

TEST_F(TextTest, AtlasRastersEachGlyphOnce) {
    GlyphAtlas atlas;
    const GlyphAtlas::Entry* a = atlas.Find(fonts(), FontFace::Bold, 'A');
    ASSERT_NE(a, nullptr);
    ASSERT_FALSE(a->empty);
    EXPECT_TRUE(atlas.dirty());
    // The box stands on the baseline and reaches about the cap height (plus the margin).
    EXPECT_LT(a->boxMin.y, 0);
    EXPECT_GT(a->boxMax.y, 0.6f);
    EXPECT_LT(a->boxMax.y, 1.1f);
    // The bitmap holds ink (distance above the edge) in its middle and none at its corner.
    const auto texel = [&](Vec2 uv) {
        const int x = static_cast<int>(uv.x * GlyphAtlas::kSize);
        const int y = static_cast<int>(uv.y * GlyphAtlas::kSize);
        return atlas.pixels()[static_cast<size_t>(y * GlyphAtlas::kSize + x)];
    };
    EXPECT_LT(texel(a->uvTopLeft), 40);
    const GlyphAtlas::Entry* i = atlas.Find(fonts(), FontFace::Bold, 'I');
    EXPECT_GT(texel((i->uvTopLeft + i->uvBottomRight) * 0.5f), 128);

    atlas.ClearDirty();
    EXPECT_EQ(atlas.Find(fonts(), FontFace::Bold, 'A'), a);
    EXPECT_FALSE(atlas.dirty());
    EXPECT_TRUE(atlas.Find(fonts(), FontFace::Bold, ' ')->empty);
    EXPECT_NE(atlas.Find(fonts(), FontFace::Regular, 'A'), a);
}

TEST(FontTest, RefusesBytesThatAreNoFont) {
    Font font;
    const unsigned char junk[64] = {1, 2, 3};
    EXPECT_FALSE(font.Load(junk));
    EXPECT_FALSE(font.loaded());
    EXPECT_FLOAT_EQ(font.Advance('A'), 0);
}

}  // namespace
}  // namespace Render
