// Tests of the input script format: what a line must hold, that nothing a hostile line holds
// reaches the game as a value it cannot keep (a coordinate beyond a float, a frame beyond a
// long, a value nested thousands deep), that a fault is one escaped line naming the file and
// the line, and that whatever a script can feed the game, a recording writes back so that
// it replays exactly.
#include "platform/input_script.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <map>
#include <string>
#include <vector>

namespace Platform {
namespace {

// The four events come back sorted by frame, not in file order, and two events of one frame keep
// the order they were written in: the pointer of frame 3 lands at index 0 and the key of frame 3
// at index 1.
TEST(InputScript, ReadsEveryKindOfEventInFrameOrder) {
    // Frame 9 stands first, so a reader that merely appended would fail below. The empty line is
    // skipped, not refused, and a line ended by \r\n reads like the others.
    const ScriptParse parsed = ParseInputScript(
        "{\"frame\": 9, \"tap\": \"TILE/BtnEquip\"}\n"
        "\n"
        "{\"frame\": 3, \"pointer\": \"down\", \"x\": 540, \"y\": 900.5}\r\n"
        "{\"frame\": 3, \"key\": \"back\", \"down\": true}\n"
        "{\"frame\": 4, \"pointer\": \"move\", \"x\": -3.4028234663852886e38, \"y\": 1e-45}\n",
        "s.jsonl");
    ASSERT_EQ(parsed.error, "");
    ASSERT_EQ(parsed.events.size(), 4u);
    EXPECT_EQ(parsed.events[0].kind, InputEvent::Kind::PointerDown);
    EXPECT_EQ(parsed.events[0].position, Engine::Vec2(540, 900.5f));
    EXPECT_EQ(parsed.events[1].kind, InputEvent::Kind::Key);
    // The script's -3.4028234663852886e38 is -FLT_MAX written as a double, so the range check has
    // to include its limits. The same event's y, 1e-45, is below the smallest normal float and
    // must not be refused for that.
    EXPECT_EQ(parsed.events[2].position.x, -FLT_MAX) << "the largest float is still a float";
    EXPECT_EQ(parsed.events[3].name, "TILE/BtnEquip");
    EXPECT_EQ(parsed.events[3].frame, 9);
}

TEST(InputScript, RefusesALineTheGameCannotKeepWithOneEscapedLine) {
    struct Case {
        const char* what;
        std::string line;
        std::string error;
    };
    // One text answers for a frame of zero, below zero, with a fraction or too large. Some of the
    // values sit where a cast would hide the fault: 18446744073709551615 is 2^64-1, which turns
    // into -1 as a signed 64-bit value, and -2147483649 cut to 32 bits becomes 2147483647, a frame
    // in range.
    const std::string frameRule =
        "s.jsonl:1: \"frame\" must be a whole number from 1 to 2147483647";
    // Text in quotes gets the same message as a number out of range. FLT_MAX is about 3.4028e38,
    // so 3.5e38 is just past it though a double holds it easily; 1e400 is past a double too and is
    // refused as JSON instead.
    const std::string needsX =
        "s.jsonl:1: a pointer event needs a number \"x\" within the range "
        "of a 32-bit float";
    // Column 28 in the nesting case counts from 1: the text before the brackets takes 20 columns
    // and the object itself is level 1, so the bracket at column 21 opens level 2, the one at 27
    // level 8 and the one at 28 level 9. The 5000-letter pointer word is cut to 45 letters plus
    // "...", and control characters come out as escapes, which keeps the error short and on one
    // line.
    const std::vector<Case> cases = {
        {"a coordinate beyond a float", R"({"frame": 1, "pointer": "down", "x": 3.5e38, "y": 0})",
         needsX},
        {"a coordinate far beyond a float", R"({"frame": 1, "pointer": "up", "x": 1e300, "y": 0})",
         needsX},
        {"a negative one", R"({"frame": 1, "pointer": "move", "x": -3.5e38, "y": 0})", needsX},
        {"a y beyond a float", R"({"frame": 1, "pointer": "move", "x": 0, "y": 1e39})",
         "s.jsonl:1: a pointer event needs a number \"y\" within the range of a 32-bit float"},
        {"a coordinate that is text", R"({"frame": 1, "pointer": "move", "x": "0", "y": 0})",
         needsX},
        {"a number JSON cannot hold", R"({"frame": 1, "pointer": "move", "x": 1e400, "y": 0})",
         "s.jsonl:1: not valid JSON"},
        {"frame zero", R"({"frame": 0, "tap": "BtnPlay"})", frameRule},
        {"a frame beyond a long", R"({"frame": 18446744073709551615, "tap": "BtnPlay"})",
         frameRule},
        {"a frame beyond 32 bits", R"({"frame": 2147483648, "tap": "BtnPlay"})", frameRule},
        {"a negative frame", R"({"frame": -2147483649, "tap": "BtnPlay"})", frameRule},
        {"a frame that is a fraction", R"({"frame": 1.5, "tap": "BtnPlay"})", frameRule},
        {"a value nested thousands deep",
         R"({"frame": 1, "tap": )" + std::string(5000, '[') + std::string(5000, ']') + "}",
         "s.jsonl:1: nested more than 8 levels deep at column 28"},
        {"a pointer word with controls", "{\"frame\": 1, \"pointer\": \"\\u001b[2J\\n\"}",
         "s.jsonl:1: \"pointer\" must be \"down\", \"move\" or \"up\", got \"\\x1b[2J\\n\""},
        {"a long pointer word", R"({"frame": 1, "pointer": ")" + std::string(5000, 'w') + "\"}",
         "s.jsonl:1: \"pointer\" must be \"down\", \"move\" or \"up\", got \"" +
             std::string(45, 'w') + "...\""},
        {"a tap without a name", R"({"frame": 1, "tap": ""})",
         "s.jsonl:1: \"tap\" must name a node"},
        {"a key other than back", R"({"frame": 1, "key": "home", "down": true})",
         "s.jsonl:1: \"key\" must be \"back\""},
        {"no event at all", R"({"frame": 1})",
         "s.jsonl:1: a line needs \"pointer\", \"key\" or \"tap\""},
        {"bytes that are not UTF-8", "{\"frame\": 1, \"tap\": \"\xff\"}",
         "s.jsonl:1: not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScriptParse parsed = ParseInputScript(c.line + "\n", "s.jsonl");
        EXPECT_EQ(parsed.error, c.error);
        EXPECT_TRUE(parsed.events.empty());
    }
    // An object with no fields gets the frame message, not the one about a missing event, so the
    // frame is checked first. The file name is escaped as well: its newline would otherwise split
    // the error in two.
    EXPECT_EQ(ParseInputScript("{}", "a\nb\x1b.jsonl").error,
              "a\\nb\\x1b.jsonl:1: \"frame\" must be a whole number from 1 to 2147483647");
}

// Every event that a script can feed the game is written back by FormatEvent to a line that
// reads back as the same event: a recording always replays.
TEST(InputScript, EveryEventItReadsFormatsBackToItself) {
    // Frames rise from 1 to kMaxFrame, so sorting leaves the order alone and events[i] can be
    // compared with parsed.events[i]. The positions are ones that rounded decimal output would
    // lose: the largest and smallest normal floats, negative zero, the smallest subnormal (1e-45f)
    // and a value with many digits.
    const std::vector<InputEvent> events = {
        {1, InputEvent::Kind::PointerDown, {FLT_MAX, -FLT_MAX}, {}, false},
        {2, InputEvent::Kind::PointerMove, {FLT_MIN, -0.0f}, {}, false},
        {3, InputEvent::Kind::PointerUp, {1e-45f, 123456.789f}, {}, false},
        {4, InputEvent::Kind::Key, {0, 0}, "back", true},
        {kMaxFrame, InputEvent::Kind::Key, {0, 0}, "back", false},
    };
    std::string script;
    for (const InputEvent& e : events)
        script += FormatEvent(e) + "\n";
    const ScriptParse parsed = ParseInputScript(script, "rec.jsonl");
    ASSERT_EQ(parsed.error, "") << script;
    ASSERT_EQ(parsed.events.size(), events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(FormatEvent(events[i]));
        EXPECT_EQ(parsed.events[i].frame, events[i].frame);
        EXPECT_EQ(parsed.events[i].kind, events[i].kind);
        EXPECT_EQ(parsed.events[i].position, events[i].position);
        EXPECT_EQ(parsed.events[i].down, events[i].down);
        EXPECT_EQ(FormatEvent(parsed.events[i]), FormatEvent(events[i]));
    }
}

// A recording's header and its lines of frame settings read back as they were written, and
// a file whose first line is an event is input alone, as before headers.
TEST(InputScript, ARecordingReadsBackItsHeaderDeltasScreensAndEnd) {
    // The seed is 2^64-1, which a double would round to 2^64, so it has to pass through as an
    // integer. The fields play and soak are left unset, and the checks below expect them to read
    // back false.
    RecordingHeader h;
    h.seed = 18446744073709551615ull;
    h.dt = 0.0333333f;
    h.screenWidth = 720;
    h.screenHeight = 1280;
    h.platform = Engine::Platform::Android;
    h.endless = true;
    h.autoplay = true;
    // Lines of different kinds may interleave: frame 2 holds both an event and a screen. The end,
    // frame 40, lies well past the last event.
    const std::string text = FormatHeader(h) + "\n" + FormatDelta(1, 0.0171234f) + "\n" +
                             FormatEvent({2, InputEvent::Kind::PointerDown, {3, 4}, {}, false}) +
                             "\n" + FormatScreen(2, {540, 960}) + "\n" + FormatDelta(3, 0) + "\n" +
                             FormatEnd(40) + "\n";
    const ScriptParse parsed = ParseInputScript(text, "rec.jsonl");
    ASSERT_EQ(parsed.error, "") << text;
    ASSERT_TRUE(parsed.header);
    EXPECT_EQ(parsed.header->seed, h.seed);
    EXPECT_EQ(parsed.header->dt, h.dt) << "the delta comes back to the last bit";
    EXPECT_EQ(parsed.header->screenWidth, 720);
    EXPECT_EQ(parsed.header->screenHeight, 1280);
    EXPECT_EQ(parsed.header->platform, Engine::Platform::Android);
    EXPECT_TRUE(parsed.header->endless);
    EXPECT_FALSE(parsed.header->play);
    EXPECT_TRUE(parsed.header->autoplay);
    EXPECT_FALSE(parsed.header->soak);
    // Only frames with a delta line of their own get an entry: frame 2 has none, while frame 3
    // keeps its delta of 0 instead of being taken as unset.
    EXPECT_EQ(parsed.deltas, (std::map<long, float>{{1, 0.0171234f}, {3, 0.0f}}));
    EXPECT_EQ(parsed.screens, (std::map<long, ScreenSize>{{2, {540, 960}}}));
    EXPECT_EQ(parsed.lastFrame, 40);
    ASSERT_EQ(parsed.events.size(), 1u) << "the frame settings are no input";
    EXPECT_EQ(FormatHeader(*parsed.header), FormatHeader(h));

    // Without a header line, header and lastFrame stay empty instead of taking defaults, so a
    // caller can tell plain input from a recording.
    const ScriptParse old = ParseInputScript(
        "{\"frame\": 3, \"pointer\": \"down\", \"x\": 1, \"y\": 2}\n", "old.jsonl");
    ASSERT_EQ(old.error, "");
    EXPECT_FALSE(old.header);
    EXPECT_FALSE(old.lastFrame);
    EXPECT_EQ(old.events.size(), 1u);
}

// An empty expected error marks a script that must be accepted, so a limit can be tested from both
// sides: a header dt of 0.0009 is refused and 0.001 passes.
TEST(InputScript, RefusesABadHeaderOrFrameLineInOneLine) {
    // The fields stand without their braces so that a case can append one more, such as a bad
    // "mode", to a header that is otherwise complete.
    const std::string good = R"("recording": "squashdash", "version": 1, "seed": 5, "dt": 0.02, )"
                             R"("screen": [1080, 1920], "platform": "web")";
    struct Case {
        std::string text;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"{" + good + "}\n{\"frame\": 1, \"tap\": \"BtnPlay\"}", ""},
        {"\n  \n{" + good + "}", ""},
        {"{" + good + R"(, "mode": "endless", "play": true, "autoplay": false, "soak": true})", ""},
        {R"({"recording": "other", "version": 1})",
         "r.jsonl:1: \"recording\" must be \"squashdash\""},
        {R"({"recording": "squashdash", "version": 2, "seed": 5})",
         "r.jsonl:1: a recording of version 2 is not one this game reads (version 1)"},
        {R"({"recording": "squashdash", "seed": 5})",
         "r.jsonl:1: a recording of version null is not one this game reads (version 1)"},
        {R"({"recording": "squashdash", "version": 1, "seed": -5})",
         "r.jsonl:1: the header needs a \"seed\" from 0 to 2^64-1"},
        {R"({"recording": "squashdash", "version": 1, "seed": 5, "dt": 0})",
         "r.jsonl:1: the header's \"dt\" needs a number of seconds from 0.001 to 1, got 0"},
        {R"({"recording": "squashdash", "version": 1, "seed": 5})",
         "r.jsonl:1: the header's \"dt\" needs a number of seconds from 0.001 to 1, got null"},
        {R"({"recording": "squashdash", "version": 1, "seed": 5, "dt": 0.0009})",
         "r.jsonl:1: the header's \"dt\" needs a number of seconds from 0.001 to 1, got 0.0009"},
        {R"({"recording": "squashdash", "version": 1, "seed": 5, "dt": 1e300})",
         "r.jsonl:1: the header's \"dt\" needs a number of seconds from 0.001 to 1, got 1e+300"},
        {R"({"recording": "squashdash", "version": 1, "seed": 5, "dt": 0.001, )"
         R"("screen": [9, 9], "platform": "web"})",
         ""},
        {R"({"recording": "squashdash", "version": 1, "seed": 5, "dt": 0.02, "screen": [0, 9]})",
         "r.jsonl:1: the header needs a \"screen\" of [width, height] in pixels, from 1 to "
         "16384"},
        {R"({"recording": "squashdash", "version": 1, "seed": 5, "dt": 0.02, "screen": [9, 9],)"
         R"( "platform": "ios"})",
         "r.jsonl:1: the header needs a \"platform\" of \"android\", \"desktop\" or "
         "\"web\""},
        {R"({"recording": "squashdash", "version": 1, "seed": 5, "dt": 0.02, "screen": [9, 9],)"
         R"( "platform": 1})",
         "r.jsonl:1: the header needs a \"platform\" of \"android\", \"desktop\" or "
         "\"web\""},
        {"{" + good + R"(, "mode": "zen"})", "r.jsonl:1: \"mode\" must be \"game\" or \"endless\""},
        {"{" + good + R"(, "play": 1})", "r.jsonl:1: \"play\" must be true or false"},
        {"{" + good + R"(, "seeed": 5})", "r.jsonl:1: a recording's header has no field \"seeed\""},
        {"{\"frame\": 1, \"tap\": \"BtnPlay\"}\n{" + good + "}",
         "r.jsonl:2: a recording's header must be its first line"},
        {R"({"frame": 4, "dt": 1.5})", "r.jsonl:1: \"dt\" must be a number of seconds from 0 to 1"},
        {R"({"frame": 4, "dt": -0.01})",
         "r.jsonl:1: \"dt\" must be a number of seconds from 0 to 1"},
        {R"({"frame": 4, "screen": [720]})",
         "r.jsonl:1: \"screen\" must be [width, height] in pixels, from 1 to 16384"},
        {R"({"frame": 4, "screen": [720.5, 1280]})",
         "r.jsonl:1: \"screen\" must be [width, height] in pixels, from 1 to 16384"},
        {R"({"frame": 4, "end": false})", "r.jsonl:1: \"end\" must be true"},
        {R"({"frame": 0, "end": true})",
         "r.jsonl:1: \"frame\" must be a whole number from 1 to 2147483647"},
        {R"({"frame": 2147483648, "end": true})",
         "r.jsonl:1: \"frame\" must be a whole number from 1 to 2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No newline is added here, so the last line must be read without one.
        const ScriptParse parsed = ParseInputScript(c.text, "r.jsonl");
        EXPECT_EQ(parsed.error, c.error);
        if (!c.error.empty()) {
            EXPECT_FALSE(parsed.header) << "a refused script holds nothing";
            EXPECT_TRUE(parsed.events.empty());
        }
    }
}

}  // namespace
}  // namespace Platform
