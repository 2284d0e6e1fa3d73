// Tests of the body catalogue: a page's lookup by name, the loader's validation with its
// messages, the body models it builds, and the shipped assets/bodies.json.
#include "game/data/body.h"
#include "game/scene/body_model.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/media.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/store.h"

namespace Project::Data {
namespace {

// Builds a page straight in memory with nothing but names filled in. Because the loader is
// bypassed, a page can hold two bodies of one name, which the loader would refuse. The price is 10
// for every page made here.
BodyGroup PageOf(const std::vector<std::string>& names) {
    std::vector<BodyAble> bodies;
    for (const std::string& name : names) {
        BodyAble body;
        body.bodyname = name;
        bodies.push_back(body);
    }
    return BodyGroup("page", 10, std::move(bodies));
}

TEST(BodyLookup, FindsExactlyTheNamedBody) {
    const BodyGroup page = PageOf({"body1", "Body2", "body10", "apple"});
    struct Case {
        const char* name;
        int index;  // -1: no body
    };
    // The names are chosen to catch loose matching. "body1" is the beginning of "body10", "body"
    // is the beginning of both, and "body1 " has one trailing space, so a prefix search or a
    // trimmed comparison would give a wrong index or a hit where -1 is expected.
    const std::vector<Case> cases = {
        {"body1", 0},   {"body10", 2}, {"Body2", 1},
        {"apple", 3},   {"Body1", -1},  // letter case counts
        {"body2", -1},  {"APPLE", -1}, {"body", -1},
        {"body1 ", -1}, {"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BodyLookup found = page.GetBody(c.name);
        if (c.index < 0) {
            EXPECT_EQ(found.status, BodyLookup::Status::NotFound);
            EXPECT_EQ(found.body, nullptr);
        } else {
            ASSERT_TRUE(found.found());
            // Addresses are compared, not names: the lookup has to point at the page's own element
            // and not at a copy. Such a pointer is good only while the page lives and its vector
            // is not reallocated.
            EXPECT_EQ(found.body, &page.body[static_cast<std::size_t>(c.index)]);
        }
    }
    // A page without bodies answers NotFound for an ordinary name and for the empty one alike.
    EXPECT_EQ(BodyGroup().GetBody("body1").status, BodyLookup::Status::NotFound);
    EXPECT_EQ(BodyGroup().GetBody("").status, BodyLookup::Status::NotFound);
}

TEST(BodyLookup, TwoBodiesOfOneNameAreReportedNotChosen) {
    // The twins sit at 0 and 2 with another body between them, so a search that stops at the first
    // match, or compares only neighbours, would miss the second one.
    const BodyGroup page = PageOf({"twin", "solo", "twin"});
    const BodyLookup twin = page.GetBody("twin");
    EXPECT_EQ(twin.status, BodyLookup::Status::Ambiguous);
    EXPECT_FALSE(twin.found());
    // An ambiguous result carries no body at all, so a caller that looks only at the pointer
    // cannot pick the first twin by accident.
    EXPECT_EQ(twin.body, nullptr);
    EXPECT_TRUE(page.GetBody("solo").found()) << "the other names are still unique";
    EXPECT_EQ(page.Price(), 10);
}

// --- Loader -----------------------------------------------------------------------------

// One body entry with every field; `extra` goes inside the entry.
std::string Body(const std::string& name, const std::string& extra = "") {
    // The name is pasted in without escaping, so it must already be valid inside a JSON string.
    // The extra text follows the last field directly and has to bring its own leading comma, as in
    // `, "extra": 1`. The model colour is grey and the body's own colour red, which lets a test
    // tell the two apart.
    return R"({"bodyname": ")" + name + R"(", "image": "icon_)" + name +
           R"(", "body": {"shape": "Box", "size": [1, 2, 3], "color": [0.5, 0.5, 0.5, 1]},
              "color": [1, 0, 0, 1])" +
           extra + "}";
}

// Gives the empty string for zero times. Repeated("1,", 22) is 44 characters long, which the
// excerpt cases below rely on.
std::string Repeated(const std::string& text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

// Adds only the outer object and array. Callers join several pages with commas themselves, and can
// slip in a broken one.
std::string Pages(const std::string& pages) {
    return R"({"groups": [)" + pages + "]}";
}

// The price is an int, so this helper can only write whole 32-bit numbers. Cases that need 2.5,
// "50" or 2147483648 as a price spell out the page by hand.
std::string Page(const std::string& title, int price, const std::string& bodies) {
    return R"({"groupname": ")" + title + R"(", "price": )" + std::to_string(price) +
           R"(, "body": [)" + bodies + "]}";
}

// The loader builds no model itself: the maker it is given builds one per accepted body,
// in file order, from what was read of the body, and the body points at its own model.
TEST(BodyLoader, EachAcceptedBodysModelComesFromTheMakerItIsGiven) {
    // Logs one line per call of the maker, so the number of calls, their order and the fields they
    // saw are all checked by a single comparison.
    std::vector<std::string> made;
    const BodyModelMaker maker = [&made](const BodyAble& body) {
        // For a body from the helper the size is [1, 2, 3] and the model colour starts with 0.5,
        // so the line reads name, shape number, 2.000000, 0.500000. Taking the red body colour by
        // mistake would give 1.000000 at the end.
        made.push_back(body.bodyname + " " + std::to_string(static_cast<int>(body.shape)) + " " +
                       std::to_string(body.size.y) + " " + std::to_string(body.modelColor.r));
        return Engine::Template{"model of " + body.bodyname, {}, nullptr};
    };
    const BodyLoadResult result =
        LoadBodyGroups(Pages(Page("Classic", 5, Body("body1") + "," + Body("second")) + "," +
                             Page("More", 9, Body("third"))),
                       "bodies.json", maker);
    ASSERT_TRUE(result.bodies) << result.error;
    const std::string box = std::to_string(static_cast<int>(Engine::MeshShape::Box));
    // The expected text goes through the same to_string as the log. 2 and 0.5 are exact as floats,
    // so no rounding can make the strings differ.
    const std::string fields = " " + box + " " + std::to_string(2.0f) + " " + std::to_string(0.5f);
    EXPECT_EQ(made,
              (std::vector<std::string>{"body1" + fields, "second" + fields, "third" + fields}));
    // Models are kept in one list for the whole catalogue, next to the pages: two from the first
    // page and one from the second make three.
    ASSERT_EQ(result.bodies->models.size(), 3u);
    const BodyAble& third = result.bodies->groups[1].body[0];
    ASSERT_NE(third.body, nullptr);
    EXPECT_EQ(third.body->name, "model of third");

    // A body refused for a fault of its own gets no model.
    made.clear();
    // The good body stands before the bad one, so the maker has already run for it when the
    // unknown field is met. The load as a whole is refused all the same, and the log shows just
    // that one call.
    const BodyLoadResult refused = LoadBodyGroups(
        Pages(Page("Classic", 5, Body("body1") + "," + Body("bad", R"(, "extra": 1)"))),
        "bodies.json", maker);
    EXPECT_FALSE(refused.bodies);
    EXPECT_EQ(made, (std::vector<std::string>{"body1" + fields}));
}

TEST(BodyLoader, ReadsPagesInOrderWithTheirBodiesAndModels) {
    // The middle page has price 0 and no bodies, both of which are accepted. The last price,
    // 2147483647, is the largest 32-bit signed integer; one more is refused in the table further
    // down. "body1" stands on the first and the last page, which is allowed because names need to
    // be unique only within a page.
    const std::string text = Pages(
        Page("Classic", 50, Body("body1") + "," + R"({"bodyname": "ball", "image": "icon_ball",
            "body": {"shape": "Sphere", "size": [2.5, 1.5, 0.5], "color": [0, 0.25, 1, 0.5]},
            "color": [0.1, 0.2, 0.3, 0.4]})") +
        "," + Page("Empty", 0, "") + "," + Page("Last", 2147483647, Body("body1")));
    BodyLoadResult result = Project::SceneData::LoadBodies(text, "bodies.json");
    ASSERT_TRUE(result.bodies) << result.error;
    EXPECT_TRUE(result.error.empty());

    // Moving the catalogue keeps every page's model pointers valid.
    BodyCatalogue catalogue = std::move(*result.bodies);
    // Destroying the source after the move matters: a body still pointing into the old result
    // would now dangle, and the model checks below would read freed memory instead of passing by
    // luck.
    result.bodies.reset();
    ASSERT_EQ(catalogue.groups.size(), 3u);
    EXPECT_EQ(catalogue.groups[0].groupname, "Classic");
    EXPECT_EQ(catalogue.groups[0].Price(), 50);
    EXPECT_TRUE(catalogue.groups[1].body.empty());
    EXPECT_EQ(catalogue.groups[2].Price(), 2147483647);
    ASSERT_EQ(catalogue.groups[0].body.size(), 2u);
    const BodyAble& ball = catalogue.groups[0].body[1];
    EXPECT_EQ(ball.bodyname, "ball");
    EXPECT_EQ(ball.image, "icon_ball");
    // This is the entry's outer colour. The one inside its "body" object, with 0.25 green, is a
    // separate value and turns up on the model's material at the end of the test.
    EXPECT_EQ(ball.color, (Engine::Color{0.1f, 0.2f, 0.3f, 0.4f}));
    ASSERT_NE(ball.body, nullptr);
    EXPECT_NE(ball.body, catalogue.groups[0].body[0].body) << "each body has its own model";
    // The two bodies named "body1" are described alike, yet each must own a model; models are not
    // shared by name or by content.
    EXPECT_NE(catalogue.groups[0].body[0].body, catalogue.groups[2].body[0].body);

    // Just enough of an engine to instantiate a template. The order of the declarations counts:
    // the runtime is given the store and the assets, and the scene the runtime, so destruction in
    // reverse order takes each user down before what it uses.
    Engine::MemorySettingsStore store;
    Engine::EmbeddedAssets assets{nullptr};
    Engine::Runtime runtime(store, assets);
    Engine::Scene scene(runtime);
    Engine::Node& model = scene.Instantiate(*ball.body);
    EXPECT_EQ(model.name(), "ball");
    const auto* mesh = model.GetInChildren<Engine::MeshRenderer>();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->shape, Engine::MeshShape::Sphere);
    // Three different sizes, so swapped axes would show.
    EXPECT_EQ(mesh->meshSize, Engine::Vec3(2.5f, 1.5f, 0.5f));
    ASSERT_NE(mesh->material(), nullptr);
    EXPECT_EQ(mesh->material()->color, (Engine::Color{0, 0.25f, 1, 0.5f}));
}

