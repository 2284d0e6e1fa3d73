// Share links: a recording goes into a link and comes back the same, every float bit for
// bit; a link that was cut, changed, made by another version or is far too long is refused
// in one line; and the link of a run played headless replays to the same summary and state
// hash.
#include "app/share_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

using Platform::InputEvent;
using Project::App::LinkRead;
using Project::App::MakeLink;
using Project::App::ReadLink;
using Project::App::RecordingText;
using Project::App::SharedRun;
using TestSupport::ReadFile;
using TestSupport::RunGame;
using TestSupport::TempDir;
using TestSupport::WriteFile;
using Json = nlohmann::json;

// The empty fourth member and the false flag are what the key and tap events in EveryKind fill in,
// so a pointer event differs from another only in frame, kind and position.
InputEvent Pointer(long frame, InputEvent::Kind kind, float x, float y) {
    return {frame, kind, Engine::Vec2(x, y), {}, false};
}

// A run with something of every kind a recording holds.
SharedRun EveryKind() {
    SharedRun run;
    Platform::RecordingHeader h;
    // The top bit is set and the set bits span 60 places, so the seed survives neither a signed
    // 64-bit integer nor a double, which holds 53 significant bits.
    h.seed = 0xFEDCBA9876543210ull;
    h.dt = 0.016666668f;
    h.screenWidth = 720;
    h.screenHeight = 1280;
    h.platform = Engine::Platform::Web;
    h.play = true;
    run.recording.header = h;
    auto& e = run.recording.events;
    using K = InputEvent::Kind;
    e.push_back(Pointer(3, K::PointerDown, 360, 640));
    e.push_back(Pointer(3, K::PointerMove, 360, 600));  // two in one frame
    // Both fractions are exact in binary (5/8 and 1/4), unlike a value such as 0.1, and one
    // coordinate is negative.
    e.push_back(Pointer(4, K::PointerMove, 359.625f, -17.25f));
    // Negative zero equals 0.0f under ==, so only the byte comparison in ExpectSameRun notices a
    // lost sign. The other coordinate lies just under the largest finite float.
    e.push_back(Pointer(5, K::PointerMove, -0.0f, 3.4e38f));
    // 16777215 is 2^24 - 1. From 2^24, used in the next event, a float can no longer hold every
    // integer, so the two events stand on either side of that limit.
    e.push_back(Pointer(6, K::PointerMove, 16777215, -16777215));
    e.push_back(Pointer(7, K::PointerMove, 16777216, 1e-30f));
    e.push_back(Pointer(9, K::PointerUp, 2, 1));
    e.push_back({10, K::Key, {}, "back", true});
    e.push_back({11, K::Key, {}, "back", false});
    // The jump from frame 11 to 300 puts a long gap between events, where the earlier ones are at
    // most two frames apart.
    e.push_back({300, K::Tap, {}, "TILE/BtnEquip", false});
    // Keys are frames, values the time step of that frame. Most are whole milliseconds, 0.0171234f
    // is not, and 0 and 1 second are the extremes. Frame 500 stands far from the rest.
    run.recording.deltas = {{2, 0.017f}, {3, 0.016f}, {4, 0.0171234f}, {5, 0.0f},
                            {6, 1.0f},   {7, 0.001f}, {500, 0.033f}};
    run.recording.screens = {{1, {1080, 2160}}, {250, {2160, 1080}}};
    // The run ends after the last event (300) and the last delta (500), so its length cannot be
    // recovered from either and has to be carried itself.
    run.recording.lastFrame = 600;
    run.level = 19;
    run.levelCheck = 0xDEADBEEF;
    run.body = "body07";
    run.outcome = "fall";
    run.score = 37;
    run.daily = "2027-01-02";
    return run;
}

// The recordings are compared as text first, then float by float in their bytes, since equal text
// or == need not mean equal bits. A failed ASSERT leaves only this helper, so the calling test
// goes on with its next link.
void ExpectSameRun(const SharedRun& a, const SharedRun& b) {
    EXPECT_EQ(RecordingText(a.recording), RecordingText(b.recording));
    // The loop below indexes both lists with one counter, so it must not start when the sizes
    // differ.
    ASSERT_EQ(a.recording.events.size(), b.recording.events.size());
    for (size_t i = 0; i < a.recording.events.size(); ++i) {
        const auto& x = a.recording.events[i].position;
        const auto& y = b.recording.events[i].position;
        EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << "event " << i << " differs in its bits";
    }
    for (const auto& [frame, dt] : a.recording.deltas) {
        // Stops before at() below would throw on a missing frame. Together with the equal sizes
        // checked after the loop, this proves that both maps hold the same frames.
        ASSERT_TRUE(b.recording.deltas.count(frame)) << frame;
        EXPECT_EQ(std::memcmp(&dt, &b.recording.deltas.at(frame), sizeof dt), 0) << frame;
    }
    EXPECT_EQ(a.recording.deltas.size(), b.recording.deltas.size());
    EXPECT_EQ(a.level, b.level);
    EXPECT_EQ(a.levelCheck, b.levelCheck);
    EXPECT_EQ(a.body, b.body);
    EXPECT_EQ(a.outcome, b.outcome);
    EXPECT_EQ(a.score, b.score);
    EXPECT_EQ(a.daily, b.daily);
}

