/*
 * Turns the argument strings into an Options in one left-to-right pass and stops at the first
 * argument it cannot accept, leaving the reason in ParseResult::error. Most values that were not
 * given stay empty or at a neutral default, so later code can tell a flag from its absence. Race
 * flags are tried after the plain ones, through ParseRaceOption. Rules that involve more than one
 * flag run after the loop, so the order on the command line does not matter to them. The number
 * readers accept a text only as a whole and leave range checks to the caller.
 */
#include "app/options.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "app/race_options.h"
#include "engine/message.h"
#include "platform/input_script.h"
#include "render/world_scale.h"

namespace Project::App {

namespace {

// A value from the command line as a message quotes it.
std::string Shown(const std::string& value) {
    // The quotes keep an empty or missing value visible in the message, as ''.
    return "'" + Engine::Excerpt(value) + "'";
}

// The whole text must be the number. "12x" is refused because reading stops at the x, yet `out`
// already holds 12 by then, so a caller must not use it after false. An empty text, a leading plus
// or space, a minus for an unsigned type and a value too large for T are refused as well.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto r = std::from_chars(text.data(), end, out);
    return r.ec == std::errc() && r.ptr == end;
}

// The web build's standard library has no floating-point std::from_chars; strtof reads the
// same numbers once what from_chars refuses (leading space or plus, hex) is refused first.
bool ParseNumber(const std::string& text, float& out) {
    // The empty text has to be caught here: strtof would read nothing, stop at the end of the text
    // and so pass it as 0. The cast is needed because isspace is undefined for a negative char.
    if (text.empty() || text[0] == '+' || std::isspace(static_cast<unsigned char>(text[0])) ||
        text.find_first_of("xX") != std::string::npos)
        return false;
    char* end = nullptr;
    // strtof still reads "nan" and "inf", and gives infinity for a number too large for a float,
    // so callers have to check the range.
    float value = std::strtof(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return false;
    // Written only on success, so a refused text leaves the caller's value as it was.
    out = value;
    return true;
}

}  // namespace

// The default directory in the text is worked out at the call, so it shows what this environment
// would give. The race flags are described by RaceUsage, which ends the text.
std::string Usage() {
    return "usage: squashdash [--headless] [--data-dir DIR] [--assets DIR] [--seed N] [--dt S]\n"
           "                  [--frames N] [--play] [--summary] [--input FILE] [--record FILE]\n"
           "                  [--screen WxH] [--autoplay] [--runs N] [--soak] [--platform P] "
           "[--mode game|endless]\n"
           "                  [--screenshot FILE] [--world-scale S] [--hash] [--share]\n"
           "                  [--share-url URL] [--race LINK|FILE] [--daily YYYY-MM-DD]\n"
           "  --headless      run without a window (default: a window of 540x960 points)\n"
           "  --data-dir DIR  where the settings store lives (default: " +
           Engine::Excerpt(DefaultDataDir(), Engine::kPathExcerptBytes) +
           ")\n"
           "  --assets DIR    read levels.json from DIR instead of the built-in copy\n"
           "  --seed N        seed of every random draw (default 1)\n"
           "  --dt S          frame delta in seconds, from 0.001 to 1 (default 1/60)\n"
           "  --frames N      frames to run (default: until the run ends, at most 10 minutes)\n"
           "  --play          start the run in the first frame, as the play button does\n"
           "  --summary       print a JSON summary of the run on stdout at the end\n"
           "  --input FILE    replay the input script FILE (one JSON object per line); a\n"
           "                  recording's seed, dt, screen, platform, mode and length are\n"
           "                  taken from it unless given here, which wins\n"
           "  --record FILE   write the input that was played to FILE, in the same format,\n"
           "                  after a header with what the run was started with\n"
           "  --screen WxH    screen size in pixels (default 1080x1920; the window's size)\n"
           "  --autoplay      let the autopilot play, through the input layer\n"
           "  --runs N        with --autoplay: play N runs in one process (default 1)\n"
           "  --platform P    android, desktop (default) or web: the back key (escape) acts\n"
           "                  on android only\n"
           "  --soak          autoplay with a new seed for every run and random taps on every\n"
           "                  button in every tenth run (a long test: --soak --runs 1000)\n"
           "  --screenshot FILE  in the window: write a PNG of the last frame to FILE\n"
           "  --world-scale S  in the window: draw the 3D world at S times the pixels across\n"
           "                  and down, from 0.25 to 1, the interface at all of them\n"
           "                  (default 0.6 on a software renderer, 1 on a GPU)\n"
           "  --hash          add the hash of the scene's state at the end to the summary\n"
           "  --mode M        game (the levels, default) or endless (blocks slide towards\n"
           "                  a standing character)\n" +
           RaceUsage();
}

// A variable that is set but empty counts as unset. With neither variable the directory is
// relative, so it depends on where the process was started.
std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/squashdash";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/squashdash";
    return ".squashdash";
}

