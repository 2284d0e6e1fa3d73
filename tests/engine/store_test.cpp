// Tests of the settings stores. The behaviour both stores share runs against each of them,
// reopening the SQLite store from its file between writing and reading. Then what only the
// file store does: keeping writes through a killed process, moving an unusable file aside
// with its bytes intact, setting aside only the unreadable settings of a sound file (with a
// copy of the original kept), holding the store for one process at a time, and refusing a
// path where no store can be created.
#include "engine/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "engine/store_rules.h"
#include "engine/store_sqlite.h"

namespace Engine {
namespace {

namespace fs = std::filesystem;
using Value = SettingsStore::Value;
using Values = std::map<std::string, Value>;

// Owns a fresh directory and deletes it with everything inside when it goes out of scope. Copying
// is deleted because two owners of one path would mean the first to die removes the directory
// under the other.
class TempDir {
  public:
    TempDir() {
        // mkdtemp writes the chosen name over the six X's, so this has to be a writable array and
        // not a pointer to a literal.
        char name[] = "/tmp/squashdash-store-XXXXXX";
        if (!mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
        path_ = name;
    }
    ~TempDir() {
        // The error_code overload reports failure without throwing; an exception leaving a
        // destructor would end the whole test run.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// A file that cannot be opened reads as "", just like an empty one, so a check that must tell the
// two apart needs fs::exists as well.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces whatever the file held. The stream is a temporary, so it is flushed and closed by the
// end of the statement and the next call already sees the bytes.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A notice counts as a failure here, so each use of this helper also checks that opening neither
// moved the file aside nor set any setting aside.
std::unique_ptr<SqliteSettingsStore> OpenOrThrow(const std::string& path) {
    auto opened = SqliteSettingsStore::Open(path);
    if (!opened.store) throw std::runtime_error("cannot open store: " + opened.error);
    if (opened.notice) throw std::runtime_error("unexpected notice: " + *opened.notice);
    return std::move(opened.store);
}

// Gives a typed test its store and a way to start over from what was saved: the memory
// store stays the same object, the SQLite store is closed and opened again from its file.
class MemoryHarness {
  public:
    SettingsStore& store() { return store_; }
    SettingsStore& Reopen() { return store_; }

  private:
    MemorySettingsStore store_;
};

class SqliteHarness {
  public:
    // The first open goes through Reopen() too: store_ is still null then, so the write check
    // returns early and the reset does nothing.
    SqliteHarness() { Reopen(); }
    // The body runs before the members are destroyed, so writes made after the last Reopen() are
    // checked while the store still exists.
    ~SqliteHarness() { ExpectNoWriteError(); }
    SettingsStore& store() { return *store_; }
    // With SQLite this destroys the old store, so a reference from an earlier store() or Reopen()
    // dangles afterwards. Tests must go on with the reference returned here, even though the
    // memory store would forgive the mistake.
    SettingsStore& Reopen() {
        ExpectNoWriteError();
        // The old store has to be closed first. Assignment alone would run OpenOrThrow while the
        // old store still held the file, and a second open of a held store is refused.
        store_.reset();
        store_ = OpenOrThrow(dir_ / "settings.db");
        return *store_;
    }

  private:
    void ExpectNoWriteError() const {
        if (!store_) return;
        EXPECT_EQ(store_->writeError(), std::nullopt);
    }

    // Declared before store_ so that it is destroyed after it: the database is closed before its
    // directory is removed.
    TempDir dir_;
    std::unique_ptr<SqliteSettingsStore> store_;
};

// GoogleTest builds a new fixture for each test, so each one starts with an empty store. The tests
// write this->harness_ because the base class depends on the template parameter.
template <typename Harness>
class SettingsStoreTest : public testing::Test {
  protected:
    Harness harness_;
};

// Names the typed suites by store instead of by index. Whatever is not MemoryHarness is called
// "Sqlite", so a third harness needs a branch of its own here.
struct HarnessName {
    template <typename T>
    static std::string GetName(int) {
        return std::is_same_v<T, MemoryHarness> ? "Memory" : "Sqlite";
    }
};

using Harnesses = testing::Types<MemoryHarness, SqliteHarness>;
TYPED_TEST_SUITE(SettingsStoreTest, Harnesses, HarnessName);

TYPED_TEST(SettingsStoreTest, ValuesRoundTripWithTheirKind) {
    // Covers both ends of the 32-bit range, the empty string and NUL bytes. The strings with a NUL
    // are built with an explicit length, since a bare literal would stop at the NUL and "a\0b"
    // would become "a".
    const Values values = {
        {"level", 0},
        {"gem", -1},
        {"lowest", INT32_MIN},
        {"highest", INT32_MAX},
        {"body", "Robot"},
        {"empty", ""},
        {"utf8", "caf\xc3\xa9 \xe2\x98\x85"},
        {"nul", std::string("a\0b", 3)},
        {std::string("k\0ey", 4), 7},
    };
    for (const auto& [key, value] : values)
        this->harness_.store().Set(key, value);

    SettingsStore& store = this->harness_.Reopen();
    for (const auto& [key, value] : values) {
        SCOPED_TRACE("key " + key);
        EXPECT_TRUE(store.HasKey(key));
        // Comparing with a filled optional tells a stored 0 or "" from a missing key, which gives
        // nullopt.
        EXPECT_EQ(store.Get(key), std::optional<Value>(value));
    }
    // "k" is what would be left of the key "k\0ey" if it were cut at its NUL, so finding it would
    // mean keys are not kept whole.
    EXPECT_FALSE(store.HasKey("k"));
    EXPECT_FALSE(store.HasKey("absent"));
    EXPECT_EQ(store.Get("absent"), std::nullopt);
    EXPECT_EQ(store.All(), values);
}

// Replaces a value in both directions, integer to text and back, with a reopen after each, so the
// change of kind must have reached the file and not just the open object.
TYPED_TEST(SettingsStoreTest, WritingTheOtherKindReplacesTheValue) {
    this->harness_.store().SetInt("x", 5);
    this->harness_.store().SetString("x", "five");
    SettingsStore& store = this->harness_.Reopen();
    EXPECT_EQ(store.Get("x"), std::optional<Value>("five"));
    // -3 is the fallback: the text "five" is neither parsed nor turned into 0 when an integer is
    // asked for.
    EXPECT_EQ(store.GetInt("x", -3), -3);

    store.SetInt("x", 6);
    SettingsStore& again = this->harness_.Reopen();
    EXPECT_EQ(again.Get("x"), std::optional<Value>(6));
    EXPECT_EQ(again.GetString("x", "fallback"), "fallback");
    // One entry left shows that the new kind took the old one's place and does not stand beside it
    // under the same key.
    EXPECT_EQ(again.All().size(), 1u);
}

// Deleting a key that never existed, or the same key twice, must do nothing: "b" survives and no
// write error is recorded.
TYPED_TEST(SettingsStoreTest, DeleteRemovesOnlyThatKey) {
    SettingsStore& store = this->harness_.store();
    store.SetInt("a", 1);
    store.SetString("b", "two");
    store.DeleteKey("a");
    store.DeleteKey("missing");
    store.DeleteKey("a");
    SettingsStore& reopened = this->harness_.Reopen();
    EXPECT_FALSE(reopened.HasKey("a"));
    EXPECT_FALSE(reopened.HasKey("missing"));
    EXPECT_EQ(reopened.All(), (Values{{"b", "two"}}));

    // A deleted key can be written again.
    reopened.SetInt("a", 3);
    EXPECT_EQ(this->harness_.Reopen().All(), (Values{{"a", 3}, {"b", "two"}}));
}

TYPED_TEST(SettingsStoreTest, GettersFallBackForMissingKeysAndTheOtherKind) {
    SettingsStore& store = this->harness_.store();
    store.SetInt("n", 42);
    store.SetInt("zero", 0);
    store.SetString("s", "text");
    store.SetString("blank", "");

    struct Case {
        const char* key;
        int32_t expectedInt;         // GetInt(key, 7)
        const char* expectedString;  // GetString(key, "fb")
    };
    // The fallbacks 7 and "fb" differ from what is stored, so the two cannot be confused: "zero"
    // must give 0 and not 7, and "blank" must give "" and not "fb".
    const Case cases[] = {
        {"n", 42, "fb"},  {"zero", 0, "fb"},    {"s", 7, "text"},
        {"blank", 7, ""}, {"missing", 7, "fb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("key ") + c.key);
        EXPECT_EQ(store.GetInt(c.key, 7), c.expectedInt);
        EXPECT_EQ(store.GetString(c.key, "fb"), c.expectedString);
    }
    // Without a fallback argument the getters give 0 and "".
    EXPECT_EQ(store.GetInt("missing"), 0);
    EXPECT_EQ(store.GetString("missing"), "");
}

TYPED_TEST(SettingsStoreTest, AllIsSortedByKey) {
    const std::vector<std::string> insertOrder = {"b", "\xc3\xa9", "A", "B9", "", "a", "B10", "ab"};
    for (size_t i = 0; i < insertOrder.size(); ++i) {
        this->harness_.store().SetInt(insertOrder[i], static_cast<int32_t>(i));
    }
    // The order is by unsigned bytes, not by language or number: "B10" comes before "B9" because
    // '1' is less than '9', capitals come before small letters, and the key starting with byte
    // 0xc3 comes last.
    const std::vector<std::string> sorted = {"", "A", "B10", "B9", "a", "ab", "b", "\xc3\xa9"};
    std::vector<std::string> keys;
    for (const auto& [key, value] : this->harness_.Reopen().All()) {
        keys.push_back(key);
        // Each key was stored with its position in insertOrder, so looking the key up gives the
        // value it must still have: "B9" was inserted at index 3 and must read 3. Sorting must not
        // part keys from their values.
        const auto at = std::find(insertOrder.begin(), insertOrder.end(), key);
        EXPECT_EQ(value, Value(static_cast<int32_t>(at - insertOrder.begin()))) << key;
    }
    EXPECT_EQ(keys, sorted);
}

// A store keeps bytes, not text: whatever a key or a string holds comes back as it was.
TYPED_TEST(SettingsStoreTest, AnyBytesRoundTripUnchanged) {
    // The length 11 takes in the literal's own terminator, so that string has one NUL inside and
    // another as its last byte; both must come back.
    const std::vector<std::string> texts = {"\xff\xfe not UTF-8", std::string("nul\0inside", 11),
                                            "\x1b[2J", "caf\xc3\xa9", ""};
    // Each text is used in the key as well as the value, so one pass checks both. The empty text
    // gives the key "key ".
    Values expected;
    for (const std::string& text : texts)
        expected["key " + text] = text;
    for (const auto& [key, value] : expected)
        this->harness_.store().Set(key, value);
    EXPECT_EQ(this->harness_.Reopen().All(), expected);
}

TYPED_TEST(SettingsStoreTest, QuotesAndSqlTextRoundTripUnchanged) {
    const std::vector<std::string> texts = {
        "it's",         "\"double\"",   "'); DROP TABLE settings; --",
        "x' OR '1'='1", "?1",           ":key @k $k",
        "%_*",          "back\\slash'", "line\nbreak",
    };
    Values expected;
    // Each text serves as a whole key, as part of another key and twice within a value, so a quote
    // or placeholder taken as SQL in any of these places would change the result. "it's" gives one
    // text entry and one integer entry of 4.
    for (const std::string& text : texts) {
        expected[text] = text + "|" + text;
        expected["int " + text] = static_cast<int32_t>(text.size());
    }
    for (const auto& [key, value] : expected)
        this->harness_.store().Set(key, value);
    // If this key were pasted into a DELETE statement, its OR 1=1 would match each row. It has to
    // be taken as a plain key that does not exist, leaving all entries in place.
    this->harness_.store().DeleteKey("' OR 1=1; --");
    EXPECT_EQ(this->harness_.Reopen().All(), expected);
}

// Supplies a path but creates nothing there, so each test decides what the store finds when it
// first opens.
class SqliteStoreFile : public testing::Test {
  protected:
    std::string path() const { return dir_ / "settings.db"; }

    TempDir dir_;
};

// Builds a database at `path` with plain SQL, as some other program would.
void MakeDatabase(const std::string& path, const std::string& sql) {
    // The file may already be a store, in which case the SQL runs on its existing tables. The
    // tests that use it this way close the store first.
    sqlite3* db = nullptr;
    // ASSERT_EQ leaves this function only; the calling test carries on after a failure here,
    // though it is still reported as failed.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST_F(SqliteStoreFile, WritesSurviveAKilledProcess) {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The child writes and dies without closing the store or running any destructor.
        auto opened = SqliteSettingsStore::Open(path());
        // The exit code carries the result to the parent: 2 for a store that did not open, 3 for a
        // write error, 0 for success. _exit skips destructors and exit handlers, so what the
        // parent finds later was put in the file by the writes themselves.
        if (!opened.store) _exit(2);
        SettingsStore& store = *opened.store;
        store.SetInt("level", 3);
        store.SetString("body", "Robot");
        // "gem" changes kind and "gone" is written and deleted, so replacing and deleting must
        // outlive the process as well as plain writes.
        store.SetInt("gem", 10);
        store.SetString("gem", "ten");
        store.SetInt("gone", 1);
        store.DeleteKey("gone");
        _exit(opened.store->writeError() ? 3 : 0);
    }
    int status = 0;
    // Waiting first makes sure the child is gone and no longer holds the store before the parent
    // opens it.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    const auto store = OpenOrThrow(path());
    EXPECT_EQ(store->All(), (Values{{"body", "Robot"}, {"gem", "ten"}, {"level", 3}}));
}

TEST_F(SqliteStoreFile, UnusableFileIsMovedAsideIntactAndAFreshStoreStarts) {
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(1);
    std::string noise(4096, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());

    // make puts an unusable file at the path it is given, and reason is the text expected between
    // the brackets of the notice.
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"random bytes", [&](const std::string& p) { WriteBytes(p, noise); },
         "file is not a database"},
        {"text file", [](const std::string& p) { WriteBytes(p, "level=3\ngem=10\n"); },
         "file is not a database"},
        {"another program's database",
         [](const std::string& p) { MakeDatabase(p, "CREATE TABLE scores(name, points)"); },
         "not a settings store"},
        {"settings table of another layout",
         [](const std::string& p) {
             MakeDatabase(p, "CREATE TABLE settings(key TEXT PRIMARY KEY, value)");
         },
         "unexpected layout of table settings"},
        // SQLite would take a file shorter than one page for an empty database.
        {"one byte", [](const std::string& p) { WriteBytes(p, "x"); }, "file is not a database"},
        {"a short text", [](const std::string& p) { WriteBytes(p, "level=7\ngem=321\n"); },
         "file is not a database"},
        {"a database header without its page",
         [](const std::string& p) {
             // Builds 16 + 2 + 82 = 100 bytes, the size of an SQLite header. The two bytes 0x10
             // 0x00 announce a page of 4096 bytes, so the file starts like a database but ends
             // long before its first page does.
             std::string header("SQLite format 3\0", 16);
             header += std::string("\x10\x00", 2) + std::string(82, '\0');
             WriteBytes(p, header);
         },
         "file is shorter than one page of its database"},
        {"damaged page",
         [](const std::string& p) {
             {
                 // The inner block closes the store before its file is read and damaged. 200
                 // values of 100 bytes make at least 20000 bytes, well over the 12288 asserted
                 // below, so the overwritten range lies inside the file.
                 auto store = OpenOrThrow(p);
                 for (int i = 0; i < 200; ++i)
                     store->SetString("key" + std::to_string(i), std::string(100, 'v'));
             }
             std::string bytes = ReadBytes(p);
             ASSERT_GT(bytes.size(), 3 * 4096u);
             // Overwrites bytes 4096 to 8191 and leaves the start of the file alone. It still
             // looks like a settings database from its header, so the damage has to be found by
             // the integrity check.
             std::fill(bytes.begin() + 4096, bytes.begin() + 2 * 4096, '\x55');
             WriteBytes(p, bytes);
         },
         "failed integrity check"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case means no earlier copy is there, so the name must end in
        // .corrupt-1.
        TempDir dir;
        const std::string file = dir / "settings.db";
        c.make(file);
        // Read before the open, because afterwards a fresh store stands at this path and the old
        // bytes are found only under the other name.
        const std::string original = ReadBytes(file);

        auto opened = SqliteSettingsStore::Open(file);
        ASSERT_TRUE(opened.store) << opened.error;
        const std::string aside = file + ".corrupt-1";
        EXPECT_EQ(opened.movedAsideTo, aside);
        EXPECT_EQ(opened.notice, "settings store " + file + " is corrupt (" + c.reason +
                                     "); moved it to " + aside + " and started a fresh one");
        EXPECT_EQ(ReadBytes(aside), original);
        EXPECT_TRUE(opened.store->All().empty());

        // Writes to the fresh store and opens it once more. OpenOrThrow rejects a notice, so this
        // also shows that the replacement is not itself judged corrupt and that using it leaves
        // the moved file alone.
        opened.store->SetInt("level", 1);
        opened.store.reset();
        EXPECT_EQ(OpenOrThrow(file)->All(), (Values{{"level", 1}}));
        EXPECT_EQ(ReadBytes(aside), original);
    }
}

// One unreadable row keeps the player's other progress: the readable settings are carried
// over, a copy of the original file is kept beside it, and one notice tells.
TEST_F(SqliteStoreFile, UnreadableSettingsAreSetAsideAndTheRestIsKept) {
    struct Case {
        const char* name;
        const char* insert;
        const char* reason;
    };
    // The inserted columns are key, kind, integer and text, with kind 0 for an integer and 1 for a
    // text. 5000000000 is above the 32-bit limit of 2147483647, and x'0a1b' is a blob. char(10)
    // and char(27) are a newline and an escape, which the notice must show as \n and \x1b.
    const Case cases[] = {
        {"an integer beyond 32 bits", "INSERT INTO settings VALUES('best', 0, 5000000000, NULL)",
         "\"best\": an integer beyond 32 bits"},
        {"an unknown kind", "INSERT INTO settings VALUES('best', 7, 1, NULL)",
         "\"best\": an unknown kind 7"},
        {"text where an integer belongs", "INSERT INTO settings VALUES('best', 0, 'ten', NULL)",
         "\"best\": an integer setting without an integer"},
        {"no text for a text setting", "INSERT INTO settings VALUES('best', 1, NULL, NULL)",
         "\"best\": a text setting without text"},
        {"a kind that is text", "INSERT INTO settings VALUES('best', 'int', 1, NULL)",
         "\"best\": it has no kind"},
        {"a key that is no text", "INSERT INTO settings VALUES(x'0a1b', 1, NULL, 'x')",
         "a key: its key is not text"},
        {"a key that would break the notice",
         "INSERT INTO settings VALUES(char(10) || 'k' || char(27), 0, 9e18, NULL)",
         "\"\\nk\\x1b\": an integer beyond 32 bits"},
    };
    const Values progress = {{"body", "Robot"}, {"gem", 321}, {"level", 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = dir / "settings.db";
        {
            // Opening creates the settings table that the raw INSERT needs, and the block closes
            // the store before that INSERT touches the file.
            auto store = OpenOrThrow(file);
            for (const auto& [key, value] : progress)
                store->Set(key, value);
        }
        MakeDatabase(file, c.insert);
        const std::string original = ReadBytes(file);

        auto opened = SqliteSettingsStore::Open(file);
        ASSERT_TRUE(opened.store) << opened.error;
        EXPECT_EQ(opened.store->All(), progress);
        const std::string copy = file + ".corrupt-1";
        // Here the file stays in place and only a copy is made, so copiedTo is set and
        // movedAsideTo is not, the reverse of a file that is unusable as a whole.
        EXPECT_EQ(opened.copiedTo, copy);
        EXPECT_EQ(opened.movedAsideTo, std::nullopt);
        EXPECT_EQ(opened.notice, "settings store " + file + " held 1 unreadable setting (" +
                                     c.reason +
                                     "); set them aside and kept the other 3 settings; the "
                                     "original file is kept at " +
                                     copy);
        EXPECT_EQ(ReadBytes(copy), original);

        // A later write must reach the live store only. The copy keeps its bytes, and the absence
        // of .corrupt-2 shows that the bad row is gone and the next open does not copy again.
        opened.store->SetInt("gem", 322);
        opened.store.reset();
        const Values after = {{"body", "Robot"}, {"gem", 322}, {"level", 7}};
        EXPECT_EQ(OpenOrThrow(file)->All(), after) << "the next start finds nothing to set aside";
        EXPECT_EQ(ReadBytes(copy), original);
        EXPECT_FALSE(fs::exists(file + ".corrupt-2"));
    }
}

TEST_F(SqliteStoreFile, ANoticeNamesTheFirstFewUnreadableSettingsAndCountsTheRest) {
    // The store is a temporary and closes at the end of this statement, before the SQL below opens
    // the same file.
    OpenOrThrow(path())->SetInt("level", 2);
    MakeDatabase(path(),
                 "INSERT INTO settings VALUES('a', 0, 1e12, NULL), ('b', 9, 0, NULL), "
                 "('c', 1, 5, NULL), ('d', 0, NULL, NULL), ('e', 0, NULL, NULL)");
    auto opened = SqliteSettingsStore::Open(path());
    ASSERT_TRUE(opened.store) << opened.error;
    EXPECT_EQ(opened.store->All(), (Values{{"level", 2}}));
    // Five rows are unreadable and three are named, which leaves "2 more". The single kept setting
    // also checks the singular "1 setting".
    EXPECT_EQ(opened.notice,
              "settings store " + path() +
                  " held 5 unreadable settings (\"a\": an integer beyond 32 bits; \"b\": an "
                  "unknown kind 9; \"c\": a text setting without text; and 2 more); set them "
                  "aside and kept the other 1 setting; the original file is kept at " +
                  path() + ".corrupt-1");
}

TEST(StoreRules, IntegersFromTextAreDecimalWithin32Bits) {
    // The whole text must be a number: a plus sign, a leading space, a trailing letter, a fraction
    // or a hex prefix each give nothing instead of a partial result. 2147483648 is one past the
    // top and is refused, not wrapped.
    const std::vector<std::pair<std::string, std::optional<int32_t>>> cases = {
        {"0", 0},
        {"-7", -7},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"", std::nullopt},
        {"+1", std::nullopt},
        {"1.0", std::nullopt},
        {" 1", std::nullopt},
        {"1x", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(IntSettingFromText(text), value) << text;
    // The sum is made in 64 bits; adding 1 to INT32_MAX as an int would overflow before the
    // function saw it.
    EXPECT_EQ(IntSetting(int64_t{INT32_MAX} + 1), std::nullopt);
}

// A second copy of the game on the same data dir would overwrite the first one's progress.
TEST_F(SqliteStoreFile, OneProcessAtATimeHoldsTheStoreAndAKilledOneLetsGo) {
    {
        auto first = OpenOrThrow(path());
        first->SetInt("level", 4);
        // This second open comes from the same process, so the hold has to work between two stores
        // in one process as well as between processes.
        auto second = SqliteSettingsStore::Open(path());
        EXPECT_FALSE(second.store);
        EXPECT_EQ(second.error, "settings store " + path() +
                                    " is in use by another copy of the game (one at a time may "
                                    "use a data dir)");
        // A store in use is not a corrupt one: the refusal is an error and carries no notice of
        // anything moved or copied.
        EXPECT_EQ(second.notice, std::nullopt);
    }
    EXPECT_EQ(OpenOrThrow(path())->All(), (Values{{"level", 4}})) << "closing lets go";

    // The child sends one byte once it has opened the store and written to it. The parent's read
    // blocks until then, so the check that the store is held does not depend on timing.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        auto opened = SqliteSettingsStore::Open(path());
        if (!opened.store) _exit(2);
        opened.store->SetInt("level", 5);
        const char byte = 1;
        if (write(ready[1], &byte, 1) != 1) _exit(3);
        pause();  // holds the store until killed
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    EXPECT_FALSE(SqliteSettingsStore::Open(path()).store) << "the child holds it";
    // SIGKILL cannot be caught, so the child gets no chance to close its store. The waitpid must
    // come before the reopen, since the child may still hold the store until it has ended.
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(OpenOrThrow(path())->All(), (Values{{"level", 5}})) << "the kernel let go";
}

// Matching is on the exact file name. A copy's number must be digits without a leading zero, and
// only the log suffixes may follow it: .corrupt-12-wal belongs to the store, while .corrupt-01 and
// .corrupt-3.lock do not.
TEST(SqliteStoreFiles, TheStoreOwnsItsLogsLockAndCopiesByTheirExactNames) {
    const std::string store = "/data/settings.db";
    for (const char* name :
         {"settings.db", "settings.db-wal", "settings.db-shm", "settings.db-journal",
          "settings.db.lock", "settings.db.corrupt-3", "settings.db.corrupt-12-wal",
          "settings.db.corrupt-1-journal", "settings.db.corrupt-7-shm"})
        EXPECT_TRUE(SqliteSettingsStore::IsOwnFile(store, name)) << name;
    // Names that only begin like one of them are the player's own files.
    for (const char* name :
         {"record.jsonl", "settings", "my-settings.db", "", "settings.db-notes.txt",
          "settings.db.txt", "settings.db-wal.bak", "settings.db.lock~", "settings.db.corrupt-",
          "settings.db.corrupt-x", "settings.db.corrupt-01", "settings.db.corrupt-3.txt",
          "settings.db.corrupt-3-wal-old", "settings.db.corrupt-3.lock"})
        EXPECT_FALSE(SqliteSettingsStore::IsOwnFile(store, name)) << name;
}

// Whatever stands beside the store where earlier versions kept their lock file, and whatever
// is deleted from the folder while a store is open, a second open is refused with the reason,
// and nothing that stands there is followed, made or changed.
TEST(SqliteStoreLock, NothingBesideTheStoreLetsASecondOpenIn) {
    // before sets the scene at the lock path ahead of the first open, and during acts while that
    // store is open. storeKept is false only where the store's own files are deleted.
    struct Case {
        const char* name;
        std::function<void(const std::string& lock, const TempDir& elsewhere)> before;
        std::function<void(const std::string& lock, const std::string& store)> during;
        bool storeKept = true;  // the first store's settings are there after it closes
    };
    const auto none = [](const std::string&, const std::string&) {};
    const auto nothing = [](const std::string&, const TempDir&) {};
    const Case cases[] = {
        {"nothing", nothing, none},
        {"a directory", [](const std::string& l, const TempDir&) { fs::create_directory(l); },
         none},
        {"a dangling link",
         [](const std::string& l, const TempDir& e) { fs::create_symlink(e / "missing", l); },
         none},
        {"a link to a file elsewhere",
         [](const std::string& l, const TempDir& e) {
             // The target has known content, so a store that wrote through the link would be
             // caught by the comparison further down.
             WriteBytes(e / "file", "someone else's");
             fs::create_symlink(e / "file", l);
         },
         none},
        {"a fifo",
         [](const std::string& l, const TempDir&) { ASSERT_EQ(mkfifo(l.c_str(), 0644), 0); }, none},
        {"an unwritable file",
         [](const std::string& l, const TempDir&) {
             WriteBytes(l, "");
             fs::permissions(l, fs::perms::owner_read);
         },
         none},
        {"a file deleted while the store is open",
         [](const std::string& l, const TempDir&) { WriteBytes(l, ""); },
         [](const std::string& l, const std::string&) { fs::remove(l); }},
        {"a file replaced while the store is open",
         [](const std::string& l, const TempDir&) { WriteBytes(l, ""); },
         [](const std::string& l, const std::string&) {
             // The file written here is a new one under the old name. A hold tied to the removed
             // file would not be met by someone who opens the name again.
             fs::remove(l);
             WriteBytes(l, "");
         }},
        {"the store's own files deleted while it is open", nothing,
         [](const std::string&, const std::string& store) {
             // Removing the names does not close the files the first store has open, so it must
             // still keep others out. Its settings go with the deleted files, and the last open
             // finds an empty store.
             for (const char* suffix : {"", "-wal", "-shm"})
                 fs::remove(store + suffix);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir, elsewhere;
        const std::string store = dir / "settings.db", lock = store + ".lock";
        c.before(lock, elsewhere);

        auto first = OpenOrThrow(store);
        first->SetInt("level", 4);
        c.during(lock, store);
        std::error_code ec;
        // symlink_status looks at the link itself and not at its target, and a missing path gives
        // not_found. Taken after during and compared once the first store is closed, it shows that
        // neither the refused open nor the closing changed what stands there.
        const fs::file_type standing = fs::symlink_status(lock, ec).type();
        auto second = SqliteSettingsStore::Open(store);
        EXPECT_FALSE(second.store);
        EXPECT_EQ(second.error, "settings store " + store +
                                    " is in use by another copy of the game (one at a time may "
                                    "use a data dir)");
        first.reset();

        EXPECT_EQ(fs::symlink_status(lock, ec).type(), standing) << "left as it stands";
        EXPECT_FALSE(fs::exists(elsewhere / "missing")) << "a dangling link is not followed";
        if (fs::exists(elsewhere / "file")) {
            EXPECT_EQ(ReadBytes(elsewhere / "file"), "someone else's");
        }
        const Values kept = c.storeKept ? Values{{"level", 4}} : Values{};
        EXPECT_EQ(OpenOrThrow(store)->All(), kept) << "closing lets go";
    }
}

// A folder that takes no new file, for root as well: the store cannot make its file and logs
// there, and says so rather than what SQLite's read-only retry ran into.
TEST(SqliteStoreLock, AFolderThatCannotBeWrittenIsNamed) {
    const std::string folder = "/sys/kernel";
    if (!fs::is_directory(folder)) GTEST_SKIP() << folder << " is not mounted here";
    const std::string store = folder + "/settings.db";
    // Makes sure the later check means something: if a file already stood here, its presence
    // afterwards would say nothing about what the open did.
    ASSERT_FALSE(fs::exists(store));
    auto opened = SqliteSettingsStore::Open(store);
    EXPECT_FALSE(opened.store);
    EXPECT_EQ(opened.error, "cannot create settings store " + store + ": its folder " + folder +
                                " cannot be written (Permission denied)");
    EXPECT_FALSE(fs::exists(store));
}

// The error of opening the store at `path` as a user who has no right to write its folder: as
// root, in a child that gives up root first; "" when it opened.
std::string OpenErrorWithoutRoot(const std::string& path) {
    if (geteuid() != 0) {
        auto opened = SqliteSettingsStore::Open(path);
        return opened.store ? "" : opened.error;
    }
    // The child's memory is its own after the fork, so the error text has to travel back through a
    // pipe.
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        const uid_t nobody = 65534;
        // The group must be given up first: once the user is no longer root, the process may not
        // change its group.
        if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(3);
        auto opened = SqliteSettingsStore::Open(path);
        const std::string error = opened.store ? "" : opened.error;
        // An opened store has the empty error, for which write returns 0 and matches the size of
        // 0, so the child still exits with 0 and the parent returns "".
        const bool written =
            write(pipeFds[1], error.data(), error.size()) == static_cast<ssize_t>(error.size());
        _exit(written ? 0 : 4);
    }
    // The parent has to close its own write end, or the read loop below would never see the end of
    // the data and would wait forever.
    close(pipeFds[1]);
    std::string error;
    char buffer[256];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        error.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    // The pipe is emptied before waiting, since a child blocked on a full pipe would never exit. A
    // child that failed gives a text of its own, so its silence is not mistaken for a store that
    // opened.
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed";
    return error;
}

// A store whose folder has become read-only would play a whole run and then lose it: it is
// refused at the start, with the folder named, though the file itself could be written.
TEST(SqliteStoreLock, AStoreInAFolderThatBecameReadOnlyIsRefusedAtTheStart) {
    TempDir dir;
    const std::string folder = dir / "data", store = folder + "/settings.db";
    fs::create_directory(folder);
    OpenOrThrow(store)->SetInt("level", 7);
    const std::string before = ReadBytes(store);
    // mkdtemp makes the directory for its owner alone. This opens it to 0755, because the child
    // without root could not otherwise reach the folder inside.
    fs::permissions(dir / "", fs::perms::all & ~(fs::perms::group_write | fs::perms::others_write));
    // The file becomes 0666, writable for everybody, so the folder's 0555 set next is the only
    // thing left that can cause the refusal.
    fs::permissions(store, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec |
                                              fs::perms::others_exec));
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    EXPECT_EQ(OpenErrorWithoutRoot(store), "cannot open settings store " + store + ": its folder " +
                                               folder + " cannot be written (Permission denied)");
    // Gives the owner write access again, which the reopen below needs and, when not run as root,
    // the removal of the directory too.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(ReadBytes(store), before);
    EXPECT_EQ(OpenOrThrow(store)->All(), (Values{{"level", 7}}));
}

TEST_F(SqliteStoreFile, MoveAsidePicksTheFirstFreeNameAndTakesTheLogAlong) {
    // Number 1 is taken by a file and number 2 only by a log, yet 2 must be skipped as well:
    // moving there would put "stale log" over "older log". The first number free for both is 3.
    WriteBytes(path() + ".corrupt-1", "older store");
    WriteBytes(path() + ".corrupt-2-wal", "older log");
    WriteBytes(path(), "not a database");
    // The log has to move with its database; left behind, it would sit beside the fresh store
    // under the name SQLite uses for that store's own log.
    WriteBytes(path() + "-wal", "stale log");

    auto opened = SqliteSettingsStore::Open(path());
    ASSERT_TRUE(opened.store) << opened.error;
    EXPECT_EQ(opened.movedAsideTo, path() + ".corrupt-3");
    EXPECT_EQ(ReadBytes(path() + ".corrupt-3"), "not a database");
    EXPECT_EQ(ReadBytes(path() + ".corrupt-3-wal"), "stale log");
    EXPECT_EQ(ReadBytes(path() + ".corrupt-1"), "older store");
    EXPECT_EQ(ReadBytes(path() + ".corrupt-2-wal"), "older log");

    opened.store->SetString("body", "Robot");
    opened.store.reset();
    EXPECT_EQ(OpenOrThrow(path())->All(), (Values{{"body", "Robot"}}));
}

// Zero bytes count as no store yet, unlike the one-byte file above, which is moved aside.
// OpenOrThrow would throw on a notice, so the empty file must be taken over silently.
TEST_F(SqliteStoreFile, EmptyFileIsTakenAsANewStore) {
    WriteBytes(path(), "");
    OpenOrThrow(path())->SetInt("level", 2);
    EXPECT_EQ(OpenOrThrow(path())->All(), (Values{{"level", 2}}));
    EXPECT_FALSE(fs::exists(path() + ".corrupt-1"));
}

TEST_F(SqliteStoreFile, PathThatCannotHoldAStoreGivesAnErrorAndMovesNothing) {
    // Tests run as root, so a parent that is a regular file stands in for a read-only dir.
    WriteBytes(dir_ / "file", "a regular file");
    const std::string underFile = dir_ / "file/settings.db";
    auto opened = SqliteSettingsStore::Open(underFile);
    EXPECT_FALSE(opened.store);
    EXPECT_EQ(opened.notice, std::nullopt);
    // Only the part of the message before the system's reason is matched here, and the reason is
    // looked for separately.
    EXPECT_NE(opened.error.find("cannot create settings store " + underFile + ": "),
              std::string::npos)
        << opened.error;
    EXPECT_NE(opened.error.find("Not a directory"), std::string::npos) << opened.error;
    EXPECT_EQ(ReadBytes(dir_ / "file"), "a regular file");

    // A directory in the store's place cannot be read, which is no reason to move it.
    fs::create_directory(path());
    opened = SqliteSettingsStore::Open(path());
    EXPECT_FALSE(opened.store);
    EXPECT_EQ(opened.notice, std::nullopt);
    // Something exists at the path this time, so the message says "cannot open" where the case
    // above says "cannot create".
    EXPECT_NE(opened.error.find("cannot open settings store " + path() + ": "), std::string::npos)
        << opened.error;
    EXPECT_TRUE(fs::is_directory(path()));
    EXPECT_FALSE(fs::exists(path() + ".corrupt-1"));
}

}  // namespace
}  // namespace Engine
