// Tests of tags: interned names that compare as pointers and read back as the same strings.
#include "engine/tag.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/test_world.h"

namespace Engine {
namespace {

TEST(Tag, EqualNamesAreOneTagWhereverTheyComeFrom) {
    std::string built = "blo";
    built += "ck";
    EXPECT_EQ(Tag("block"), Tag(built));
    EXPECT_EQ(&Tag("block").name(), &Tag(built).name()) << "one interned copy";
    EXPECT_FALSE(Tag("block") == Tag("Block")) << "case counts";
    EXPECT_FALSE(Tag("block") == Tag("block "));
    EXPECT_FALSE(Tag("") == Tag());
    EXPECT_EQ(Tag().name(), "Untagged");
    EXPECT_EQ(Tag(), Tag("Untagged"));
    EXPECT_EQ(Tag("Finish").name(), "Finish");
}

TEST(Tag, NodesKeepTheNameAndCompareByTag) {
    Testing::World w([](Scene& s) { s.CreateNode("gem").SetTag("gem"); });
    Node& gem = *w.scene().Find("gem");
    Node& plain = w.scene().CreateNode("plain");
    EXPECT_EQ(gem.tag(), "gem");
    EXPECT_EQ(plain.tag(), "Untagged");
    EXPECT_TRUE(gem.CompareTag(Tag("gem")));
    EXPECT_FALSE(plain.CompareTag(Tag("gem")));
    EXPECT_EQ(gem.tagId(), Tag("gem"));
    gem.SetTag("stack");
    EXPECT_TRUE(gem.CompareTag(Tag("stack")));
    EXPECT_FALSE(gem.CompareTag(Tag("gem")));
    // A tag kept across a scene load still matches nodes of the new scene.
    const Tag kept("stack");
    w.runtime.LoadScene(0);
    w.Frames(1);
    w.scene().CreateNode("again").SetTag("stack");
    EXPECT_TRUE(w.scene().Find("again")->CompareTag(kept));
}

}  // namespace
}  // namespace Engine
