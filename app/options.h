// Command-line options of the squashdash executable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/input.h"

namespace Project::App {

/// Which scene a process starts in.
enum class Mode { Game, Endless };

struct Options {
    bool headless = false;
    std::string dataDir;           // empty: the default data dir
    std::string assetsDir;         // empty: the assets built into the binary
    std::optional<uint64_t> seed;  // none: 1 (RunSeed)
    // None: 1/60 s (RunDt). Given (--dt, or a recording's header): the window steps it too,
    // not the real delta.
    std::optional<float> dt;
    std::optional<long> frames;  // none: until the run ends, at most 10 minutes of game time
    // The frames are the length that the input script asks for (its end line), not a flag:
    // a run still ends after 10 minutes of game time (or 20 of real time).
    bool framesFromInput = false;
    bool play = false;
    bool summary = false;
    bool hash = false;  // the summary holds the hash of the scene's state (app/state_hash.h)
    bool help = false;
    std::string inputFile;   // replay this input script
    std::string recordFile;  // write the input that was played to this file
    bool autoplay = false;   // play by the autopilot
    int runs = 1;            // runs to play in one process (with --autoplay)
    bool soak = false;       // autoplay with a new seed per run and random taps every tenth
    // The summary lists the runs played (an autoplayed process, or the replay of one).
    bool listRuns = false;
    // Every run after the first draws a seed of its own (a soak, or the replay of one).
    bool reseedRuns = false;
    // The scene has the cards of a shared run (Share on the end panels, the challenge and
    // the result of a race): --share, a person playing in the window, or a replay of one.
    bool cards = false;
    // Every run after the first draws a seed of its own and starts the clocks from 0, so that
    // the link of any run carries all it started from (sharing, or the replay of it).
    bool freshRuns = false;
    // The first run waits on the challenge card of a race until its Race button is pressed (a
    // race with the cards that nothing else starts, or the replay of one).
    bool challenge = false;
    // What the game believes it runs on; none: desktop (RunPlatform).
    std::optional<Engine::Platform> platform;
    struct Screen {
        int width = 1080;
        int height = 1920;
        bool operator==(const Screen&) const = default;
    };
    // The screen in pixels; none: 1080x1920 (RunScreen). The window's default is 540x960.
    std::optional<Screen> screen;
    std::string screenshotFile;  // the window: write a PNG of the last frame here
    float worldScale = 0;  // the window: the world's share of the pixels; 0: the renderer's pick
    std::optional<Mode> mode;  // the main game, or the endless scroller; none: the game (RunMode)

    // Races and the track of the day (app/race.h).
    bool share = false;    // print the link of the run just played
    std::string shareUrl;  // the page's address that the link starts with; empty: the default
    std::string race;      // a link, or a file holding one: race the run it carries
    std::string daily;     // YYYY-MM-DD: play that day's track
    // The track that a race link names: its seed, its stored level and the check of that
    // level's parameters. The run plays it on a copy of the store, which it never writes.
    struct Track {
        uint64_t seed = 1;
        int level = 0;
        uint32_t levelCheck = 0;
    };
    std::optional<Track> raceTrack;

    // What a run uses: the value given, else the default.
    uint64_t RunSeed() const { return seed.value_or(1); }
    float RunDt() const { return dt.value_or(1.0f / 60.0f); }
    Engine::Platform RunPlatform() const { return platform.value_or(Engine::Platform::Desktop); }
    Screen RunScreen() const { return screen.value_or(Screen{}); }
    Mode RunMode() const { return mode.value_or(Mode::Game); }
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the arguments are fine
};

ParseResult ParseOptions(const std::vector<std::string>& args);

/// The usage text that --help prints.
std::string Usage();

/// $XDG_DATA_HOME/squashdash, else ~/.local/share/squashdash.
std::string DefaultDataDir();

}  // namespace Project::App
