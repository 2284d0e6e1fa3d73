// The executable as a careless or hostile user meets it: flags, data files, input scripts,
// recordings and settings stores that are wrong on purpose. Nothing of it may crash the game,
// hang it, lose a player's progress, or print more than a line or two that a terminal takes
// as anything but text.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using TestSupport::Lines;
using TestSupport::ProcessResult;
using TestSupport::ReadFile;
using TestSupport::RunGame;
using TestSupport::StartGame;
using TestSupport::TempDir;
using TestSupport::WriteFile;
using Json = nlohmann::json;

// Every byte of `err` is text a terminal shows as it is: no escape, no stray line break.
void ExpectPlainLines(const std::string& err) {
    for (const char byte : err) {
        // Where char is signed, a byte of 0x80 or more would be negative and fail the test against
        // 0x20; the cast keeps the bytes of UTF-8 text acceptable and makes the failure message
        // print them as 128 to 255.
        const auto c = static_cast<unsigned char>(byte);
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c != 0x7f)) << "byte " << int(c) << " in " << err;
    }
    // `start` is the first byte of the current line, so `end - start` is its length in bytes
    // without the line break.
    std::size_t start = 0;
    for (std::size_t end = err.find('\n'); end != std::string::npos; end = err.find('\n', start)) {
        EXPECT_LT(end - start, 400u) << "a long value is cut: " << err.substr(start, 100);
        start = end + 1;
    }
}

// Refused with exit code 2 and one plain line that says `mention`.
void ExpectRefused(const ProcessResult& r, const std::string& mention) {
    // These are EXPECTs, so one bad refusal shows its exit code, its line count and its text
    // together instead of stopping at the first mismatch.
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(mention), std::string::npos) << r.err;
    ExpectPlainLines(r.err);
    EXPECT_TRUE(r.out.empty()) << r.out;
}

// Runs `sql` on the store directly, between runs of the game. It returns void because ASSERT_EQ
// leaves the function with a bare return; that ends only this helper, and the calling test goes
// on.
void Sql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // An EXPECT and not an ASSERT, so that a failing statement still reaches sqlite3_close. The
    // error text belongs to the open connection and has to be read before that.
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// A data dir whose store holds the progress of a player at level 7 with 321 gems.
std::string DataDirAtLevel7(const TempDir& d) {
    const std::string data = d / "data";
    // One frame is enough for the game to create the store and its table, which the SQL below
    // needs. The check is an EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    auto r = RunGame({"--headless", "--frames", "1", "--data-dir", data}, d);
    EXPECT_EQ(r.code, 0) << r.err;
    // A row is key, kind, ivalue, svalue: kind 0 goes with a number in ivalue, kind 1 with text in
    // svalue. The UPDATE relies on the first run having written a `level` row; were there none, it
    // would change nothing and still succeed.
    Sql(data + "/settings.db",
        "UPDATE settings SET ivalue = 7 WHERE key = 'level';"
        "INSERT INTO settings VALUES('gem', 0, 321, NULL)");
    return data;
}

// Plays three frames on the store in `data` and returns the parsed summary, whose "store" member
// lists the settings. This is another run of the game on that store, so compare the file's bytes
// before calling it. Output that is not JSON makes the parser throw, which fails the test.
Json Summary(const TempDir& d, const std::string& data) {
    auto r = RunGame({"--headless", "--frames", "3", "--summary", "--data-dir", data}, d);
    EXPECT_EQ(r.code, 0) << r.err;
    return Json::parse(r.out);
}

TEST(HostileFlags, AreRefusedInOneEscapedLine) {
    TempDir d;
    // The literals split after \xae and \x9b are split on purpose: a hex escape takes in every hex
    // digit that follows, so the "d" or the "1" would become part of the byte. The 5000 digits
    // check that a long value is cut, as ExpectPlainLines allows less than 400 bytes a line.
    const std::vector<std::vector<std::string>> cases = {
        {"--dt", "1e-45"},  // never adds up to the cap of a run
        {"--dt", "0.0009"},
        {"--dt", "1.5"},
        {"--dt", "nan"},
        {"--dt", "inf"},
        {"--dt", "-0.01"},
        {"--seed", std::string(5000, '9')},
        {"--bogus\x1b[2J\nline"},
        {"--mode",
         "\xe2\x80\xae"
         "dnelss"},
        {"--platform",
         "\x9b"
         "1m"},
    };
    // A copy, since the shared flags are inserted into it. The trace takes args[0] before that,
    // while it is still the flag under test.
    for (std::vector<std::string> args : cases) {
        SCOPED_TRACE(args[0]);
        args.insert(args.begin(), "--headless");
        args.insert(args.end(), {"--data-dir", d / "data"});
        ExpectRefused(RunGame(args, d), "squashdash: ");
    }
    // The loop checks just the shape of the refusal; these two pin the exact words. The escape
    // byte and the line break come back as the visible characters \x1b and \n, which is what keeps
    // the message on one line.
    auto r = RunGame({"--headless", "--dt", "1e-45", "--data-dir", d / "data"}, d);
    EXPECT_EQ(r.err, "squashdash: --dt needs a number of seconds from 0.001 to 1, got '1e-45'\n");
    r = RunGame({"--headless", "--bogus\x1b[2J\n", "--data-dir", d / "data"}, d);
    EXPECT_EQ(r.err, "squashdash: unknown argument '--bogus\\x1b[2J\\n' (see --help)\n");
}