// One row of the table of refused inputs. A row passes only if the load fails and every listed
// piece of text occurs somewhere in the error.
struct BadCase {
    // Shown in the trace of a failing case, so it should tell the rows apart.
    const char* what;
    std::string text;
    std::vector<std::string> mentions;
};

// Numeric limits are tried just past their edge: 2147483648 is one more than a 32-bit signed
// integer holds, and 1e39 is a fine double but lies above the largest float, about 3.4e38, so it
// cannot become a size.
TEST(BodyLoader, RefusesBadDataNamingFilePageBodyAndFault) {
    // Most rows put this valid page before the faulty one, which must then be reported as page 2,
    // so the numbering is seen to start at 1. It also holds "body1", which keeps the rule about
    // the starting body out of those rows.
    const std::string good = Page("Classic", 50, Body("body1"));
    // Depth counts every open object and array. A field of a body already sits inside five: top
    // object, groups array, page, body array, body. With 30 more brackets that makes 35, over the
    // limit of 32, and the row expects the depth message although the field "colour" is unknown as
    // well. The row with 5000 brackets does the same far beyond the limit, where a parser that
    // recurses without a bound could run out of stack.
    const std::vector<BadCase> cases = {
        {"bad JSON", "{\"groups\": [\n  {\"groupname\": \"a\",}\n]}", {"not valid JSON", "line 2"}},
        {"empty text", "", {"not valid JSON"}},
        {"top level array", "[]", {"top level must be an object", "got array"}},
        {"groups missing", "{}", {"\"groups\" is missing"}},
        {"groups not an array", R"({"groups": {}})", {"\"groups\" must be an array, got object"}},
        {"no pages", R"({"groups": []})", {"\"groups\" is empty"}},
        {"unknown top-level field",
         R"({"groups": [], "pages": []})",
         {"unknown top-level field \"pages\""}},
        {"page not an object", Pages(good + ", 3"), {"page 2: must be an object, got number"}},
        {"page field missing",
         Pages(good + R"(, {"groupname": "Fruits", "body": []})"),
         {"page 2 (\"Fruits\"): \"price\" is missing"}},
        {"page title missing",
         Pages(good + R"(, {"price": 5, "body": []})"),
         {"page 2: \"groupname\" is missing"}},
        {"bodies missing",
         Pages(good + R"(, {"groupname": "Fruits", "price": 5})"),
         {"page 2 (\"Fruits\"): \"body\" is missing"}},
        {"unknown page field",
         Pages(good + R"(, {"groupname": "Fruits", "price": 5, "body": [],
                                                  "prize": 9})"),
         {"page 2 (\"Fruits\"): unknown field \"prize\" (fields are groupname, price, body)"}},
        {"title not a string",
         Pages(R"({"groupname": 7, "price": 5, "body": []}, )" + good),
         {"page 1: \"groupname\" must be a string, got number"}},
        {"price not an integer",
         Pages(good + "," + R"({"groupname": "F", "price": 2.5,
                                                        "body": []})"),
         {"page 2 (\"F\"): \"price\" must be an integer, got 2.5"}},
        {"price a string",
         Pages(good + "," + R"({"groupname": "F", "price": "50", "body": []})"),
         {"\"price\" must be an integer, got \"50\""}},
        {"negative price",
         Pages(good + "," + Page("F", -5, "")),
         {"page 2 (\"F\"): \"price\" must be at least 0, got -5"}},
        {"price beyond 32 bits",
         Pages(good + "," + R"({"groupname": "F", "price": 2147483648, "body": []})"),
         {"\"price\" must be a 32-bit integer, got 2147483648"}},
        {"bodies not an array",
         Pages(good + "," + R"({"groupname": "F", "price": 1, "body": {}})"),
         {"page 2 (\"F\"): \"body\" must be an array, got object"}},
        {"body not an object",
         Pages(Page("Classic", 50, Body("body1") + ", \"x\"")),
         {"page 1 (\"Classic\"), body 2: must be an object, got string"}},
        {"duplicate name in a page",
         Pages(good + "," +
               Page("Fruits", 9, Body("apple") + "," + Body("pear") + "," + Body("apple"))),
         {"bodies.json: page 2 (\"Fruits\"), body 3 (\"apple\"): duplicate bodyname \"apple\" "
          "(also body 1)"}},
        {"body field missing",
         Pages(Page("Classic", 50, Body("body1") + R"(, {"bodyname": "pear", "image": "p",
                                                         "color": [1, 1, 1, 1]})")),
         {"page 1 (\"Classic\"), body 2 (\"pear\"): \"body\" is missing"}},
        {"name missing",
         Pages(Page("Classic", 50, Body("body1") + R"(, {"image": "p",
             "body": {"shape": "Box", "size": [1, 1, 1], "color": [1, 1, 1, 1]},
             "color": [1, 1, 1, 1]})")),
         {"page 1 (\"Classic\"), body 2: \"bodyname\" is missing"}},
        {"unknown body field",
         Pages(Page("Classic", 50, Body("body1", R"(, "colour": 1)"))),
         {"body 1 (\"body1\"): unknown field \"colour\" (fields are bodyname, image, body, "
          "color, look)"}},
        {"empty name",
         Pages(good + "," + Page("F", 1, Body(""))),
         {"page 2 (\"F\"), body 1: \"bodyname\" must not be empty"}},
        {"name with the list separator",
         Pages(good + "," + Page("F", 1, Body("a,b"))),
         {"body 1: \"bodyname\" must not contain \",\""}},
        {"name not a string",
         Pages(good + "," + Page("F", 1, R"({"bodyname": 3})")),
         {"\"bodyname\" must be a string, got number"}},
        {"image not a string",
         Pages(good + "," + Page("F", 1, R"({"bodyname": "x", "image": 4, "body": {"shape":
             "Box", "size": [1, 1, 1], "color": [1, 1, 1, 1]}, "color": [1, 1, 1, 1]})")),
         {"page 2 (\"F\"), body 1 (\"x\"): \"image\" must be a string, got number"}},
        {"model not an object",
         Pages(good + "," + Page("F", 1, R"({"bodyname": "x", "image": "i", "body": "Box",
                                             "color": [1, 1, 1, 1]})")),
         {"body 1 (\"x\"): \"body\" must be an object (shape, size, color), got string"}},
        {"unknown shape",
         Pages(good + "," + Page("F", 1, R"({"bodyname": "x", "image": "i", "body": {"shape":
             "Cone", "size": [1, 1, 1], "color": [1, 1, 1, 1]}, "color": [1, 1, 1, 1]})")),
         {"\"body\".\"shape\" must be one of Box, Sphere, Capsule, Cylinder, got \"Cone\""}},
        {"shape of another kind of mesh",
         Pages(good + "," + Page("F", 1, R"({"bodyname": "x", "image": "i", "body": {"shape":
             "Gem", "size": [1, 1, 1], "color": [1, 1, 1, 1]}, "color": [1, 1, 1, 1]})")),
         {"\"body\".\"shape\" must be one of"}},
        {"model field missing",
         Pages(good + "," + Page("F", 1, R"({"bodyname": "x", "image": "i", "body": {"shape":
             "Box", "color": [1, 1, 1, 1]}, "color": [1, 1, 1, 1]})")),
         {"body 1 (\"x\"): \"size\" is missing in \"body\""}},
        {"unknown model field",
         Pages(good + "," + Page("F", 1, R"({"bodyname": "x", "image": "i", "body": {"shape":
             "Box", "size": [1, 1, 1], "color": [1, 1, 1, 1], "mass": 2}, "color": [1, 1, 1, 1]})")),
         {"unknown field \"mass\" in \"body\" (fields are shape, size, color)"}},
        {"size of two numbers",
         Pages(good + "," + Page("F", 1, R"({"bodyname": "x", "image": "i", "body": {"shape":
             "Box", "size": [1, 1], "color": [1, 1, 1, 1]}, "color": [1, 1, 1, 1]})")),
         {"\"body\".\"size\" must be an array of 3 numbers above 0", "got [1,1]"}},
        {"zero size",
         Pages(good + "," + Page("F", 1, R"({"bodyname": "x", "image": "i", "body": {"shape":
             "Box", "size": [1, 0, 1], "color": [1, 1, 1, 1]}, "color": [1, 1, 1, 1]})")),
         {"\"body\".\"size\" must be an array of 3 numbers above 0"}},
        {"size beyond a float",
         Pages(good + "," + Page("F", 1, R"({"bodyname": "x", "image": "i", "body": {"shape":
             "Box", "size": [1, 1e39, 1], "color": [1, 1, 1, 1]}, "color": [1, 1, 1, 1]})")),
         {"\"body\".\"size\" must be"}},
        {"colour above 1",
         Pages(good + "," + Page("F", 1, R"({"bodyname": "x", "image": "i", "body": {"shape":
             "Box", "size": [1, 1, 1], "color": [1, 1, 1, 1]}, "color": [1, 1.5, 1, 1]})")),
         {"body 1 (\"x\"): \"color\" must be an array of 4 numbers from 0 to 1", "[1,1.5,1,1]"}},
        {"colour of three numbers",
         Pages(good + "," + Page("F", 1, R"({"bodyname": "x", "image": "i", "body": {"shape":
             "Box", "size": [1, 1, 1], "color": [1, 1, 1]}, "color": [1, 1, 1, 1]})")),
         {"\"body\".\"color\" must be an array of 4 numbers from 0 to 1"}},
        {"colour with a string",
         Pages(good + "," + Page("F", 1, R"({"bodyname": "x", "image": "i", "body": {"shape":
             "Box", "size": [1, 1, 1], "color": [1, 1, 1, 1]}, "color": [1, "red", 1, 1]})")),
         {"\"color\" must be an array of 4 numbers"}},
        {"no page holds the starting body",
         Pages(Page("Classic", 50, Body("body2"))),
         {"no page holds the starting body \"body1\""}},
        {"a price nested thousands deep",
         Pages(good + R"(, {"groupname": "F", "price": )" + std::string(5000, '[') +
               std::string(5000, ']') + R"(, "body": []})"),
         {"bodies.json: nested more than 32 levels deep"}},
        {"a value just deeper than any page needs",
         Pages(
             Page("Classic", 50,
                  Body("body1", R"(, "colour": )" + std::string(30, '[') + std::string(30, ']')))),
         {"nested more than 32 levels deep"}},
        {"a long value quoted as an excerpt",
         Pages(good + "," + Page("F", 1, R"({"bodyname": "x", "image": "i", "body": {"shape":
             ")" + std::string(5000, 'C') + R"(", "size": [1, 1, 1], "color": [1, 1, 1, 1]},
             "color": [1, 1, 1, 1]})")),
         {"got \"" + std::string(44, 'C') + "..."}},
        {"a long array quoted as an excerpt",
         Pages(good + "," +
               Page("F", 1,
                    R"({"bodyname": "x", "image": "i", "body": {"shape":
             "Box", "size": [)" +
                        Repeated("1,", 3000) + R"(1], "color": [1, 1, 1, 1]},
             "color": [1, 1, 1, 1]})")),
         {"got [" + Repeated("1,", 22) + "..."}},
        {"control characters in a name",
         Pages(good + "," + Page("F\\u001b[2J", 1, Body("a,\\nb"))),
         {"page 2 (\"F\\x1b[2J\"), body 1: \"bodyname\" must not contain \",\"", "got \"a,\\nb\""}},
        {"a very long page title",
         Pages(good + "," + Page(std::string(3000, 'T'), -1, "")),
         {"page 2 (\"" + std::string(45, 'T') + "...\"): \"price\" must be at least 0"}},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const BodyLoadResult result = Project::SceneData::LoadBodies(c.text, "bodies.json");
        EXPECT_FALSE(result.bodies);
        // Every refusal begins with the file name, even those found before any page is reached,
        // such as bad JSON or empty text.
        EXPECT_EQ(result.error.rfind("bodies.json: ", 0), 0u) << result.error;
        // Excerpts in the table keep 45 characters before the dots. For the long shape name that
        // is the opening quote and 44 letters, for the long array the bracket and 22 times "1,",
        // and for the long title 45 letters, as its quotes are not counted. Values thousands of
        // characters long therefore still give a short message.
        EXPECT_LT(result.error.size(), 400u) << "a message quotes only an excerpt of a value";
        // Line breaks may appear because they separate faults; other control bytes may not. The
        // escape character in the page title must come out as the four characters \x1b, and a line
        // break inside a name as \n. The cast is needed where char is signed: bytes from 0x80 up
        // would be negative there and fail the comparison with 0x20.
        for (const char byte : result.error)
            EXPECT_TRUE(byte == '\n' || (static_cast<unsigned char>(byte) >= 0x20 && byte != 0x7f))
                << result.error;
        // Only the listed pieces are looked for, so the error may hold further faults. The row
        // whose bodyname is 3, for instance, also lacks its image, body and color.
        for (const std::string& mention : c.mentions) {
            EXPECT_NE(result.error.find(mention), std::string::npos) << result.error;
        }
    }
}

