// Body looks: the "look" of a body in bodies.json is read and refused like the other fields;
// a body model carries its shape first (what the ghost recolours), then a face and its
// accessory; the shipped bodies all look different and their pictures come from the same
// description.
#include "game/data/body_look.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "engine/media.h"
#include "game/data/body.h"
#include "game/scene/body_model.h"
#include "support/game_fixture.h"

namespace {

using namespace Engine;
using Project::Data::BodyLook;
using Project::Data::ReadBodyLook;

// Shine is written as 0.9 and the accent is left out, so one text covers both a field that is read
// and a field that keeps its default.
TEST(BodyLookTest, ReadsEveryFieldAndKeepsDefaultsForTheRest) {
    BodyLook look;
    auto faults = ReadBodyLook(
        R"({"belly": [1, 0.5, 0, 1], "pattern": "stripes", "accessory": "crown", "shine": 0.9})",
        look);
    EXPECT_TRUE(faults.empty());
    EXPECT_EQ(look.belly, (Color{1, 0.5f, 0, 1}));
    // Comparing with a fresh BodyLook instead of a literal colour lets the default accent change
    // without touching this test.
    EXPECT_EQ(look.accent, BodyLook{}.accent);
    EXPECT_EQ(look.pattern, Pattern::Stripes);
    EXPECT_EQ(look.accessory, BodyLook::Accessory::Crown);
    EXPECT_FLOAT_EQ(look.shine, 0.9f);
}

TEST(BodyLookTest, RefusesBadFieldsOneLineEach) {
    const std::tuple<const char*, const char*> cases[] = {
        {R"({"pattern": "plaid"})", "\"look\".\"pattern\" must be one of none, stripes"},
        {R"({"accessory": 3})", "\"look\".\"accessory\" must be one of none, ears"},
        {R"({"belly": [1, 2, 0, 1]})", "\"look\".\"belly\" must be an array of 4 numbers"},
        {R"({"shine": -1})", "\"look\".\"shine\" must be a number from 0 to 1"},
        {R"({"glitter": true})", "unknown field \"glitter\" in \"look\""},
        {R"([1])", "\"look\" must be an object"},
    };
    for (const auto& [text, mention] : cases) {
        // Each case starts from a new look, so nothing read for one text can carry over into the
        // next.
        BodyLook look;
        auto faults = ReadBodyLook(text, look);
        // Exactly one fault per text: a bad value must not also set off a second message. This has
        // to be an ASSERT because the next line indexes faults[0], which does not exist in an
        // empty list.
        ASSERT_EQ(faults.size(), 1u) << text;
        EXPECT_NE(faults[0].find(mention), std::string::npos) << faults[0];
    }
    // Through the loader the line names the file, the page and the body.
    const std::string pages =
        R"({"groups": [{"groupname": "A", "price": 1, "body": [{"bodyname": "body1",
        "image": "i", "body": {"shape": "Box", "size": [1, 1, 1], "color": [1, 1, 1, 1]},
        "color": [1, 1, 1, 1], "look": {"pattern": "plaid"}}]}]})";
    const auto loaded = Project::SceneData::LoadBodies(pages, "bodies.json");
    EXPECT_FALSE(loaded.bodies);
    // rfind with start position 0 can only match at index 0, so the comparison with 0 means the
    // error begins with this text. A plain find would also accept it after some other fault.
    EXPECT_EQ(loaded.error.rfind(
                  "bodies.json: page 1 (\"A\"), body 1 (\"body1\"): \"look\".\"pattern\"", 0),
              0u)
        << loaded.error;
}

TEST(BodyLookTest, AModelHasItsShapeFirstThenAFaceAndItsAccessory) {
    BodyLook look;
    look.accessory = BodyLook::Accessory::Hat;
    look.pattern = Pattern::Spots;
    const Template t = Project::SceneData::BodyTemplate(
        "hatted", {MeshShape::Capsule, Vec3(1.8f, 1.8f, 2), Color{1, 0, 0, 1}}, look);
    TestSupport::Fixture fx([](Scene&) {});
    fx.Load();
    Node& model = fx.scene().Instantiate(t);
    // The search starts at the model's root and takes the first renderer it meets. If a face or
    // hat part came before the shape, the checks on mesh, colour and pattern below would fail.
    auto* shape = model.GetInChildren<MeshRenderer>();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->shape, MeshShape::Capsule);
    EXPECT_EQ(shape->material()->color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(shape->material()->pattern, Pattern::Spots);
    // Both nodes are looked up under the shape's own node, not under the model's root, so this
    // also fixes where the parts hang.
    Node* face = shape->node().FindChild("Face");
    Node* extras = shape->node().FindChild("Extras");
    ASSERT_TRUE(face && extras);
    // Merged by material: the whites, the dark of pupils, brows and mouth, the glints.
    EXPECT_GE(face->GetAll<MeshRenderer>().size(), 3u) << "two eyes with pupils, a mouth";
    EXPECT_GE(extras->GetAll<MeshRenderer>().size(), 2u) << "a hat";
    // This comes last because it changes the model. The two pointers fetched earlier are read
    // again afterwards, so the nodes have to be switched off in place, not removed.
    Project::SceneData::ShowShapeOnly(model);
    EXPECT_FALSE(face->activeSelf());
    EXPECT_FALSE(extras->activeSelf());
}

TEST(BodyLookTest, TheShippedBodiesAllLookDifferentAndEachHasItsPicture) {
    const auto bodies = TestSupport::ShippedBodies();
    std::set<std::string> looks, pictures;
    int count = 0;
    for (const auto& group : bodies.groups)
        for (const auto& body : group.body) {
            ++count;
            const BodyLook& l = body.look;
            // The key joins shape, red and green of the model colour, pattern and accessory. Blue
            // is not part of it, so two bodies that differ only in blue fall together and make the
            // count below come out short.
            looks.insert(std::to_string(static_cast<int>(body.shape)) + "/" +
                         std::to_string(body.modelColor.r) + std::to_string(body.modelColor.g) +
                         "/" + std::to_string(static_cast<int>(l.pattern)) + "/" +
                         std::to_string(static_cast<int>(l.accessory)));
            const Picture p = Project::SceneData::BodyPicture(
                {body.shape, body.size, body.modelColor}, l, body.color);
            EXPECT_GT(p.shapes.size(), 10u) << body.bodyname;
            pictures.insert(body.image);
        }
    // The number is fixed by hand: a body added to or taken from the shipped file means changing
    // all three expectations.
    EXPECT_EQ(count, 18);
    EXPECT_EQ(looks.size(), 18u) << "no two bodies share shape, colour, pattern and accessory";
    EXPECT_EQ(pictures.size(), 18u);
}

}  // namespace