// A number out of range is refused with the whole range it may take, the same in every build.
TEST(HostileFlags, NameTheRangeTheyTake) {
    TempDir d;
    // 2147483648 is 2^31, one above the largest 32-bit int, and 9223372036854775808 is 2^63, one
    // above the largest 64-bit one. Both get the same range in the message, so a failed conversion
    // reads no differently from a value that is too large. Zero is below the range of --runs but
    // within that of --frames.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--runs", "2147483648"},
         "--runs needs a whole number from 1 to 2147483647, got "
         "'2147483648'"},
        {{"--runs", "0"}, "--runs needs a whole number from 1 to 2147483647, got '0'"},
        {{"--frames", "9223372036854775808"},
         "--frames needs a whole number from 0 to 2147483647, got '9223372036854775808'"},
        {{"--frames", "2147483648"},
         "--frames needs a whole number from 0 to 2147483647, got '2147483648'"},
        {{"--frames", "-1"}, "--frames needs a whole number from 0 to 2147483647, got '-1'"},
    };
    for (auto [args, message] : cases) {
        SCOPED_TRACE(message);
        args.insert(args.begin(), "--headless");
        args.insert(args.end(), {"--data-dir", d / "data"});
        auto r = RunGame(args, d);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err, "squashdash: " + message + "\n");
    }
}

