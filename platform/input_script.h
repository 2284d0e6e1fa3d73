// Input scripts: recorded or hand-written input, one JSON object per line:
//   {"frame": 120, "pointer": "down", "x": 540, "y": 900}     (also "move" and "up")
//   {"frame": 10, "key": "back", "down": true}
//   {"frame": 300, "tap": "BtnNext"}   press over the centre of the named button, release
//                                      in the next frame; "TILE/BtnEquip" names a node by
//                                      its parent too
// Frames count from 1, the first frame the game runs; an event of frame N is applied at the
// start of frame N. Positions are screen pixels, origin bottom left.
//
// A recording (--record) also carries what the run was started with, so that the file alone
// replays it on any backend:
//   {"recording": "squashdash", "version": 1, "seed": 5, "dt": 0.016666668,
//    "screen": [1080, 1920], "platform": "desktop", "mode": "game", "play": false,
//    "autoplay": false, "soak": false}                         the header, the first line
//   {"frame": 7, "dt": 0.0171}         frame 7 stepped this delta, not the header's (a window
//                                      or a page steps the real time of each frame)
//   {"frame": 1, "screen": [720, 1280]}  the screen from frame 1 on (the drawing surface)
//   {"frame": 5400, "end": true}       the run stopped after this frame, the last line
// A file without a header (an older recording, a hand-written script) is input alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/input.h"
#include "platform/input_event.h"

namespace Platform {

/// The first line of a recording: the options the recorded run was started with.
struct RecordingHeader {
    uint64_t seed = 1;
    float dt = 1.0f / 60.0f;  ///< seconds; the delta of every frame without a "dt" line
    int screenWidth = 1080, screenHeight = 1920;  ///< pixels, at the start of the run
    Engine::Platform platform = Engine::Platform::Desktop;
    bool endless = false;   ///< the endless scroller ("mode": "endless") instead of the levels
    bool play = false;      ///< the run was started in the first frame, as --play does
    bool autoplay = false;  ///< the autopilot played: its input is in the file, its runs listed
    bool soak = false;      ///< a soak: every run after the first drew a seed of its own
    bool cards = false;     ///< the scene had the cards of a shared run (Share, challenge, result)
    /// Every run after the first drew a seed of its own and started the clocks from 0, so
    /// that each run can be shared by itself.
    bool freshRuns = false;
    /// The first run began on the challenge card of a race, started by its Race button.
    bool challenge = false;
};

/// A screen size in pixels.
struct ScreenSize {
    int width = 0, height = 0;
    bool operator==(const ScreenSize&) const = default;
};

struct ScriptParse {
    std::optional<RecordingHeader> header;  // none: a script without one
    std::vector<InputEvent> events;         // sorted by frame, file order within a frame
    std::map<long, float> deltas;           // by frame: the delta that frame stepped, seconds
    std::map<long, ScreenSize> screens;     // by frame: the screen from that frame on
    std::optional<long> lastFrame;          // the frame the recording ended after
    std::string error;                      // "FILE:LINE: fault", empty when fine
};

/// The delta that --dt and a recording's header give a run's frames, in seconds, compared as
/// the 32-bit float the game steps. Below a millisecond (a display of more than 1000 Hz) the
/// 10 minutes of a run would take more than 600,000 frames, and a delta small enough (1e-45)
/// would never add up to them at all; above a second a frame would jump the runner past
/// whole segments.
inline constexpr float kMinRunDelta = 0.001f, kMaxRunDelta = 1.0f;
bool IsRunDelta(float seconds);
/// The fault when `what` ("--dt", "the header's \"dt\"") is no run delta: "WHAT needs a number
/// of seconds from 0.001 to 1, got GOT".
std::string RunDeltaFault(const std::string& what, const std::string& got);

/// The last frame that a script, a recording or --frames may name: 2^31-1, what a long holds
/// in every build (32 bits in WebAssembly), so that every build reads the same files. At 60
/// frames a second that is more than a year.
inline constexpr long kMaxFrame = 2147483647;

/// The most an input script file may hold: 32 MiB is some 600,000 recorded events, a pointer
/// move in every frame of almost three hours at 60 frames a second.
inline constexpr std::size_t kMaxScriptBytes = 32 * 1024 * 1024;

/// Parses a script; the first bad line refuses the whole script. Coordinates must fit a
/// 32-bit float (what the game keeps, and what a recording writes back), frames are whole
/// numbers from 1 to kMaxFrame, and a line nested more than 8 deep is refused unparsed. The error
/// quotes at most a short, escaped excerpt of a value.
ScriptParse ParseInputScript(const std::string& text, const std::string& fileName);

/// One line of the script format for `e` (without the newline).
std::string FormatEvent(const InputEvent& e);

/// The header line of a recording (without the newline).
std::string FormatHeader(const RecordingHeader& header);
/// The line that says frame `frame` stepped `dt` seconds.
std::string FormatDelta(long frame, float dt);
/// The line that says the screen is `size` from frame `frame` on.
std::string FormatScreen(long frame, ScreenSize size);
/// The last line of a recording: it ended after frame `frame`.
std::string FormatEnd(long frame);

}  // namespace Platform
