// The README's list of flags and what `squashdash --help` prints name the same options, so
// that neither drifts from the other when a flag is added, renamed or dropped.
//
// The README's list is the section headed "## Flags": every bullet there starts with the
// option it explains ("- `--seed N`: ..."), one option a bullet. Every option that --help
// names must have its bullet, and every option the section names anywhere (its bullets, its
// synopsis, its prose) must be one that --help names.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

using TestSupport::ReadFile;
using TestSupport::RunGame;
using TestSupport::TempDir;

using Names = std::set<std::string>;

const std::string kHeading = "## Flags";

// The option named at `at` in `text` ("--" then a lowercase letter, then letters, digits and
// inner hyphens), or empty when none starts there.
std::string OptionAt(const std::string& text, size_t at) {
    auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    auto part = [&](char c) { return lower(c) || (c >= '0' && c <= '9') || c == '-'; };
    if (text.compare(at, 2, "--") != 0 || at + 2 >= text.size() || !lower(text[at + 2])) return "";
    if (at > 0 && part(text[at - 1])) return "";  // inside a longer word
    size_t end = at + 2;
    while (end < text.size() && part(text[end]))
        ++end;
    while (text[end - 1] == '-')
        --end;
    return text.substr(at, end - at);
}

// Every "--name" in `text`.
Names OptionsIn(const std::string& text) {
    Names names;
    for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2))
        if (std::string name = OptionAt(text, at); !name.empty()) names.insert(name);
    return names;
}

// The README's section of flags, from its heading to the next heading of the same level or
// above; empty when there is none.
std::string FlagsSection(const std::string& readme) {
    size_t start = readme.rfind(kHeading + "\n", 0) == 0 ? 0 : readme.find("\n" + kHeading + "\n");
    if (start == std::string::npos) return "";
    if (start != 0) ++start;
    size_t end = start + kHeading.size();
    while ((end = readme.find("\n#", end)) != std::string::npos) {
        const size_t hashes = readme.find_first_not_of('#', end + 1) - (end + 1);
        if (hashes <= 2 && readme.compare(end + 1 + hashes, 1, " ") == 0) break;
        ++end;
    }
    return readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The option that each bullet of `section` starts with ("- `--seed N`: ...").
Names BulletOptions(const std::string& section) {
    const std::string bullet = "- `";
    Names names;
    for (size_t line = 0; line < section.size(); line = section.find('\n', line) + 1) {
        if (section.compare(line, bullet.size(), bullet) == 0)
            if (std::string name = OptionAt(section, line + bullet.size()); !name.empty())
                names.insert(name);
        if (section.find('\n', line) == std::string::npos) break;
    }
    return names;
}

// One line for each way that `readme`'s list of flags parts from the help text `help`;
// none when they agree.
std::vector<std::string> Disagreements(const std::string& help, const std::string& readme) {
    const std::string section = FlagsSection(readme);
    if (section.empty()) return {"the README has no section \"" + kHeading + "\""};
    Names helped = OptionsIn(help);
    if (helped.empty()) return {"--help names no option"};
    // --help does not list itself, and the README may say that it exists.
    helped.insert("--help");
    const Names bullets = BulletOptions(section);
    std::vector<std::string> faults;
    for (const std::string& name : helped)
        if (name != "--help" && bullets.count(name) == 0)
            faults.push_back(name + " is in --help but has no bullet in the README's flags");
    for (const std::string& name : OptionsIn(section))
        if (helped.count(name) == 0)
            faults.push_back(name + " is in the README's flags but not in --help");
    return faults;
}

TEST(ReadmeFlags, ListTheOptionsThatHelpPrints) {
    TempDir d;
    const auto help = RunGame({"--help"}, d);
    ASSERT_EQ(help.code, 0) << help.err;
    const std::string readme = ReadFile(SQUASH_README);
    ASSERT_FALSE(readme.empty()) << "cannot read " << SQUASH_README;
    for (const std::string& fault : Disagreements(help.out, readme))
        ADD_FAILURE() << fault;
}

// The check itself: what it reports on small READMEs that agree and disagree with a help
// text of three options.
TEST(ReadmeFlags, TheCheckReportsEachWayTheTwoPart) {
    const std::string help =
        "usage: squashdash [--seed N] [--dt S] [--world-scale S]\n"
        "  --seed N   seed\n  --dt S     delta\n  --world-scale S  share\n";
    const std::string agreeing =
        "# Game\n\nIntro naming --nothing-listed outside the section.\n\n## Flags\n\n"
        "```\nsquashdash [--seed N] [--dt S] [--world-scale S]\n```\n\n"
        "`squashdash --help` prints them.\n\n"
        "- `--seed N`: seeds every draw.\n- `--dt S`: the delta, see `--seed`.\n"
        "- `--world-scale S`: the share.\n\n### Details\n\nmore on `--dt`\n\n"
        "## Limits\n\n- `--unrelated`: another list\n";
    struct Case {
        const char* what;
        std::string readme;
        std::vector<std::string> faults;
    };
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = agreeing;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::vector<Case> cases = {
        {"agreeing", agreeing, {}},
        {"a bullet missing",
         replaced("- `--world-scale S`: the share.\n", ""),
         {"--world-scale is in --help but has no bullet in the README's flags"}},
        {"named in prose but no bullet",
         replaced("- `--world-scale S`: the share.\n", "Also `--world-scale S`.\n"),
         {"--world-scale is in --help but has no bullet in the README's flags"}},
        {"a stale bullet",
         replaced("- `--dt S`", "- `--delta S`"),
         {"--dt is in --help but has no bullet in the README's flags",
          "--delta is in the README's flags but not in --help"}},
        {"a stale option in the synopsis",
         replaced("[--dt S] [--world", "[--dt S] [--fps N] [--world"),
         {"--fps is in the README's flags but not in --help"}},
        {"no section",
         replaced("## Flags", "## Options"),
         {"the README has no section \"## Flags\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Disagreements(help, c.readme), c.faults);
    }
    EXPECT_EQ(Disagreements("usage: squashdash\n", agreeing),
              std::vector<std::string>{"--help names no option"});
}

}  // namespace