TEST(ShareLink, CarriesARecordingBitForBit) {
    const std::vector<SharedRun> runs = [] {
        std::vector<SharedRun> list{EveryKind(), SharedRun{}};
        // The header is optional and a fresh SharedRun has none, so it is set here to a default
        // one.
        list[1].recording.header = Platform::RecordingHeader{};  // nothing but the header
        SharedRun frames = EveryKind();  // every frame with a delta of its own
        // Steps cycle with the frame: 1 gives 0.017, 2 gives 0.018, 3 gives 0.016, so no two
        // neighbours are equal and none can be folded into a repeat. The loop overwrites the
        // deltas EveryKind set and runs on past its last frame, 600.
        for (long f = 1; f <= 2000; ++f)
            frames.recording.deltas[f] = static_cast<float>((16 + f % 3) / 1000.0);
        list.push_back(frames);
        return list;
    }();
    for (const SharedRun& run : runs) {
        const std::string link = MakeLink(run, "https://example.org/squash/");
        ASSERT_EQ(link.rfind("https://example.org/squash/#race=", 0), 0u) << link;
        // One link in four forms: whole, from the '#', the bare payload, and with blanks and a
        // newline around it as after a careless paste. The first '=' ends "#race=" because the
        // address before it has none.
        for (const std::string& given : {link, link.substr(link.find('#')),
                                         link.substr(link.find('=') + 1), "  " + link + "\n"}) {
            const LinkRead read = ReadLink(given);
            ASSERT_TRUE(read.run) << read.error;
            ExpectSameRun(run, *read.run);
        }
    }
}

TEST(ShareLink, AFrameInWhichNothingHappensCostsLittle) {
    SharedRun quiet;
    quiet.recording.header = Platform::RecordingHeader{};
    quiet.recording.lastFrame = 36000;  // ten minutes at 60 frames a second
    // Even a single bit for each of the 36000 frames would take 4500 bytes, or 6000 characters of
    // base64, so the bound holds only if quiet frames are not written one by one.
    EXPECT_LT(MakeLink(quiet, "").size(), 200u);
}

// The result always differs from the input: an 'A' becomes 'B', anything else becomes 'A'. The
// index must lie inside the string.
std::string Flipped(std::string s, size_t at) {
    s[at] = s[at] == 'A' ? 'B' : 'A';
    return s;
}