// The whole message is compared here, which the table above does not do, so this test pins the
// order and the separators. A bad price does not stop the bodies of its page from being read, and
// a faulty page does not stop the next. Within a page its own faults come before those of its
// bodies, missing fields follow the order image, body, color, and the last line has no line break
// after it.
TEST(BodyLoader, ReportsEveryFaultOnItsOwnLine) {
    const BodyLoadResult result = Project::SceneData::LoadBodies(
        Pages(Page("Classic", -1, Body("body1") + "," + Body("body1")) + "," +
              R"({"groupname": "B", "price": 1, "body": [{"bodyname": "x"}]})"),
        "custom.json");
    EXPECT_FALSE(result.bodies);
    EXPECT_EQ(result.error,
              "custom.json: page 1 (\"Classic\"): \"price\" must be at least 0, got -1\n"
              "custom.json: page 1 (\"Classic\"), body 2 (\"body1\"): duplicate bodyname "
              "\"body1\" (also body 1)\n"
              "custom.json: page 2 (\"B\"), body 1 (\"x\"): \"image\" is missing\n"
              "custom.json: page 2 (\"B\"), body 1 (\"x\"): \"body\" is missing\n"
              "custom.json: page 2 (\"B\"), body 1 (\"x\"): \"color\" is missing");
}