// --dt and a recording's header give a run its delta by one rule: the same range, the same
// words, whichever of them holds it.
TEST(HostileFlags, TheDeltaOfAFlagAndOfAHeaderIsOneRule) {
    struct Case {
        // Kept as text so that the flag and the header hold the same characters, and the message
        // can be compared with them unchanged.
        std::string dt;
        bool taken;
    };
    // Both ends belong to the range: 0.001 and 1 are taken, while 0.0009 and 1.001 are refused.
    const std::vector<Case> cases = {
        {"0.001", true}, {"1", true}, {"0.0009", false}, {"1.001", false}, {"1e-45", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        TempDir d;
        // `c.dt` goes in without quotes, so the header holds a JSON number. The end line at frame
        // 2 makes this run as long as the flag's run with --frames 2.
        WriteFile(d / "rec.jsonl", R"({"recording": "squashdash", "version": 1, "seed": 5, )"
                                   R"("dt": )" +
                                       c.dt +
                                       R"(, "screen": [1080, 1920], "platform": "desktop"})"
                                       "\n"
                                       R"({"frame": 2, "end": true})"
                                       "\n");
        auto flag =
            RunGame({"--headless", "--frames", "2", "--dt", c.dt, "--data-dir", d / "data"}, d);
        auto header =
            RunGame({"--headless", "--input", d / "rec.jsonl", "--data-dir", d / "data"}, d);
        const std::string rule = " needs a number of seconds from 0.001 to 1, got ";
        if (c.taken) {
            EXPECT_EQ(flag.code, 0) << flag.err;
            EXPECT_EQ(header.code, 0) << header.err;
            EXPECT_EQ(header.err, "");
        } else {
            // The two messages differ in where they place the fault and in the quotes: '0.0009'
            // from the command line, which is text, and 0.0009 from the header, which is a number.
            EXPECT_EQ(flag.err, "squashdash: --dt" + rule + "'" + c.dt + "'\n");
            EXPECT_EQ(header.err, "squashdash: " + (d / "rec.jsonl") + ":1: the header's \"dt\"" +
                                      rule + c.dt + "\n");
            EXPECT_EQ(header.code, 2);
        }
    }
}

// The devices would feed a reader without end, and opening a pipe that has no writer blocks, so
// the kind of file has to be checked before any reading. The other cases are regular files whose
// size, nesting or values are out of bounds.
TEST(HostileDataFiles, AreRefusedInOneLineWithoutReadingForever) {
    struct Case {
        const char* what;
        const char* file;
        // Creates the bad file at `path`, where nothing exists yet. An ASSERT inside one of these
        // lambdas leaves just the lambda, not the test.
        std::function<void(const std::string& path)> make;
        std::string mention;
    };
    const std::string assets = SQUASH_ASSETS_DIR;
    const std::vector<Case> cases = {
        {"levels linked to a device without end", "levels.json",
         [](const std::string& p) { fs::create_symlink("/dev/urandom", p); },
         "levels.json: is a device, not a regular file"},
        {"bodies linked to zeros", "bodies.json",
         [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
         "bodies.json: is a device, not a regular file"},
        {"levels as a named pipe that nothing writes", "levels.json",
         [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         "levels.json: is a named pipe, not a regular file"},
        {"bodies linked to a named pipe", "bodies.json",
         [](const std::string& p) {
             // The pipe lies beside the data file and the link points to it, so the refusal has to
             // look at what the link leads to, not at the link.
             ASSERT_EQ(::mkfifo((p + ".fifo").c_str(), 0644), 0);
             fs::create_symlink(p + ".fifo", p);
         },
         "bodies.json: is a named pipe, not a regular file"},
        {"a huge file", "levels.json",
         [](const std::string& p) { WriteFile(p, std::string(5 << 20, ' ')); },
         "levels.json: holds more than 4 MiB"},
        {"a directory", "levels.json", [](const std::string& p) { fs::create_directory(p); },
         "levels.json: is a directory"},
        {"a price nested 5000 deep", "bodies.json",
         [&assets](const std::string& p) {
             std::string text = ReadFile(assets + "/bodies.json");
             const std::string price = "\"price\": 40";
             // The 5000 brackets are closed again, so the text is well-formed JSON and its depth
             // is the one thing to refuse.
             text.replace(text.find(price), price.size(),
                          "\"price\": " + std::string(5000, '[') + std::string(5000, ']'));
             WriteFile(p, text);
         },
         "bodies.json: nested more than 32 levels deep at line 5, column 45"},
        {"a level nested 100000 deep", "levels.json",
         [](const std::string& p) { WriteFile(p, "{\"Levels\": " + std::string(100000, '[')); },
         "levels.json: nested more than 32 levels deep"},
        {"blocks that overflow the placement", "levels.json",
         [](const std::string& p) {
             // The value is the largest 32-bit int, so it reads without error and is caught by the
             // range check; adding to it as an int would overflow.
             WriteFile(p, R"({"Levels": [{"levelIndex": 1, "maxBlocks": 2147483647}]})");
         },
         "levels.json: entry 1 (levelIndex 1): \"maxBlocks\" must be from 0 to 16, got "
         "2147483647"},
        {"a track of 100,000 segments", "levels.json",
         [](const std::string& p) {
             WriteFile(p, R"({"Levels": [{"levelIndex": 1, "lengthGround": 100000}]})");
         },
         "\"lengthGround\" must be from 1 to 1000, got 100000"},
        {"more blocks at least than at most", "levels.json",
         [](const std::string& p) {
             // The maximum of 2 is within its own range of 0 to 16, so what is refused here is the
             // relation between the two fields.
             WriteFile(p, R"({"Levels": [{"levelIndex": 1, "minBlocks": 3, "maxBlocks": 2}]})");
         },
         "\"minBlocks\" 3 is above \"maxBlocks\" 2"},
        {"a field name that clears the screen", "levels.json",
         [](const std::string& p) { WriteFile(p, "{\"Levels\": [{\"\\u001b[2J\\n\": 1}]}"); },
         "unknown field \"\\x1b[2J\\n\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        fs::create_directory(d / "assets");
        // Copies the data file that is not under test and leaves the other path free, because
        // create_symlink and mkfifo fail on a path that exists. One of the two names is made a
        // std::string so that the text is compared, not the pointers.
        for (const char* name : {"levels.json", "bodies.json"})
            if (std::string(name) != c.file)
                fs::copy_file(assets + "/" + name, d / "assets/" + name);
        c.make(d / "assets/" + c.file);
        ExpectRefused(
            RunGame({"--headless", "--data-dir", d / "data", "--assets", d / "assets"}, d),
            c.mention);
    }
}

// A recording's header, with its end line after frame `end`.
std::string HeaderEndingAfter(const std::string& end) {
    // `end` is text so that a caller can write numbers that fit no int. The end event is on the
    // second line, which is why its errors are reported at ":2:". With a delta of 1, each frame is
    // a second of game time.
    return R"({"recording": "squashdash", "version": 1, "seed": 5, "dt": 1, )"
           R"("screen": [1080, 1920], "platform": "desktop"})"
           "\n"
           R"({"frame": )" +
           end + R"(, "end": true})" + "\n";
}

TEST(HostileInputScripts, AreRefusedInOneLine) {
    TempDir d;
    // The largest 32-bit float is about 3.4e38. Both 3.5e38 and the 1e300 below are ordinary
    // doubles, so the JSON parses and the narrowing to float is what must be guarded.
    WriteFile(d / "huge.jsonl", R"({"frame": 5, "pointer": "down", "x": 3.5e38, "y": 2})"
                                "\n");
    WriteFile(d / "far.jsonl", R"({"frame": 5, "pointer": "move", "x": 1, "y": 1e300})"
                               "\n");
    fs::create_directory(d / "dir.jsonl");
    ASSERT_EQ(::mkfifo((d / "fifo.jsonl").c_str(), 0644), 0);
    WriteFile(d / "end31.jsonl", HeaderEndingAfter("2147483648"));
    WriteFile(d / "end40.jsonl", HeaderEndingAfter("1099511627776"));
    WriteFile(d / "bare-end.jsonl", R"({"frame": 2147483648, "end": true})"
                                    "\n");
    WriteFile(d / "tap.jsonl", R"({"frame": 3000000000, "tap": "BtnPlay"})"
                               "\n");
    const std::string frameRule = "\"frame\" must be a whole number from 1 to 2147483647";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/dev/zero", "cannot read input script /dev/zero: is a device, not a regular file"},
        {d / "fifo.jsonl", "fifo.jsonl: is a named pipe, not a regular file"},
        {d / "end31.jsonl", "end31.jsonl:2: " + frameRule},
        {d / "end40.jsonl", "end40.jsonl:2: " + frameRule},
        {d / "bare-end.jsonl", "bare-end.jsonl:1: " + frameRule},
        {d / "tap.jsonl", "tap.jsonl:1: " + frameRule},
        {d / "dir.jsonl", "dir.jsonl: is a directory"},
        {d / "none.jsonl", "none.jsonl: file not found"},
        {d / "huge.jsonl",
         "huge.jsonl:1: a pointer event needs a number \"x\" within the range "
         "of a 32-bit float"},
        {d / "far.jsonl", "far.jsonl:1: a pointer event needs a number \"y\""},
    };
    for (const auto& [file, mention] : cases) {
        SCOPED_TRACE(file);
        ExpectRefused(RunGame({"--headless", "--data-dir", d / "data", "--input", file}, d),
                      mention);
    }
}

// The largest coordinates a script may hold reach the game as floats, keep the shape a
// number, and come back out of a recording so that it replays to the same run.
TEST(HostileInputScripts, ExtremeCoordinatesRecordAndReplayExactly) {
    TempDir d;
    // 3.4028234663852886e38 is the largest finite float. The move from its negative to its
    // positive spans twice that, which overflows a float to infinity, and 1e-40 is below the
    // smallest normal float.
    WriteFile(d / "far.jsonl",
              R"({"frame": 40, "pointer": "down", "x": 540, "y": -3.4028234663852886e38})"
              "\n"
              R"({"frame": 41, "pointer": "move", "x": 540, "y": 3.4028234663852886e38})"
              "\n"
              R"({"frame": 42, "pointer": "up", "x": 1e-40, "y": 3.4028234663852886e38})"
              "\n");
    std::vector<std::string> args = {"--headless", "--seed", "4",        "--play",
                                     "--frames",   "120",    "--summary"};
    // Adds the flags of one run to the shared ones. Each run gets its own data dir, so the
    // progress the first one saves cannot change the second, and the two summaries can be compared
    // byte for byte.
    auto with = [&](std::vector<std::string> extra, const std::string& data) {
        std::vector<std::string> all = args;
        all.insert(all.end(), extra.begin(), extra.end());
        all.insert(all.end(), {"--data-dir", data});
        return RunGame(all, d);
    };
    auto played = with({"--input", d / "far.jsonl", "--record", d / "rec.jsonl"}, d / "a");
    ASSERT_EQ(played.code, 0) << played.err;
    Json s = Json::parse(played.out);
    // JSON has no notation for NaN or infinity, so a shape that overflowed could not come out as a
    // number here.
    ASSERT_TRUE(s["sizeY"].is_number()) << played.out;
    EXPECT_EQ(s["sizeY"], 2.5) << "the drag up saturates the shape";
    auto replayed = with({"--input", d / "rec.jsonl"}, d / "b");
    ASSERT_EQ(replayed.code, 0) << replayed.err;
    EXPECT_EQ(replayed.out, played.out);
}

TEST(HostileRecordings, NeverOverwriteTheStoreAndReportAFullDisk) {
    TempDir d;
    const std::string data = DataDirAtLevel7(d);
    const std::string store = data + "/settings.db";
    // A symbolic link can be resolved to the store's path, but a hard link is a second name for
    // the same file with nothing in its path to show it; it has to be recognized by the file
    // itself.
    fs::create_symlink(store, d / "link.jsonl");
    fs::create_hard_link(store, d / "hard.jsonl");
    fs::create_directory(d / "sub");
    // The link's target does not exist. Opening the link for writing would create it, as a file
    // with a name of the store's own.
    fs::create_symlink(data + "/settings.db.corrupt-9", d / "dangling.jsonl");
    const std::string before = ReadFile(store);
    // The store itself, its write-ahead log, its lock and a name for a copy moved aside, then the
    // same places reached by a detour and by links. Some of these do not exist, so the check
    // cannot rest on comparing existing files alone.
    const std::vector<std::string> targets = {
        store,
        data + "/settings.db-wal",
        data + "/settings.db.lock",
        data + "/settings.db.corrupt-4",
        d / "sub/../data/settings.db",
        d / "link.jsonl",
        d / "hard.jsonl",
        d / "dangling.jsonl",
    };
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        ExpectRefused(RunGame({"--headless", "--frames", "3", "--play", "--data-dir", data,
                               "--record", target},
                              d),
                      "a file of the settings store in the data dir");
    }
    // A refusal must also leave nothing behind: neither the dangling link's target nor the free
    // name may have been created.
    EXPECT_FALSE(fs::exists(data + "/settings.db.corrupt-9"));
    EXPECT_FALSE(fs::exists(data + "/settings.db.corrupt-4"));
    ExpectRefused(RunGame({"--frames", "3", "--data-dir", data, "--screenshot", store}, d),
                  "--screenshot");
    // This comes before Summary, which runs the game on the store again. After it the content is
    // checked as well, through the game's own reading.
    EXPECT_EQ(ReadFile(store), before);
    Json s = Summary(d, data);
    EXPECT_EQ(s["store"]["level"], 7);
    EXPECT_EQ(s["store"]["gem"], 321);

    std::string drag;
    for (int frame = 40; frame < 400; ++frame)
        drag += R"({"frame": )" + std::to_string(frame) +
                R"(, "pointer": "move", "x": 540, "y": 900})"
                "\n";
    WriteFile(d / "drag.jsonl", drag);
    // /dev/full opens like any other device and fails each write with "No space left on device",
    // so the error can show up only once the recording is being written. That is a failure of the
    // run and exits with 1, where a refused argument exits with 2.
    auto full = RunGame({"--headless", "--frames", "400", "--play", "--data-dir", data, "--input",
                         d / "drag.jsonl", "--record", "/dev/full"},
                        d);
    EXPECT_EQ(full.code, 1);
    EXPECT_EQ(full.err,
              "squashdash: cannot write the recording to /dev/full: No space left on device\n");
}

// A recording to a named pipe would wait in open() for a reader, and then for every write;
// whatever the path holds that is no regular file or device is refused before the run.
TEST(HostileRecordings, ANamedPipeOrADirectoryIsRefusedAtOnce) {
    TempDir d;
    ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((d / "read-fifo").c_str(), 0644), 0);
    fs::create_symlink(d / "fifo", d / "fifo-link");
    fs::create_directory(d / "dir");
    // A reader at the other end, as a `cat` would be.
    const int reader = ::open((d / "read-fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const std::string pipe = ": is a named pipe, not a regular file";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {d / "fifo", d / "fifo" + pipe},
        {d / "read-fifo", d / "read-fifo" + pipe},
        {d / "fifo-link", d / "fifo-link" + pipe},
        {d / "dir", d / "dir: is a directory"},
    };
    for (const auto& [target, mention] : cases) {
        SCOPED_TRACE(target);
        // The mention ends in a line break, so it pins the message to its very end.
        ExpectRefused(
            RunGame({"--headless", "--frames", "3", "--data-dir", d / "data", "--record", target},
                    d),
            "squashdash: cannot write the recording to " + mention + "\n");
    }
    ::close(reader);
    // The pipe is still a pipe: it was not replaced by a regular file. A device such as /dev/null
    // remains a valid target.
    EXPECT_TRUE(fs::is_fifo(d / "fifo"));
    auto null = RunGame(
        {"--headless", "--frames", "3", "--data-dir", d / "data", "--record", "/dev/null"}, d);
    EXPECT_EQ(null.code, 0) << null.err;
    EXPECT_EQ(null.err, "");
}

TEST(HostileStores, AShortFileThatIsNoDatabaseIsMovedAsideNotOverwritten) {
    TempDir d;
    fs::create_directory(d / "data");
    WriteFile(d / "data/settings.db", "x");
    // A damaged store does not stop the game: it exits with 0, says in one line where the old file
    // went, and starts afresh.
    auto r = RunGame({"--headless", "--frames", "3", "--data-dir", d / "data"}, d);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "squashdash: settings store " + (d / "data/settings.db") +
                         " is corrupt (file is not a database); moved it to " +
                         (d / "data/settings.db.corrupt-1") + " and started a fresh one\n");
    // The file moved aside keeps its bytes as they were.
    EXPECT_EQ(ReadFile(d / "data/settings.db.corrupt-1"), "x");
}

// A player at level 7 with 321 gems keeps both when another row cannot be read.
TEST(HostileStores, OneBadRowCostsNothingElse) {
    // Three ways to be unreadable: a number above 2147483647, a row of kind 0 whose ivalue is
    // text, and a kind, 3, that goes with neither numbers nor text. SQLite stores 'Robot' as text
    // even in an integer column, so the UPDATE itself succeeds.
    for (const char* bad : {"INSERT INTO settings VALUES('highscore', 0, 99999999999, NULL)",
                            "UPDATE settings SET kind = 0, ivalue = 'Robot' WHERE key = 'body'",
                            "INSERT INTO settings VALUES('odd', 3, 1, 'x')"}) {
        SCOPED_TRACE(bad);
        TempDir d;
        const std::string data = DataDirAtLevel7(d);
        Sql(data + "/settings.db", bad);
        auto r = RunGame({"--headless", "--frames", "3", "--summary", "--data-dir", data}, d);
        ASSERT_EQ(r.code, 0) << r.err;
        // One line covers both the count of unreadable rows and the place of the kept original.
        EXPECT_EQ(Lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find("held 1 unreadable setting"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("the original file is kept at " + data + "/settings.db.corrupt-1"),
                  std::string::npos)
            << r.err;
        Json s = Json::parse(r.out);
        // The level and the gems are checked twice, in the store and in what the game made of
        // them, so a value that was saved but not loaded would show.
        EXPECT_EQ(s["level"], 7);
        EXPECT_EQ(s["store"]["level"], 7);
        EXPECT_EQ(s["store"]["gem"], 321);
        EXPECT_EQ(s["wallet"], 321);
        EXPECT_TRUE(fs::exists(data + "/settings.db.corrupt-1"));

        // The second start is silent because the store was left readable; were the bad row still
        // in it, the notice would return at each start.
        auto again = RunGame({"--headless", "--frames", "3", "--data-dir", data}, d);
        EXPECT_EQ(again.code, 0);
        EXPECT_EQ(again.err, "") << "said once";
    }
}

TEST(HostileStores, BytesThatAreNotUtf8AreSummarizedNotFatal) {
    TempDir d;
    const std::string data = DataDirAtLevel7(d);
    // The casts put raw bytes into text columns, which SQLite does not check for valid UTF-8. The
    // key, its value and an existing row's value are covered.
    Sql(data + "/settings.db",
        "INSERT INTO settings VALUES(CAST(x'ff6b6579' AS TEXT), 1, NULL, CAST(x'c328' AS TEXT));"
        "UPDATE settings SET svalue = CAST(x'626f6479ff' AS TEXT) WHERE key = 'body'");
    auto r = RunGame({"--headless", "--frames", "3", "--summary", "--data-dir", data}, d);
    ASSERT_EQ(r.code, 0) << r.err;
    // The parser rejects invalid UTF-8, so getting past this line already shows that the output
    // was repaired.
    Json s = Json::parse(r.out);
    // \xef\xbf\xbd is the replacement character U+FFFD. In c3 28 the first byte announces a second
    // one that 28 cannot be, so just c3 is replaced and the "(" stays.
    EXPECT_EQ(s["store"]["\xef\xbf\xbdkey"], "\xef\xbf\xbd(");
    EXPECT_EQ(s["store"]["body"], "body\xef\xbf\xbd");
    EXPECT_EQ(s["store"]["level"], 7);
}

TEST(HostileStores, TheSummaryOfAHundredThousandKeysHoldsThemAllInOrder) {
    TempDir d;
    const std::string data = DataDirAtLevel7(d);
    // The query counts from 0 to 99999 and gives each key its own number as value. Padding to six
    // digits makes the order of the text the order of the numbers.
    Sql(data + "/settings.db",
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999) "
        "INSERT INTO settings SELECT printf('k%06d', i), 0, i, NULL FROM n");
    auto r = RunGame({"--headless", "--frames", "3", "--summary", "--data-dir", data}, d);
    ASSERT_EQ(r.code, 0) << r.err;
    const Json store = Json::parse(r.out)["store"];
    for (int i = 0; i < 100000; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "k%06d", i);
        // An ASSERT stops at the first wrong key instead of reporting up to 100000 of them. The
        // fallback of -1 equals no `i`, so a missing key fails too.
        ASSERT_EQ(store.value(key, -1), i) << key;
    }
    EXPECT_EQ(store["level"], 7);
    // In the order of the store's keys.
    EXPECT_LT(r.out.find("\"gem\""), r.out.find("\"k000000\""));
    EXPECT_LT(r.out.find("\"k000000\""), r.out.find("\"k099999\""));
    EXPECT_LT(r.out.find("\"k099999\""), r.out.rfind("\"level\""));
}

