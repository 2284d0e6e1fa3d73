// Tests of the stores that keep text (the node build's settings file, the browser's
// localStorage): a saved text reads back by the rules of every store, and the settings file
// keeps a player's progress the way the SQLite store does: the readable settings are kept,
// the unreadable ones set aside with one notice, and the original is kept beside the store.
#include "platform/file_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/stored_value.h"
#include "support/process.h"

namespace Platform {
namespace {

using Engine::SavedSettings;
using Engine::SettingsStore;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;

// Each text goes through ReadStoredValue under one key. A true return means the value is in
// values(); a false one means setAside() counts it and the notice gives its reason. The last loop
// goes from value to text and back.
TEST(StoredValue, ReadsTheTwoFormsAndSetsTheRestAsideWithTheirReason) {
    struct Case {
        const char* text;
        std::optional<SettingsStore::Value> value;  // none: set aside
        const char* why;
    };
    // The bounds are those of a signed 32-bit integer: -2147483648 is kept and 2147483648, one
    // past the largest, is not. 1e3 equals 1000 but is refused for the way it is written. The
    // string with a zero byte is built with its length, 3, because the literal alone would end
    // after "a".
    const std::vector<Case> cases = {
        {"1", 1, ""},
        {"-2147483648", INT32_MIN, ""},
        {" 7 ", 7, ""},
        {"\"1\"", std::string("1"), ""},
        {"\"\"", std::string(), ""},
        {"\"a\\u0000b\"", std::string("a\0b", 3), ""},
        {"2147483648", std::nullopt, "an integer beyond 32 bits"},
        {"18446744073709551615", std::nullopt, "an integer beyond 32 bits"},
        {"-99999999999999999999999", std::nullopt, "an integer beyond 32 bits"},
        {"1.5", std::nullopt, "its value is neither an integer nor text"},
        {"1e3", std::nullopt, "its value is neither an integer nor text"},
        {"true", std::nullopt, "its value is neither an integer nor text"},
        {"null", std::nullopt, "its value is neither an integer nor text"},
        {"[1]", std::nullopt, "its value is neither an integer nor text"},
        {"{broken", std::nullopt, "its value is not JSON"},
        {"", std::nullopt, "its value is not JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SavedSettings saved;
        EXPECT_EQ(ReadStoredValue(saved, "k", c.text), c.value.has_value());
        if (c.value) {
            EXPECT_EQ(saved.values().at("k"), *c.value);
            continue;
        }
        EXPECT_EQ(saved.setAside(), 1u);
        // The reason must follow its key in the notice. A substring is sought, so the words around
        // it may change without breaking this test.
        EXPECT_NE(saved.Notice("s", "c").find(std::string("\"k\": ") + c.why), std::string::npos)
            << saved.Notice("s", "c");
    }
    SettingsStore::Value written[] = {0, -1, INT32_MAX, std::string("x\"y"), std::string()};
    for (const auto& value : written) {
        SavedSettings saved;
        ASSERT_TRUE(ReadStoredValue(saved, "k", EncodeStoredValue(value)));
        EXPECT_EQ(saved.values().at("k"), value) << "what a store writes reads back the same";
    }
}

TEST(FileSettingsStore, KeepsTheReadableSettingsAndACopyOfTheOriginal) {
    TempDir d;
    const std::string path = d / "settings.json";
    // "highscore" is the one unreadable entry, as 1.5 is a fraction; the others are one integer
    // and three strings, so the notice below counts 1 and 4.
    const std::string original =
        R"({"level": 4, "gem": "many", "body": "body2", "highscore": 1.5, "listbody": "body1,body2"})";
    WriteFile(path, original);

    auto opened = FileSettingsStore::Open(path);
    ASSERT_TRUE(opened.store) << opened.error;
    EXPECT_EQ(opened.store->All(),
              (std::map<std::string, SettingsStore::Value>{
                  {"body", "body2"}, {"gem", "many"}, {"level", 4}, {"listbody", "body1,body2"}}))
        << "a string under \"gem\" is a readable setting; the game reads it as no integer";
    ASSERT_TRUE(opened.notice);
    EXPECT_EQ(*opened.notice, "settings store " + path +
                                  " held 1 unreadable setting (\"highscore\": its value is "
                                  "neither an integer nor text); set them aside and kept the "
                                  "other 4 settings; the original file is kept at " +
                                  path + ".corrupt-1");
    ASSERT_EQ(opened.copiedTo, path + ".corrupt-1");
    EXPECT_EQ(ReadFile(path + ".corrupt-1"), original) << "the copy is the file as it was";
    EXPECT_TRUE(FileSettingsStore::IsOwnFile(path, "settings.json.corrupt-1"));
    // The first store is gone before the second Open, so the checks below see what reached the
    // file and not what was in memory.
    opened.store.reset();

    auto again = FileSettingsStore::Open(path);
    ASSERT_TRUE(again.store) << again.error;
    EXPECT_FALSE(again.notice) << "the store was written back without the unreadable setting";
    EXPECT_EQ(again.store->GetInt("level"), 4);
    EXPECT_FALSE(again.store->HasKey("highscore"));
    // Had the unreadable entry stayed in the file, the second Open would have met it again and
    // needed another copy under the next number.
    EXPECT_FALSE(std::filesystem::exists(path + ".corrupt-2"));
}

TEST(FileSettingsStore, AFileThatIsNoStoreIsMovedAsideWhole) {
    TempDir d;
    const std::string path = d / "settings.json";
    // The first text is not JSON; the other two are valid JSON, but an array and a string rather
    // than an object of settings.
    for (const char* text : {"not a store", "[1, 2]", "\"level\""}) {
        SCOPED_TRACE(text);
        WriteFile(path, text);
        auto opened = FileSettingsStore::Open(path);
        ASSERT_TRUE(opened.store) << opened.error;
        EXPECT_TRUE(opened.store->All().empty());
        ASSERT_TRUE(opened.movedAsideTo);
        // The name comes from the result because files moved aside in earlier rounds are still in
        // the directory.
        EXPECT_EQ(ReadFile(*opened.movedAsideTo), text);
        EXPECT_FALSE(opened.copiedTo);
    }
}

TEST(FileSettingsStore, NamesTheFaultWhenNoCopyCanBeKept) {
    TempDir d;
    // A file name so long that the copy's name (".corrupt-1" more) is one no file may have.
    const std::string path = d / (std::string(250, 's') + ".json");
    // The array under "gem" is what makes a copy necessary. The store's name is already 250 + 5 =
    // 255 characters, and ten more make 265, past the 255 that common file systems allow, so Open
    // must refuse rather than drop the entry.
    const std::string original = R"({"level": 2, "gem": [1]})";
    WriteFile(path, original);
    auto opened = FileSettingsStore::Open(path);
    EXPECT_FALSE(opened.store);
    EXPECT_NE(opened.error.find("holds 1 unreadable settings, and no copy of it could be kept"),
              std::string::npos)
        << opened.error;
    EXPECT_EQ(ReadFile(path), original) << "the file is left as it was";
}

}  // namespace
}  // namespace Platform