TEST(ShareLink, AMalformedLinkIsRefusedInOneLine) {
    const std::string link = MakeLink(EveryKind(), "");
    const std::string payload = link.substr(link.find('=') + 1);
    struct Case {
        std::string name, text, says;
    };
    // The first payload byte is the version, spread over the first character and the top two bits
    // of the second. "Aw" is 000000 110000, whose first eight bits are 3, and "AA" gives 0.
    std::vector<Case> cases = {
        {"empty", "", "cut short"},
        {"no race in it", "https://example.org/#play", "no \"#race=\""},
        {"not base64url", "#race=" + payload.substr(0, 20) + "*" + payload.substr(21), "base64url"},
        {"one char too many", "#race=" + payload + "A", "cut short or changed"},
        {"version 3", "#race=Aw" + payload.substr(2), "version 3"},
        {"version 0", "#race=AA" + payload.substr(2), "version 0"},
        {"enormous", "#race=" + std::string(100000, 'A'), "longer than any run's"},
        {"a control character", "#race=\x1b[2J", "base64url"},
    };
    const std::string plain = link.substr(link.find('=') + 1);
    // The cuts leave almost nothing, half, or nearly all. Dropping four characters removes exactly
    // three bytes, so the length alone still looks like well-formed base64.
    for (size_t cut : {size_t{1}, size_t{2}, size_t{5}, size_t{9}, plain.size() / 2,
                       plain.size() - 1, plain.size() - 2, plain.size() - 4})
        cases.push_back({"cut to " + std::to_string(cut), "#race=" + plain.substr(0, cut), "cut"});
    // Starts at 2 because a change in the first two characters could alter the version and bring a
    // different message. A step of 3 against base64 groups of 4 reaches each place in a group: 2,
    // 5, 8, 11 are places 2, 1, 0, 3.
    for (size_t at = 2; at < plain.size(); at += 3)
        cases.push_back(
            {"flipped at " + std::to_string(at), "#race=" + Flipped(plain, at), "changed"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LinkRead read = ReadLink(c.text);
        EXPECT_FALSE(read.run);
        EXPECT_NE(read.error.find(c.says), std::string::npos) << read.error;
        EXPECT_EQ(read.error.find('\n'), std::string::npos) << read.error;
        // Holds for the 100000-character link too, so the message cannot quote its input in full.
        EXPECT_LT(read.error.size(), 200u) << read.error;
    }
}

// A closing newline adds no empty line: "a\nb\n" gives "a" and "b". Blank lines in between are
// kept, and so is a last line without a newline, which lets the tests check the exact number of
// lines printed.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

TEST(ShareLink, ALinkOfARunReplaysToTheSameSummaryAndStateHash) {
    TempDir d;
    const auto played = RunGame({"--headless", "--seed", "3", "--autoplay", "--share", "--summary",
                                 "--hash", "--data-dir", d / "sender"},
                                d);
    ASSERT_EQ(played.code, 0) << played.err;
    const auto lines = Lines(played.out);
    ASSERT_EQ(lines.size(), 2u) << played.out;
    EXPECT_EQ(lines[0].rfind("http://127.0.0.1:8080/#race=", 0), 0u) << lines[0];
    const LinkRead read = ReadLink(lines[0]);
    ASSERT_TRUE(read.run) << read.error;
    EXPECT_EQ(read.run->outcome, Json::parse(lines[1])["outcome"]);
    EXPECT_EQ(read.run->score, Json::parse(lines[1])["score"]);
    WriteFile(d / "from-link.jsonl", RecordingText(read.run->recording));
    // Neither --seed nor --autoplay is passed, so the seed and the input have to come from the
    // recording. The data directory is a fresh one, apart from the sender's.
    const auto replayed = RunGame({"--headless", "--input", d / "from-link.jsonl", "--summary",
                                   "--hash", "--data-dir", d / "replay"},
                                  d);
    ASSERT_EQ(replayed.code, 0) << replayed.err;
    EXPECT_EQ(replayed.err, "");
    // Without --share the summary line, hash included, is all that is printed, so it must equal
    // the sender's second line byte for byte.
    EXPECT_EQ(replayed.out, lines[1] + "\n");

    // --share beside --record makes the same link.
    const auto recorded = RunGame({"--headless", "--seed", "3", "--autoplay", "--share", "--record",
                                   d / "rec.jsonl", "--data-dir", d / "again"},
                                  d);
    ASSERT_EQ(recorded.code, 0) << recorded.err;
    EXPECT_EQ(recorded.out, lines[0] + "\n");
}

// Every run of a process that shares starts from a seed of its own with the clocks at 0, so
// the link of the second run holds that run alone and replays to what the sender played.
TEST(ShareLink, TheLinkOfASecondRunReplaysThatRun) {
    TempDir d;
    const auto played = RunGame({"--headless", "--seed", "3", "--autoplay", "--runs", "2",
                                 "--share", "--summary", "--data-dir", d / "sender"},
                                d);
    ASSERT_EQ(played.code, 0) << played.err;
    const auto lines = Lines(played.out);
    ASSERT_EQ(lines.size(), 2u) << played.out;
    const Json sent = Json::parse(lines[1]);
    ASSERT_EQ(sent["runs"].size(), 2u) << lines[1];
    const Json& second = sent["runs"][1];
    // Two runs were played but a single link was printed, and the checks below tie it to the
    // second.
    const LinkRead read = ReadLink(lines[0]);
    ASSERT_TRUE(read.run) << read.error;
    EXPECT_NE(read.run->recording.header->seed, 3u) << "the second run drew a seed of its own";
    EXPECT_EQ(read.run->level, second["level"]);
    EXPECT_EQ(read.run->score, second["score"]);
    EXPECT_EQ(read.run->outcome, second["outcome"]);
    // Raced against its own recording, the ghost plays exactly the sender's second run.
    WriteFile(d / "second.jsonl", RecordingText(read.run->recording));
    // The player's input and the ghost come from the same recording, which is why the race has to
    // end in a tie.
    const auto raced = RunGame({"--headless", "--input", d / "second.jsonl", "--race", lines[0],
                                "--summary", "--data-dir", d / "friend"},
                               d);
    ASSERT_EQ(raced.code, 0) << raced.err;
    const Json race = Json::parse(raced.out)["race"];
    EXPECT_EQ(race["winner"], "tie") << race.dump();
    EXPECT_EQ(race["ghost"]["score"], second["score"]) << race.dump();
    EXPECT_EQ(race["ghost"]["outcome"], second["outcome"]) << race.dump();
    EXPECT_EQ(race["level"], second["level"]);
}

// The Share button of the end panel, tapped by a script: the link of the run comes out on
// stdout before the process ends.
TEST(ShareLink, TheEndPanelsShareButtonGivesTheLink) {
    TempDir d;
    const auto plain = RunGame({"--headless", "--seed", "3", "--autoplay", "--share", "--summary",
                                "--data-dir", d / "plain"},
                               d);
    ASSERT_EQ(plain.code, 0) << plain.err;
    const Json s = Json::parse(Lines(plain.out).at(1));
    // The tap below aims at the finish panel's button, so the seed must lead to a finish.
    ASSERT_EQ(s["outcome"], "finish");
    const long frames = s["frames"];
    // A second after the finish, inside the time the end panels stay up.
    WriteFile(d / "tap.jsonl",
              "{\"frame\": " + std::to_string(frames - 60) + ", \"tap\": \"BtnShareFinish\"}\n");
    // The same seed and autoplay repeat the first run, and --frames holds it to the same length,
    // so the frame worked out for the tap still falls near the end.
    const auto tapped =
        RunGame({"--headless", "--seed", "3", "--autoplay", "--share", "--input", d / "tap.jsonl",
                 "--frames", std::to_string(frames), "--summary", "--data-dir", d / "tapped"},
                d);
    ASSERT_EQ(tapped.code, 0) << tapped.err;
    const auto lines = Lines(tapped.out);
    ASSERT_EQ(lines.size(), 3u) << tapped.out;  // the button's link, --share's, the summary
    const LinkRead read = ReadLink(lines[0]);
    ASSERT_TRUE(read.run) << read.error;
    EXPECT_EQ(read.run->outcome, "finish");
    EXPECT_EQ(read.run->score, s["score"]);
}

TEST(ShareLink, AMalformedLinkOnTheCommandLineLeavesTheGameAsItWas) {
    TempDir d;
    const auto plain =
        RunGame({"--headless", "--autoplay", "--summary", "--data-dir", d / "plain"}, d);
    ASSERT_EQ(plain.code, 0) << plain.err;
    // Opens the plain run's directory again for one frame, just to have its store printed for the
    // comparison in the loop.
    const auto plainAfter =
        RunGame({"--headless", "--frames", "1", "--summary", "--data-dir", d / "plain"}, d);
    WriteFile(d / "cut.txt", "#race=AQID");
    int n = 0;
    // Two of the five are file paths, one to the file just written and one to a file that does not
    // exist. The literals are wrapped in std::string because a braced list in a range-for needs
    // one type throughout.
    for (const std::string& link :
         {std::string("#race=AQIDBAUGBwgJCgsMDQ4PEA"), "#race=" + std::string(70000, 'Q'),
          d / "cut.txt", d / "missing.txt", std::string("http://x/#play")}) {
        SCOPED_TRACE(link.substr(0, 60));
        // Each link gets a directory of its own, so no run starts from what an earlier one stored.
        const std::string data = d / ("race" + std::to_string(++n));
        const auto r = RunGame(
            {"--headless", "--autoplay", "--summary", "--race", link, "--data-dir", data}, d);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("squashdash: cannot race this link: ", 0), 0u) << r.err;
        EXPECT_EQ(r.out, plain.out) << "the game plays as it would without the link";
        // Nothing of the link was stored: the store holds what a plain run leaves.
        const auto after =
            RunGame({"--headless", "--frames", "1", "--summary", "--data-dir", data}, d);
        ASSERT_EQ(after.code, 0) << after.err;
        EXPECT_EQ(Json::parse(after.out)["store"], Json::parse(plainAfter.out)["store"]);
    }
    // A bad link alone is a notice and the game still exits with 0, but --race together with
    // --seed is a usage error and ends with 2.
    const auto seeded = RunGame({"--headless", "--race", "#race=AQID", "--seed", "3"}, d);
    EXPECT_EQ(seeded.code, 2);
    EXPECT_NE(seeded.err.find("--race chooses the track's seed"), std::string::npos) << seeded.err;
}

}  // namespace
