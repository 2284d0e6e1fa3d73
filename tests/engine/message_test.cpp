// Tests of the message helpers: everything that could break a one-line message or reach a
// terminal as a control sequence is escaped, printable text (UTF-8 included) is kept, and a
// long value is cut at a whole character with an ellipsis.
#include "engine/message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Engine {
namespace {

TEST(Escaped, WritesControlsAndForeignBytesAsEscapes) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"BtnPlay", "BtnPlay"},
        {"two\nlines", "two\\nlines"},
        {"cr\r tab\t", "cr\\r tab\\t"},
        {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"del\x7f", "del\\x7f"},
        {"caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x8e\xae", "caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x8e\xae"},
        {"\xff\xfe", "\\xff\\xfe"},           // not UTF-8
        {"cut \xe2\x9c", "cut \\xe2\\x9c"},   // a sequence cut short
        {"\xc0\xaf", "\\xc0\\xaf"},           // an overlong "/"
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // a surrogate
        {"\xc2\x9b"
         "2J",
         "\\u009b2J"},  // the one-byte terminal sequence start
        {"a\xe2\x80\xa8"
         "b",
         "a\\u2028b"},  // line separator
        {"\xe2\x80\xae"
         "evil",
         "\\u202eevil"},  // right-to-left override
        {"back\\slash", "back\\slash"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(Escaped(c.text), c.shown);
        EXPECT_EQ(Escaped(Escaped(c.text)), Escaped(c.text)) << "escaping twice changes nothing";
    }
}

TEST(Excerpt, CutsALongValueAtAWholeCharacterWithAnEllipsis) {
    struct Case {
        std::string text;
        std::size_t max;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"short", 10, "short"},
        {"exactly10!", 10, "exactly10!"},
        {"eleven char", 10, "eleven ..."},
        {"\n\n\n\n\n\n", 10, "\\n\\n\\n..."},  // an escape is never split
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 9, "\xc3\xa9\xc3\xa9\xc3\xa9..."},
        {std::string(100000, '['), 48, std::string(45, '[') + "..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        const std::string shown = Excerpt(c.text, c.max);
        EXPECT_EQ(shown, c.shown);
        EXPECT_LE(shown.size(), c.max);
    }
}

}  // namespace
}  // namespace Engine