// `args` excludes the program name. A flag given twice keeps its last value. --help does not end
// the pass, so a bad argument after it is still an error. When `error` is set, the options hold
// only what was read up to that point.
ParseResult ParseOptions(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    auto fail = [&r](std::string message) {
        r.error = std::move(message);
        return r;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument whatever it looks like and moves `i` past it: "--data-dir
        // --play" names a directory called "--play". With nothing left it returns false and leaves
        // `out` alone.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--play") {
            o.play = true;
        } else if (a == "--summary") {
            o.summary = true;
        } else if (a == "--hash") {
            o.hash = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir) || o.dataDir.empty()) return fail("--data-dir needs a directory");
        } else if (a == "--assets") {
            if (!value(o.assetsDir) || o.assetsDir.empty())
                return fail("--assets needs a directory");
        } else if (a == "--seed") {
            // Read into a plain number first, so that the optional is filled only by a valid
            // value.
            uint64_t seed = 0;
            if (!value(v) || !ParseNumber(v, seed))
                return fail("--seed needs a whole number from 0 to 2^64-1, got " + Shown(v));
            o.seed = seed;
        } else if (a == "--dt") {
            float dt = 0;
            if (!value(v) || !ParseNumber(v, dt) || !::Platform::IsRunDelta(dt))
                return fail(::Platform::RunDeltaFault("--dt", Shown(v)));
            o.dt = dt;
        } else if (a == "--world-scale") {
            // The range test is written as a negated "inside", because NaN compares false with
            // everything and would slip through a test for "outside".
            if (!value(v) || !ParseNumber(v, o.worldScale) ||
                !(o.worldScale >= Render::WorldScale::kFixedMin &&
                  o.worldScale <= Render::WorldScale::kFixedMax))
                return fail("--world-scale needs a number from 0.25 to 1, got " + Shown(v));
        } else if (a == "--frames") {
            // Read as long long and checked before the cast, since long has 32 bits on some
            // platforms. Zero frames is a valid request.
            long long n = 0;
            if (!value(v) || !ParseNumber(v, n) || n < 0 || n > ::Platform::kMaxFrame)
                return fail("--frames needs a whole number from 0 to " +
                            std::to_string(::Platform::kMaxFrame) + ", got " + Shown(v));
            o.frames = static_cast<long>(n);
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--platform") {
            if (!value(v)) return fail("--platform needs android, desktop or web");
            o.platform = Engine::ParsePlatform(v);
            if (!o.platform)
                return fail("--platform needs android, desktop or web, got " + Shown(v));
        } else if (a == "--soak") {
            // A soak is always autoplayed, so the flags derived from autoplay after the loop hold
            // for it too.
            o.autoplay = o.soak = true;
        } else if (a == "--runs") {
            // The upper limit in the message is enforced by the type: a number too large for int
            // already fails in ParseNumber.
            if (!value(v) || !ParseNumber(v, o.runs) || o.runs < 1)
                return fail("--runs needs a whole number from 1 to " +
                            std::to_string(std::numeric_limits<int>::max()) + ", got " + Shown(v));
        } else if (a == "--mode") {
            if (!value(v) || (v != "game" && v != "endless"))
                return fail("--mode needs game or endless, got " + Shown(v));
            o.mode = v == "game" ? Mode::Game : Mode::Endless;
        } else if (a == "--input") {
            if (!value(o.inputFile) || o.inputFile.empty()) return fail("--input needs a file");
        } else if (a == "--record") {
            if (!value(o.recordFile) || o.recordFile.empty()) return fail("--record needs a file");
        } else if (a == "--screen") {
            // Splits at the first x: "1080x1920" gives "1080" and "1920". "1x2x3" leaves "2x3" for
            // the height, which is refused, as is the empty height of "1080x". The find must stay
            // first in the condition, since the substr calls use its result.
            size_t x = std::string::npos;
            Options::Screen screen;
            if (!value(v) || (x = v.find('x')) == std::string::npos ||
                !ParseNumber(v.substr(0, x), screen.width) ||
                !ParseNumber(v.substr(x + 1), screen.height) || screen.width < 1 ||
                screen.height < 1 || screen.width > 16384 || screen.height > 16384)
                return fail("--screen needs WIDTHxHEIGHT in pixels, e.g. 1080x1920, got " +
                            Shown(v));
            o.screen = screen;
        } else if (a == "--screenshot") {
            if (!value(o.screenshotFile) || o.screenshotFile.empty())
                return fail("--screenshot needs a file");
        } else if (std::string fault; ParseRaceOption(args, i, o, fault)) {
            // ParseRaceOption returned true, so the argument was one of its own; a fault means
            // that its value was not acceptable.
            if (!fault.empty()) return fail(fault);
        } else {
            return fail("unknown argument " + Shown(a) + " (see --help)");
        }
    }
    if (std::string fault = CheckRaceOptions(o); !fault.empty()) return fail(fault);
    // Derived only once every argument has been read, so these follow the final flags.
    o.listRuns = o.autoplay;
    o.reseedRuns = o.soak;
    o.cards = o.freshRuns = o.share;
    if (o.headless && !o.screenshotFile.empty())
        return fail("--screenshot needs the window; drop --headless");
    return r;
}

}  // namespace Project::App
