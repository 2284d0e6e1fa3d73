// Tests of the stores that keep text (the node build's settings file, the browser's
// localStorage): a saved text reads back by the rules of every store, and the settings file
// keeps a player's progress the way the SQLite store does: the readable settings are kept,
// the unreadable ones set aside with one notice, and the original is kept beside the store.
#include "platform/file_store.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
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

TEST(StoredValue, ReadsTheTwoFormsAndSetsTheRestAsideWithTheirReason) {
    struct Case {
        const char* text;
        std::optional<SettingsStore::Value> value;  // none: set aside
        const char* why;
    };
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
        {"1 2", std::nullopt, "its value is not JSON"},
        {"\"a\" x", std::nullopt, "its value is not JSON"},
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
        EXPECT_NE(saved.Notice("s", "c").find(std::string("\"k\": ") + c.why), std::string::npos)
            << saved.Notice("s", "c");
    }
    // A value nested far deeper than any stack would hold a walk of it is set aside, read
    // without recursion, however deep, whether it closes or not.
    for (const std::string& deep :
         {std::string(400000, '[') + std::string(400000, ']'), std::string(400000, '{')}) {
        SavedSettings saved;
        EXPECT_FALSE(ReadStoredValue(saved, "k", deep));
        EXPECT_EQ(saved.setAside(), 1u);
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
    // A file name so long that the copy's name (".corrupt-1" more) is one no file may have,
    // while the lock's (".lock" more) is one it may.
    const std::string path = d / (std::string(245, 's') + ".json");
    const std::string original = R"({"level": 2, "gem": [1]})";
    WriteFile(path, original);
    auto opened = FileSettingsStore::Open(path);
    EXPECT_FALSE(opened.store);
    EXPECT_NE(opened.error.find("holds 1 unreadable settings, and no copy of it could be kept"),
              std::string::npos)
        << opened.error;
    EXPECT_EQ(ReadFile(path), original) << "the file is left as it was";
}

// A file of hostile text, a special file or a link to one: each gives one clear outcome at the
// start, never a crash, a hang or a read without end. What can be read keeps its settings;
// what cannot is moved aside so the game plays; what would block is refused unopened.
TEST(FileSettingsStore, HostileFilesAreReadInBoundsMovedAsideOrRefused) {
    const std::string deep =
        R"({"level": 4, "x": )" + std::string(300000, '[') + std::string(300000, ']') + "}";
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
        const char* outcome;  // "kept": level 4 kept; "aside": moved aside; else the error
    };
    const std::vector<Case> cases = {
        {"a value nested 300,000 deep", [&](auto& p) { WriteFile(p, deep); }, "kept"},
        {"an array nested 300,000 deep, never closed",
         [](auto& p) { WriteFile(p, R"({"level": 4, "x": )" + std::string(300000, '[')); },
         "aside"},
        {"3 MiB of spaces", [](auto& p) { WriteFile(p, std::string(3 << 20, ' ')); },
         "aside: holds more than 2 MiB, the most a settings store may hold"},
        {"250,000 keys in 2 MB",
         [](auto& p) {
             // Keys of three printable characters, so that many fit the bytes a store may hold.
             std::string text = "{";
             for (int i = 0; i < 250000; ++i) {
                 text += '"';
                 for (int n = i, digit = 0; digit < 3; ++digit, n /= 90)
                     text += static_cast<char>('#' + n % 90 + (n % 90 >= '\\' - '#'));
                 text += "\":0,";
             }
             WriteFile(p, text + R"("level": 4})");
         },
         "aside: holds more than 200000 settings, the most a settings store may hold"},
        {"a link to /dev/zero", [](auto& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); },
         "aside: not a regular file"},
        {"a FIFO", [](auto& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
         ": is a FIFO, not a regular file"},
        {"a link to a FIFO",
         [](auto& p) {
             ASSERT_EQ(mkfifo((p + "-fifo").c_str(), 0644), 0);
             ASSERT_EQ(symlink((p + "-fifo").c_str(), p.c_str()), 0);
         },
         ": is a FIFO, not a regular file"},
        {"a directory", [](auto& p) { std::filesystem::create_directory(p); }, ": is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        const std::string path = d / "settings.json";
        c.make(path);
        auto opened = FileSettingsStore::Open(path);
        const std::string outcome = c.outcome;
        if (outcome == "kept") {
            ASSERT_TRUE(opened.store) << opened.error;
            EXPECT_EQ(opened.store->GetInt("level"), 4);
            EXPECT_EQ(opened.store->All().size(), 1u);
            ASSERT_TRUE(opened.copiedTo);
            EXPECT_EQ(ReadFile(*opened.copiedTo), deep) << "the original is kept whole";
        } else if (outcome.rfind("aside", 0) == 0) {
            ASSERT_TRUE(opened.store) << opened.error;
            EXPECT_TRUE(opened.store->All().empty());
            ASSERT_TRUE(opened.movedAsideTo);
            ASSERT_TRUE(opened.notice);
            EXPECT_NE(opened.notice->find(outcome.substr(std::min<size_t>(outcome.size(), 7))),
                      std::string::npos)
                << *opened.notice;
            EXPECT_EQ(ReadFile(path), "{}\n") << "a fresh store was written in its place";
        } else {
            EXPECT_FALSE(opened.store);
            EXPECT_EQ(opened.error, "cannot read settings store " + path + outcome);
        }
        opened.store.reset();
        EXPECT_FALSE(std::filesystem::exists(path + ".lock")) << "the lock goes with the store";
    }
}

