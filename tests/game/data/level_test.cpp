// Tests of the level catalogue: the lookup from stored level number to entry, the loader's
// validation, and the shipped assets/levels.json.
#include "game/data/level.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Project::Data {
namespace {

// Checks GetLevel, which picks a catalogue entry for a stored level number, and LoadLevelAble,
// which turns JSON text plus a file name into either levels or an error text. The lookup tests
// build catalogues in memory through CatalogueWithKeys, so they bypass the loader and can use any
// keys in any order. The loader tests pass JSON strings, and the shipped-file test runs the real
// text through the loader and then the lookup. Lookup and refusal cases sit in tables, one row per
// case. The tests share no mutable state, so their order does not matter.
LevelAble CatalogueWithKeys(const std::vector<int32_t>& keys) {
    LevelAble catalogue;
    for (const int32_t key : keys) {
        Level level;
        level.levelIndex = key;
        catalogue.Levels.push_back(level);
    }
    return catalogue;
}

// The expected entry is named by its key, not its position, so the keys within a row must be
// distinct or a wrong pick could pass unnoticed.
struct LookupCase {
    const char* what;
    std::vector<int32_t> keys;
    int stored;
    int32_t playedKey;
};

// The rows pin one rule: the first entry in list order whose key is greater than the stored
// number, or the last entry in list order if there is none. With keys {5, 2, 3} and 2 stored, the
// answer is 5, because it comes first, although 3 is nearer. With 5 stored nothing is greater, so
// the answer is 3, the last entry, and not the highest key. Sorting the entries or searching for
// the closest key would break these rows.
TEST(LevelLookup, PicksTheEntryForTheStoredLevel) {
    const std::vector<LookupCase> cases = {
        {"first start plays the first key", {1, 2, 3, 4, 5}, 0, 1},
        {"stored n plays key n+1", {1, 2, 3, 4, 5}, 1, 2},
        {"stored n plays key n+1", {1, 2, 3, 4, 5}, 4, 5},
        {"stored at the last key replays it", {1, 2, 3, 4, 5}, 5, 5},
        {"stored beyond the last key replays it", {1, 2, 3, 4, 5}, 7, 5},
        {"gap: plays the next higher key", {1, 3, 6}, 1, 3},
        {"gap: plays the next higher key", {1, 3, 6}, 2, 3},
        {"gap: plays the next higher key", {1, 3, 6}, 3, 6},
        {"gap: last key replays", {1, 3, 6}, 6, 6},
        {"gap: last key replays", {1, 3, 6}, 100, 6},
        {"early high key shadows later ones", {5, 2, 3}, 2, 5},
        {"early high key shadows later ones", {5, 2, 3}, 0, 5},
        {"nothing above: the last entry, not the highest", {5, 2, 3}, 5, 3},
        {"negative stored level plays the first key", {1, 2, 3, 4, 5}, -1, 1},
        {"lowest stored level plays the first key", {1, 2, 3, 4, 5}, INT_MIN, 1},
        {"negative keys compare signed", {-3, 0, 2}, -5, -3},
        {"negative keys compare signed", {-3, 0, 2}, -3, 0},
        {"a single entry always plays", {4}, 9, 4},
    };
    for (const LookupCase& c : cases) {
        // Several rows share a description, so the stored number is added to tell them apart in a
        // failure.
        SCOPED_TRACE(std::string(c.what) + ", stored " + std::to_string(c.stored));
        const LevelAble catalogue = CatalogueWithKeys(c.keys);
        EXPECT_EQ(catalogue.GetLevel(c.stored).levelIndex, c.playedKey);
    }
}

// Comparing addresses proves that the lookup hands out the vector's own element and no copy. A
// reference obtained this way therefore lasts only as long as the catalogue and must not be kept
// across changes that reallocate or erase its entries.
TEST(LevelLookup, ReturnsTheStoredEntryItself) {
    LevelAble catalogue = CatalogueWithKeys({1, 2, 3});
    catalogue.Levels[1].lengthGround = 12;
    catalogue.Levels[1].playerSpeed = 9.5f;
    // With 1 stored, the first greater key is 2, which sits at position 1. The result is bound by
    // reference because a local copy would have its own address and fail the comparison below.
    const Level& played = catalogue.GetLevel(1);
    EXPECT_EQ(&played, &catalogue.Levels[1]);
    EXPECT_EQ(played.lengthGround, 12);
    EXPECT_FLOAT_EQ(played.playerSpeed, 9.5f);
}

// With no entry to refer to, the lookup still has to return a reference to a live Level. The
// literals 5 and 1 are the initial values of the fields, so changing those initial values means
// changing this test too.
TEST(LevelLookup, EmptyCatalogueGivesDefaultLevelInsteadOfCrashing) {
    const LevelAble empty;
    const Level& played = empty.GetLevel(0);
    EXPECT_EQ(played.lengthGround, 5);
    EXPECT_EQ(played.maxBlocks, 1);
}

// A file that cannot be opened does not throw here: nothing is copied and the result is an empty
// string, the same as for an empty file. The caller has to check for that.
std::string ReadShippedCatalogue() {
    std::ifstream file(std::string(SQUASH_ASSETS_DIR) + "/levels.json");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(LevelCatalogueFile, ShippedCatalogueLoadsWithARisingCurve) {
    const std::string text = ReadShippedCatalogue();
    // Stopping here reports an unreadable file as such; otherwise the loader would get empty text
    // and complain about invalid JSON.
    ASSERT_FALSE(text.empty()) << "cannot read " << SQUASH_ASSETS_DIR << "/levels.json";
    const LevelLoadResult result = LoadLevelAble(text, "levels.json");
    // This has to be a fatal check, since the next line dereferences the levels.
    ASSERT_TRUE(result.levels) << result.error;
    const std::vector<Level>& levels = result.levels->Levels;
    // Fatal as well, because levels[19] is read further down and would be out of bounds in a
    // shorter list.
    ASSERT_GE(levels.size(), 20u);

    for (std::size_t i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i + 1));
        // Keys must run 1, 2, 3 and so on without gaps, in file order. That way stored n leads to
        // entry n + 1, until the last entry repeats.
        EXPECT_EQ(levels[i].levelIndex, static_cast<int32_t>(i + 1));
        // The first entry has no predecessor, and i - 1 would wrap around because the index is
        // unsigned.
        if (i == 0) continue;
        // Equal neighbours pass, so the curve may stay flat between entries but must not drop.
        EXPECT_GE(levels[i].lengthGround, levels[i - 1].lengthGround);
        EXPECT_GE(levels[i].playerSpeed, levels[i - 1].playerSpeed);
        EXPECT_GE(levels[i].gemPercent, levels[i - 1].gemPercent);
    }
    EXPECT_EQ(levels.front().lengthGround, 5);
    EXPECT_GE(levels[19].lengthGround, 30);
    EXPECT_EQ(result.levels->GetLevel(0).levelIndex, 1);