// Two copies of the game on one data dir would each overwrite the other's progress: the
// second is refused while the first plays. A first one killed in the middle of its runs
// leaves a store that the next start reads without a word.
TEST(HostileStores, OneCopyOfTheGamePlaysOnADataDirAndAKillLosesNothing) {
    TempDir d;
    const std::string data = DataDirAtLevel7(d);
    // StartGame returns while the game is still running, unlike RunGame, which waits for its
    // result.
    const pid_t first = StartGame(
        {"--headless", "--autoplay", "--runs", "1000", "--seed", "3", "--data-dir", data});
    ASSERT_GT(first, 0);
    // Without this wait the second copy might take the store first, and the wrong one of the two
    // would be refused.
    ASSERT_TRUE(TestSupport::WaitUntilItLocks(first));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // into the first runs
    ExpectRefused(RunGame({"--headless", "--frames", "3", "--data-dir", data}, d),
                  "squashdash: settings store " + data +
                      "/settings.db is in use by another copy of the game");
    // SIGKILL cannot be caught, so the game gets no chance to save or clean up. waitpid then makes
    // sure that it is gone before the next start needs the store.
    kill(first, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, 0), first);
    // Had the thousand runs ended before the kill, the process would have exited by itself and the
    // test would prove nothing; this rules that out.
    ASSERT_TRUE(WIFSIGNALED(status));

    auto after = RunGame({"--headless", "--frames", "3", "--summary", "--data-dir", data}, d);
    ASSERT_EQ(after.code, 0) << after.err;
    EXPECT_EQ(after.err, "") << "no notice: the store is whole";
    Json s = Json::parse(after.out);
    // At least, not exactly: the runs finished before the kill may have raised both values.
    EXPECT_GE(s["store"]["level"].get<int>(), 7) << "nothing went back";
    EXPECT_GE(s["store"]["gem"].get<int>(), 321);
    for (const auto& entry : fs::directory_iterator(data))
        EXPECT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos);
}

