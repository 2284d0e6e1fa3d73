// Tests of the guards in front of every parser of outside text: a file is read whole only
// up to its cap, and only when it is a regular file (a device never ends, a directory is no
// file), and JSON nesting is measured without parsing, ignoring brackets inside strings.
#include "engine/data_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Engine {
namespace {

// Gives each test a fresh directory of its own, since gtest builds a new fixture for every test,
// and removes it with all it holds afterwards.
class DataFile : public testing::Test {
  protected:
    DataFile() {
        // A writable array, because mkdtemp replaces the X's in place. The pointer it returns
        // leads into this array, so the path is copied into dir_ before the array goes away.
        char name[] = "/tmp/squashdash-data-XXXXXX";
        dir_ = mkdtemp(name);
    }
    ~DataFile() override { std::filesystem::remove_all(dir_); }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = dir_ + "/" + name;
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string dir_;
};

TEST_F(DataFile, ReadsUpToItsCapAndRefusesBeyondIt) {
    struct Case {
        const char* what;
        std::string path;
        std::size_t cap;
        std::optional<std::string> text;
        std::string fault;
    };
    const std::string holds = "holds more than 16 bytes (the most this file may hold)";
    const std::vector<Case> cases = {
        {"a file within its cap", Write("ok", "0123456789abcdef"), 16, "0123456789abcdef", ""},
        {"an empty file", Write("empty", ""), 16, "", ""},
        {"a file over its cap", Write("big", "0123456789abcdefX"), 16, std::nullopt, holds},
        {"a device without end", "/dev/zero", 16, std::nullopt, "is a device, not a regular file"},
        {"a directory", dir_, 16, std::nullopt, "is a directory"},
        {"a missing file", dir_ + "/none", 16, std::nullopt, "file not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FileText read = ReadFileCapped(c.path, c.cap);
        EXPECT_EQ(read.text, c.text);
        EXPECT_EQ(read.fault, c.fault);
    }
    EXPECT_EQ(DescribeBytes(4 * 1024 * 1024), "4 MiB");
    EXPECT_EQ(DescribeBytes(512 * 1024), "512 KiB");
    EXPECT_EQ(DescribeBytes(100), "100 bytes");
}

TEST(JsonNesting, FindsTheFirstBracketBeyondTheDepthOutsideStrings) {
    struct Case {
        std::string json;
        std::optional<std::size_t> line, column;
    };
    // The limit is 3 and braces count like square brackets: in the second case the brace is level
    // 1 and the brackets at columns 7, 8 and 9 are levels 2, 3 and 4, so column 9 is reported,
    // counted from 1. An escaped quote must not end its string, or the brackets after it would
    // count.
    const std::vector<Case> cases = {
        {R"({"a": [[1]]})", std::nullopt, std::nullopt},
        {R"({"a": [[[1]]]})", 1, 9},
        {R"({"a": "[[[[[[", "b": {"c": 1}})", std::nullopt, std::nullopt},
        {R"({"a": "\"[[[[", "b": 1})", std::nullopt, std::nullopt},
        {"{\n  \"a\": [\n    [[0]]]}", 3, 6},
        {"]]]]{[[{", 1, 8},  // closers without openers do not go below zero
        {std::string(100000, '[') + std::string(100000, ']'), 1, 4},
    };
    for (const Case& c : cases) {
        // Cut short because the last case is 200000 characters long.
        SCOPED_TRACE(c.json.substr(0, 40));
        const std::optional<NestingFault> found = FindDeepNesting(c.json, 3);
        // Stops the test on a mismatch, so the line and column below are read only when both sides
        // hold a fault.
        ASSERT_EQ(found.has_value(), c.line.has_value());
        if (!found) continue;
        EXPECT_EQ(found->line, *c.line);
        EXPECT_EQ(found->column, *c.column);
    }
    EXPECT_EQ(DescribeNesting({4, 17}, 32), "nested more than 32 levels deep at line 4, column 17");
}

}  // namespace
}  // namespace Engine