    // The rails come in from some level on and stay from there.
    auto first =
        std::find_if(levels.begin(), levels.end(), [](const Level& l) { return l.railGround; });
    // Without this fatal check a catalogue with no rails would pass the next two lines: the
    // distance would be the whole list size, and all_of is true for an empty range.
    ASSERT_NE(first, levels.end()) << "some level has rails";
    // The distance is a zero-based position, so a value above 4 means the sixth entry at the
    // earliest.
    EXPECT_GT(first - levels.begin(), 4) << "the first five levels teach the blocks alone";
    EXPECT_TRUE(std::all_of(first, levels.end(), [](const Level& l) { return l.railGround; }));
}

// Key 5 stands before key 2 on purpose: the loader must keep the order of the file and not sort,
// because the lookup depends on list order.
TEST(LevelLoader, ReadsEveryFieldInFileOrder) {
    const LevelLoadResult result = LoadLevelAble(R"({"Levels": [
        {"levelIndex": 5, "lengthGround": 9, "playerSpeed": 7.5, "minBlocks": 1,
         "maxBlocks": 3, "gemPercent": 20},
        {"levelIndex": 2, "playerSpeed": 8, "railGround": true}]})",
                                                 "levels.json");
    ASSERT_TRUE(result.levels) << result.error;
    // Success leaves the error text empty, while the refusal tests expect a message and no levels.
    EXPECT_TRUE(result.error.empty());
    const std::vector<Level>& levels = result.levels->Levels;
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_FALSE(levels[0].railGround) << "no rails unless an entry asks for them";
    EXPECT_TRUE(levels[1].railGround);
    EXPECT_EQ(levels[0].levelIndex, 5);
    EXPECT_EQ(levels[0].lengthGround, 9);
    EXPECT_FLOAT_EQ(levels[0].playerSpeed, 7.5f);
    EXPECT_EQ(levels[0].minBlocks, 1);
    EXPECT_EQ(levels[0].maxBlocks, 3);
    EXPECT_EQ(levels[0].gemPercent, 20);
    EXPECT_EQ(levels[1].levelIndex, 2);
    EXPECT_FLOAT_EQ(levels[1].playerSpeed, 8.0f);  // an integer is a fine speed
}