TEST(HostileTaps, AreEachSaidOnceWithACount) {
    TempDir d;
    std::string taps;
    // 200 taps a frame, from frame 2 to frame 2 + 19999 / 200 = 101. The first is reported by
    // itself and the other 19999 in one line that names frame 101.
    for (int i = 0; i < 20000; ++i)
        taps += R"({"frame": )" + std::to_string(2 + i / 200) +
                R"(, "tap": "NoSuchButton"})"
                "\n";
    // In the raw string these are JSON escapes; the parser turns them into a real escape byte and
    // a real line break, which the message has to escape again.
    taps += R"({"frame": 120, "tap": "Btn\u001b[2J\nPlay"})"
            "\n";
    // Thirty different names, so that counting repeats of one name is not enough to keep the
    // output short.
    for (int i = 0; i < 30; ++i)
        taps += R"({"frame": 121, "tap": "Missing)" + std::to_string(i) + "\"}\n";
    WriteFile(d / "taps.jsonl", taps);
    auto r = RunGame(
        {"--headless", "--frames", "130", "--data-dir", d / "data", "--input", d / "taps.jsonl"},
        d);
    ASSERT_EQ(r.code, 0) << r.err;
    ExpectPlainLines(r.err);
    // Two lines for NoSuchButton, one for the name with the escape, eight for the first Missing
    // names and one for the remaining 30 - 8 = 22 make 12.
    EXPECT_EQ(Lines(r.err), 12) << r.err;
    EXPECT_NE(r.err.find("squashdash: frame 2: cannot tap: there is no node named "
                         "'NoSuchButton'\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("squashdash: cannot tap: there is no node named 'NoSuchButton': 19999 "
                         "more times, the last in frame 101\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("there is no node named 'Btn\\x1b[2J\\nPlay'"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("squashdash: 22 more taps could not be carried out\n"), std::string::npos)
        << r.err;
}

// However many frames a script asks for, a run ends the replay after the 10 minutes of game
// time (or 20 of real time) that a run without a script may last, in one line that says so.
TEST(HostileInputScripts, ALengthTheScriptAsksForStillEndsAtTheCaps) {
    struct Case {
        const char* what;
        std::string script;
        std::vector<std::string> flags;
        int most;  // frames
    };
    const std::string end = R"({"frame": 2147483647, "end": true})"
                            "\n";
    const std::string pause = R"({"frame": 3, "tap": "BtnPause"})"
                              "\n";
    // At a delta of 1 second, 10 minutes of game time are 600 frames. A paused run gains no game
    // time and lasts until the 20 minutes of real time, 1200 frames. Each bound allows one frame
    // more. The first case takes its delta from the header.
    const std::vector<Case> cases = {
        {"a recording that waits at the menu", HeaderEndingAfter("2147483647"), {}, 601},
        {"a script without a header", end, {"--dt", "1"}, 601},
        {"a run held paused", pause + end, {"--dt", "1", "--play"}, 1201},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        WriteFile(d / "long.jsonl", c.script);
        std::vector<std::string> args = {"--headless", "--summary", "--data-dir",
                                         d / "data",   "--input",   d / "long.jsonl"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        auto r = RunGame(args, d);
        // Reaching a cap is no error: the run exits with 0 and still prints its summary.
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(Lines(r.err), 1) << r.err;
        EXPECT_NE(
            r.err.find("squashdash: stopped replaying " + (d / "long.jsonl") + " after frame "),
            std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(" of the 2147483647 it asks for: a run lasts at most 10 minutes of "
                             "game time (20 of real time)\n"),
                  std::string::npos)
            << r.err;
        EXPECT_LE(Json::parse(r.out)["frames"].get<int>(), c.most);
    }
}

// A game held paused gains no game time; the real time of the run ends it all the same.
TEST(HostileInputScripts, ARunHeldPausedStillEnds) {
    TempDir d;
    // The script has no end line and the command has no --frames, so nothing but the cap on real
    // time can end this run.
    WriteFile(d / "pause.jsonl", R"({"frame": 3, "tap": "BtnPause"})"
                                 "\n");
    auto r = RunGame({"--headless", "--play", "--dt", "1", "--summary", "--data-dir", d / "data",
                      "--input", d / "pause.jsonl"},
                     d);
    ASSERT_EQ(r.code, 0) << r.err;
    Json s = Json::parse(r.out);
    EXPECT_EQ(s["paused"], true);
    EXPECT_EQ(s["outcome"], "running");
    // 20 minutes at 1 second a frame are 1200 frames; the bound leaves some room above that.
    EXPECT_LE(s["frames"].get<int>(), 1300);
}

// A run left from the pause panel for the menu is no run of the list: the run played after it
// takes its place, so --runs counts and lists the runs that ended.
TEST(RunList, ARunLeftForTheMenuIsNotListed) {
    TempDir d;
    // The raw string holds two events, one a line: the first opens the pause panel at frame 100,
    // the second leaves from it for the menu at frame 200.
    WriteFile(d / "menu.jsonl", R"({"frame": 100, "tap": "BtnPause"}
{"frame": 200, "tap": "PauseWindow/BtnMenuPause"}
)");
    auto r = RunGame({"--headless", "--summary", "--seed", "3", "--autoplay", "--runs", "1",
                      "--data-dir", d / "data", "--input", d / "menu.jsonl"},
                     d);
    ASSERT_EQ(r.code, 0) << r.err;
    // A tap that finds no node is reported on stderr, so an empty stderr also shows that both taps
    // met their buttons.
    EXPECT_EQ(r.err, "");
    const nlohmann::json s = nlohmann::json::parse(r.out);
    // With --runs 1 the abandoned run would fill the list if it counted. This must be an ASSERT,
    // because indexing a const array past its end below is undefined behavior.
    ASSERT_EQ(s["runs"].size(), 1u) << s["runs"].dump();
    EXPECT_EQ(s["runs"][0]["outcome"], "finish");
    EXPECT_EQ(s["store"]["level"], 1);
}

}  // namespace