// --- The shipped file ----------------------------------------------------------------

TEST(BodyCatalogueFile, ShippedPagesLoadWithTheStartingBodyFirst) {
    // The directory is a macro that has to be defined from outside this file. The file is read
    // from disk at run time, so an edit to it is tested without changing any code.
    std::ifstream file(std::string(SQUASH_ASSETS_DIR) + "/bodies.json");
    std::ostringstream text;
    text << file.rdbuf();
    // A file that cannot be opened leaves the text empty, and this stops the test with the path
    // instead of letting it go on to a puzzling JSON error.
    ASSERT_FALSE(text.str().empty()) << "cannot read " << SQUASH_ASSETS_DIR << "/bodies.json";
    const BodyLoadResult result = Project::SceneData::LoadBodies(text.str(), "bodies.json");
    ASSERT_TRUE(result.bodies) << result.error;
    // A reference into the result, which therefore has to stay alive and unmoved to the end of the
    // test.
    const std::vector<BodyGroup>& pages = result.bodies->groups;
    // An ASSERT, since the next line indexes the first page.
    ASSERT_GE(pages.size(), 3u);
    EXPECT_TRUE(pages[0].GetBody(kStartingBody).found()) << "the starting body is on page 1";

    // Sets drop repeats, so each one reaches the plain count of bodies only if no two entries are
    // equal. Models are compared by address, not by content.
    std::set<std::string> names, images;
    std::set<const Engine::Template*> models;
    std::size_t bodies = 0;
    for (const BodyGroup& page : pages) {
        SCOPED_TRACE(page.groupname);
        EXPECT_FALSE(page.groupname.empty());
        // Stricter than the loader, which takes a price of 0 and a page without bodies; the
        // shipped pages must have a real price and at least four bodies.
        EXPECT_GT(page.Price(), 0);
        EXPECT_GE(page.body.size(), 4u);
        for (const BodyAble& body : page.body) {
            ++bodies;
            names.insert(body.bodyname);
            images.insert(body.image);
            models.insert(body.body);
            EXPECT_NE(body.body, nullptr);
        }
    }
    // The loader refuses a repeated name only within one page, so uniqueness across all the pages
    // rests on this check.
    EXPECT_EQ(names.size(), bodies) << "names are unique across the pages, so none is shared";
    EXPECT_EQ(images.size(), bodies) << "every body has its own picture";
    EXPECT_EQ(models.size(), bodies) << "and its own model";
    // No name inside another: equipping one never marks a second tile.
    for (const std::string& a : names)
        for (const std::string& b : names)
            if (a != b) {
                // Both loops run over all the names, so each pair is tried in both directions.
                // "body1" and "body10" together would fail, because the first is found at position
                // 0 of the second.
                EXPECT_EQ(b.find(a), std::string::npos) << a << " is inside " << b;
            }
}

}  // namespace
}  // namespace Project::Data