// The empty entry gets key 0, which does not clash with the 3 beside it. A second empty entry
// would be refused as a duplicate of key 0.
TEST(LevelLoader, MissingFieldsTakeTheInitialValues) {
    const LevelLoadResult result =
        LoadLevelAble(R"({"Levels": [{"levelIndex": 3}, {}]})", "levels.json");
    ASSERT_TRUE(result.levels) << result.error;
    // Comparing with a fresh Level instead of literals lets this test follow any change to the
    // initial values.
    const Level fresh;
    for (const Level& level : result.levels->Levels) {
        EXPECT_EQ(level.lengthGround, fresh.lengthGround);
        EXPECT_FLOAT_EQ(level.playerSpeed, fresh.playerSpeed);
        EXPECT_EQ(level.minBlocks, fresh.minBlocks);
        EXPECT_EQ(level.maxBlocks, fresh.maxBlocks);
        EXPECT_EQ(level.gemPercent, fresh.gemPercent);
    }
    EXPECT_EQ(result.levels->Levels[0].levelIndex, 3);
    EXPECT_EQ(result.levels->Levels[1].levelIndex, 0);
}

// These values sit on the edges of what is accepted, which shows that the bounds are inclusive:
// length 1 and 1000, gem percent 0 and 100, 16 blocks, equal block bounds, and both ends of the
// 32-bit key range. The third entry gives only a maxBlocks of 0, so it passes only while the
// initial minBlocks is not above 0.
TEST(LevelLoader, AcceptsUnusualButPlayableData) {
    const LevelLoadResult result = LoadLevelAble(R"({"Levels": [
        {"levelIndex": -4, "minBlocks": 3, "maxBlocks": 3},
        {"levelIndex": 2147483647, "lengthGround": 1, "gemPercent": 100, "playerSpeed": 60},
        {"levelIndex": -2147483648, "gemPercent": 0, "maxBlocks": 0},
        {"levelIndex": 5, "lengthGround": 1000, "minBlocks": 16, "maxBlocks": 16}]})",
                                                 "levels.json");
    ASSERT_TRUE(result.levels) << result.error;
    EXPECT_EQ(result.levels->Levels[0].minBlocks, 3);
    // Ties the literal 1000 in the JSON to the constant. If the limit changes, this input and the
    // "from 1 to 1000" messages expected below must change with it; the same goes for 16 and the
    // block limit.
    EXPECT_EQ(result.levels->Levels[3].lengthGround, kMaxLengthGround);
    EXPECT_EQ(result.levels->Levels[3].maxBlocks, kMaxBlocksPerSegment);
    EXPECT_EQ(result.levels->Levels[1].levelIndex, INT32_MAX);
    EXPECT_EQ(result.levels->Levels[2].levelIndex, INT32_MIN);
}