// The store is written once as it opens, so a folder where it cannot be written is refused
// before any play, with the reason; and no half-written file stays behind.
TEST(FileSettingsStore, AStoreThatCannotBeWrittenIsRefusedAtTheStartWithTheReason) {
    struct Case {
        const char* name;
        std::function<void(const std::string& temp)> make;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a full disk", [](auto& t) { ASSERT_EQ(symlink("/dev/full", t.c_str()), 0); },
         "No space left on device"},
        {"no file can be made there", [](auto& t) { std::filesystem::create_directory(t); },
         "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        const std::string path = d / "settings.json";
        WriteFile(path, R"({"level": 3})");
        c.make(path + ".new");
        auto opened = FileSettingsStore::Open(path);
        EXPECT_FALSE(opened.store);
        EXPECT_EQ(opened.error, "cannot write settings store " + path + ": " + c.reason);
        EXPECT_EQ(ReadFile(path), R"({"level": 3})") << "the store is left as it was";
        EXPECT_FALSE(std::filesystem::is_symlink(path + ".new")) << "no stray temporary file";
        EXPECT_FALSE(std::filesystem::exists(path + ".lock"));
    }
}

TEST(FileSettingsStore, WritesEverySettingAsItReadsBackAndLeavesNoTemporaryFile) {
    TempDir d;
    const std::string path = d / "settings.json";
    {
        auto opened = FileSettingsStore::Open(path);
        ASSERT_TRUE(opened.store) << opened.error;
        for (int i = 0; i < 200; ++i)
            opened.store->SetInt("k" + std::to_string(i), i);
        opened.store->SetString("body", "body\"2\"\n");
        opened.store->SetInt("level", -7);
        opened.store->DeleteKey("k5");
        EXPECT_FALSE(opened.store->writeError());
    }
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
    auto again = FileSettingsStore::Open(path);
    ASSERT_TRUE(again.store) << again.error;
    EXPECT_FALSE(again.notice);
    EXPECT_EQ(again.store->All().size(), 201u);
    EXPECT_EQ(again.store->GetString("body"), "body\"2\"\n");
    EXPECT_EQ(again.store->GetInt("level"), -7);
    EXPECT_EQ(again.store->GetInt("k199"), 199);
    EXPECT_FALSE(again.store->HasKey("k5"));
}

// A store that the next start would not read (beyond its limits) is never written: the write
// is refused with the reason, and the file keeps what it held.
TEST(FileSettingsStore, AWriteBeyondTheLimitsOfAStoreIsRefused) {
    TempDir d;
    const std::string path = d / "settings.json";
    const std::string full = R"({"level":1,"x":")" + std::string(kMaxStoreBytes - 30, 'x') + "\"}";
    WriteFile(path, full);
    auto opened = FileSettingsStore::Open(path);
    ASSERT_TRUE(opened.store) << opened.error;
    opened.store->SetString("body", "body22222222222222222222");
    ASSERT_TRUE(opened.store->writeError());
    EXPECT_NE(opened.store->writeError()->find("it would hold more than the 2 MiB or 200000 "
                                               "settings that the next start reads"),
              std::string::npos)
        << *opened.store->writeError();
    EXPECT_EQ(ReadFile(path), full + "\n") << "as it was written at the start";
}