// Each string in mentions must occur somewhere in the error text; their order is not checked.
struct BadCase {
    const char* what;
    std::string text;
    std::vector<std::string> mentions;
};

// Entries are counted from 1 in messages, and the key follows in parentheses unless the key itself
// is at fault. Speed is judged as a 32-bit float: 1e39 fits a double but not a float, 1e-50
// becomes 0, and 1e400 already fails in the JSON parser. Block bounds are compared after initial
// values are filled in, so minBlocks 2 alone is refused against the initial maxBlocks of 1.
TEST(LevelLoader, RefusesBadDataNamingFileEntryAndFault) {
    const std::vector<BadCase> cases = {
        {"empty list", R"({"Levels": []})", {"\"Levels\" is empty"}},
        {"duplicate index",
         R"({"Levels": [{"levelIndex": 2}, {"levelIndex": 3}, {"levelIndex": 2}]})",
         {"entry 3: duplicate levelIndex 2 (also entry 1)"}},
        {"two entries without a key share 0",
         R"({"Levels": [{}, {"levelIndex": 1}, {}]})",
         {"entry 3: duplicate levelIndex 0 (also entry 1)"}},
        {"wrong type for the speed",
         R"({"Levels": [{"levelIndex": 1}, {"levelIndex": 2, "playerSpeed": "fast"}]})",
         {"entry 2 (levelIndex 2): \"playerSpeed\" must be a number, got string"}},
        {"wrong type for an integer",
         R"({"Levels": [{"levelIndex": 1, "maxBlocks": true}]})",
         {"entry 1 (levelIndex 1): \"maxBlocks\" must be an integer, got boolean"}},
        {"float for an integer",
         R"({"Levels": [{"levelIndex": 1, "minBlocks": 2.5}]})",
         {"\"minBlocks\" must be an integer, got 2.5"}},
        {"whole float for an integer",
         R"({"Levels": [{"levelIndex": 1.0}]})",
         {"entry 1: \"levelIndex\" must be an integer, got 1.0"}},
        {"integer beyond 32 bits",
         R"({"Levels": [{"levelIndex": 2147483648}]})",
         {"entry 1: \"levelIndex\" must be a 32-bit integer, got 2147483648"}},
        {"negative integer beyond 32 bits",
         R"({"Levels": [{"gemPercent": -2147483649}]})",
         {"\"gemPercent\" must be a 32-bit integer, got -2147483649"}},
        {"negative length",
         R"({"Levels": [{"levelIndex": 1}, {"levelIndex": 2}, {"levelIndex": 4,
             "lengthGround": -2}]})",
         {"entry 3 (levelIndex 4): \"lengthGround\" must be from 1 to 1000, got -2"}},
        {"zero length",
         R"({"Levels": [{"levelIndex": 1, "lengthGround": 0}]})",
         {"\"lengthGround\" must be from 1 to 1000, got 0"}},
        {"a track longer than a level can hold",
         R"({"Levels": [{"levelIndex": 1, "lengthGround": 1001}]})",
         {"entry 1 (levelIndex 1): \"lengthGround\" must be from 1 to 1000, got 1001"}},
        {"a track of a hundred thousand segments",
         R"({"Levels": [{"lengthGround": 100000}]})",
         {"\"lengthGround\" must be from 1 to 1000, got 100000"}},
        {"the longest 32-bit track",
         R"({"Levels": [{"lengthGround": 2147483647}]})",
         {"\"lengthGround\" must be from 1 to 1000, got 2147483647"}},
        {"negative blocks",
         R"({"Levels": [{"levelIndex": 1, "minBlocks": -1}]})",
         {"\"minBlocks\" must be from 0 to 16, got -1"}},
        {"negative block bound",
         R"({"Levels": [{"levelIndex": 1, "maxBlocks": -3}]})",
         {"\"maxBlocks\" must be from 0 to 16, got -3"}},
        {"more blocks than a segment can hold",
         R"({"Levels": [{"levelIndex": 1, "maxBlocks": 17}]})",
         {"\"maxBlocks\" must be from 0 to 16, got 17"}},
        {"the largest 32-bit block bound",
         R"({"Levels": [{"levelIndex": 1, "maxBlocks": 2147483647}]})",
         {"\"maxBlocks\" must be from 0 to 16, got 2147483647"}},
        {"a lower block bound beyond any segment",
         R"({"Levels": [{"levelIndex": 1, "minBlocks": 40, "maxBlocks": 16}]})",
         {"\"minBlocks\" must be from 0 to 16, got 40"}},
        {"lower block bound above the upper one",
         R"({"Levels": [{"levelIndex": 3, "minBlocks": 3, "maxBlocks": 1}]})",
         {"entry 1 (levelIndex 3): \"minBlocks\" 3 is above \"maxBlocks\" 1"}},
        {"lower block bound above the default upper one",
         R"({"Levels": [{"levelIndex": 3, "minBlocks": 2}]})",
         {"\"minBlocks\" 2 is above \"maxBlocks\" 1"}},
        {"gem percent above 100",
         R"({"Levels": [{"levelIndex": 1, "gemPercent": 150}]})",
         {"\"gemPercent\" must be from 0 to 100, got 150"}},
        {"gem percent below 0",
         R"({"Levels": [{"levelIndex": 1, "gemPercent": -1}]})",
         {"\"gemPercent\" must be from 0 to 100, got -1"}},
        {"zero speed",
         R"({"Levels": [{"levelIndex": 1, "playerSpeed": 0}]})",
         {"\"playerSpeed\" must be greater than 0, got 0"}},
        {"speed that a float cannot hold",
         R"({"Levels": [{"playerSpeed": 1e39}]})",
         {"\"playerSpeed\" is too large for a 32-bit float"}},
        {"speed that rounds to zero",
         R"({"Levels": [{"playerSpeed": 1e-50}]})",
         {"\"playerSpeed\" must be greater than 0"}},
        {"bad JSON", "{\"Levels\": [\n  {\"levelIndex\": 1,}\n]}", {"not valid JSON", "line 2"}},
        {"number JSON cannot hold", R"({"Levels": [{"playerSpeed": 1e400}]})", {"not valid JSON"}},
        {"empty text", "", {"not valid JSON"}},
        {"top level array", R"([{"levelIndex": 1}])", {"top level must be an object", "got array"}},
        {"Levels missing", R"({})", {"\"Levels\" is missing"}},
        {"Levels not an array",
         R"({"Levels": {"levelIndex": 1}})",
         {"\"Levels\" must be an array, got object"}},
        {"unknown top-level field",
         R"({"Levels": [{}], "Level": []})",
         {"unknown top-level field \"Level\""}},
        {"entry not an object",
         R"({"Levels": [{"levelIndex": 1}, 7]})",
         {"entry 2: must be an object, got number"}},
        {"unknown field",
         R"({"Levels": [{"levelIndex": 6, "lenghtGround": 9}]})",
         {"entry 1 (levelIndex 6): unknown field \"lenghtGround\""}},
        {"rails not a boolean",
         R"({"Levels": [{"levelIndex": 6, "railGround": 1}]})",
         {"entry 1 (levelIndex 6): \"railGround\" must be true or false, got 1"}},
        {"a value nested thousands deep",
         "{\"Levels\": [{\"levelIndex\": " + std::string(5000, '[') + std::string(5000, ']') +
             "}]}",
         {"levels.json: nested more than 32 levels deep at line 1, column 57"}},
        {"nesting deep inside broken JSON",
         "{\"Levels\": \n" + std::string(100000, '{'),
         {"nested more than 32 levels deep at line 2, column 32"}},
        {"a field name with control characters",
         "{\"Levels\": [{\"levelIndex\": 1, \"x\\u001b[2J\\ny\": 1}]}",
         {"unknown field \"x\\x1b[2J\\ny\""}},
        {"a very long field name",
         "{\"Levels\": [{\"" + std::string(10000, 'n') + "\": 1}]}",
         {"unknown field \"" + std::string(45, 'n') + "...\" (fields are"}},
        {"a long token in broken JSON",
         "{\"Levels\": [\"" + std::string(10000, 't') + "\x01\"]}",
         {"not valid JSON", "last read: '\"" + std::string(44, 't') + "..."}},
        {"a token that looks like the parser's own words",
         "\"{3yyyyyyyyyyyyyyyyy'; expected " + std::string(300, 'M') + "y",
         {"not valid JSON", "last read: '\"{3yyyyyyyyyyyyyyyyy'; expected MMMMMMMMMM"}},
        {"a number too large for JSON",
         "{\"Levels\": [{\"levelIndex\": " + std::string(400, '2') + "}]}",
         {"not valid JSON", "number overflow parsing '2222"}},
        {"control characters in broken JSON",
         "{\"Levels\": [\"a\x1b[2J\"]}",
         {"not valid JSON", "U+001B"}},
        {"a byte that is not UTF-8 in broken JSON",
         "{\"Levels\": [\"\xff\"]}",
         {"not valid JSON", "\\xff"}},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const LevelLoadResult result = LoadLevelAble(c.text, "levels.json");
        // One fault refuses the whole catalogue, even when its other entries are valid.
        EXPECT_FALSE(result.levels);
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(result.error.rfind("levels.json: ", 0), 0u) << result.error;
        EXPECT_LT(result.error.size(), 300u) << "a message quotes only an excerpt of a value";
        // The newline is refused along with other control characters, and faults are separated by
        // newlines, so each row must produce exactly one fault. The row with minBlocks 40 and
        // maxBlocks 16 therefore also shows that a bound out of range is not reported a second
        // time as above the other. The cast matters where char is signed: bytes from 0x80 up would
        // be negative and fail the comparison.
        for (const char byte : result.error)
            EXPECT_TRUE(static_cast<unsigned char>(byte) >= 0x20 && byte != 0x7f) << result.error;
        for (const std::string& mention : c.mentions) {
            EXPECT_NE(result.error.find(mention), std::string::npos) << result.error;
        }
    }
}

// The whole text is compared, which fixes the order of the faults, the file name repeated on each
// line, and the absence of a newline at the end. The duplicate key does not end the checks on
// entry 2, as its speed is still reported. Passing a different file name shows that the prefix
// comes from the argument.
TEST(LevelLoader, ReportsEveryFaultOnItsOwnLine) {
    const LevelLoadResult result = LoadLevelAble(R"({"Levels": [
        {"levelIndex": 1, "lengthGround": 0, "gemPercent": 101},
        {"levelIndex": 1, "playerSpeed": -1}]})",
                                                 "custom.json");
    EXPECT_FALSE(result.levels);
    EXPECT_EQ(result.error,
              "custom.json: entry 1 (levelIndex 1): \"lengthGround\" must be from 1 to 1000, got "
              "0\n"
              "custom.json: entry 1 (levelIndex 1): \"gemPercent\" must be from 0 to 100, got "
              "101\n"
              "custom.json: entry 2: duplicate levelIndex 1 (also entry 1)\n"
              "custom.json: entry 2 (levelIndex 1): \"playerSpeed\" must be greater than 0, got "
              "-1");
}

}  // namespace
}  // namespace Project::Data