// One process at a time: whatever stands at the lock's path, a second opener is refused
// with the reason, unless the lock names a process that has ended.
TEST(FileSettingsStore, TheLockRefusesASecondCopyAndTakesOverOnlyAnEndedOne) {
    const std::string parent = "squashdash-" + std::to_string(getppid()) + "-";
    const std::string parentStarted = [] {
        std::string stat = ReadFile("/proc/" + std::to_string(getppid()) + "/stat");
        std::string rest = stat.substr(stat.rfind(')') + 2);
        for (int field = 3; field < 22; ++field)
            rest = rest.substr(rest.find(' ') + 1);
        return rest.substr(0, rest.find(' '));
    }();
    struct Case {
        const char* name;
        std::function<void(const std::string& lock)> make;
        const char* error;  // empty: the lock is taken
    };
    const std::vector<Case> cases = {
        {"a running copy's lock",
         [&](auto& l) { ASSERT_EQ(symlink((parent + parentStarted).c_str(), l.c_str()), 0); },
         "is in use by another copy of the game (one at a time may use a data dir)"},
        {"an ended copy's lock",
         [](auto& l) { ASSERT_EQ(symlink("squashdash-99999999-1", l.c_str()), 0); }, ""},
        {"a lock of a process id that another program has now",
         [&](auto& l) { ASSERT_EQ(symlink((parent + "1").c_str(), l.c_str()), 0); }, ""},
        {"a directory", [](auto& l) { std::filesystem::create_directory(l); },
         ".lock is a directory, not a lock of the game; remove it if no copy of the game is "
         "running"},
        {"a file", [](auto& l) { WriteFile(l, "12345"); },
         ".lock is a file, not a lock of the game"},
        {"a link to elsewhere", [](auto& l) { ASSERT_EQ(symlink("/tmp", l.c_str()), 0); },
         ".lock is no lock of the game"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        const std::string path = d / "settings.json";
        c.make(path + ".lock");
        auto opened = FileSettingsStore::Open(path);
        if (*c.error == '\0') {
            ASSERT_TRUE(opened.store) << opened.error;
            continue;
        }
        EXPECT_FALSE(opened.store);
        EXPECT_NE(opened.error.find(c.error), std::string::npos) << opened.error;
        EXPECT_FALSE(std::filesystem::exists(path)) << "nothing was written";
    }

    TempDir d;
    const std::string path = d / "settings.json";
    auto first = FileSettingsStore::Open(path);
    ASSERT_TRUE(first.store) << first.error;
    auto second = FileSettingsStore::Open(path);
    EXPECT_FALSE(second.store) << "this process holds it";
    EXPECT_EQ(second.error, "settings store " + path +
                                " is in use by another copy of the game (one at a time may use "
                                "a data dir)");
    // Removed by hand while the store is open: the next write makes it again.
    std::filesystem::remove(path + ".lock");
    first.store->SetInt("level", 1);
    EXPECT_FALSE(first.store->writeError());
    EXPECT_TRUE(std::filesystem::is_symlink(path + ".lock"));
    EXPECT_FALSE(FileSettingsStore::Open(path).store);
    // Taken by another copy meanwhile: this one stops writing, and says why.
    std::filesystem::remove(path + ".lock");
    ASSERT_EQ(symlink((parent + parentStarted).c_str(), (path + ".lock").c_str()), 0);
    first.store->SetInt("level", 2);
    ASSERT_TRUE(first.store->writeError());
    EXPECT_NE(first.store->writeError()->find("was taken by another copy of the game"),
              std::string::npos)
        << *first.store->writeError();
    EXPECT_EQ(ReadFile(path), "{\"level\":1}\n") << "the other copy's store is left alone";
    first.store.reset();
    EXPECT_TRUE(std::filesystem::is_symlink(path + ".lock")) << "the other copy's lock stays";
}

}  // namespace
}  // namespace Platform
