// Share links: a whole recorded run carried in the fragment of a link to the page, so that
// a friend can race it with no server between them (the fragment never leaves the browser).
//
// A link is `BASE#race=PAYLOAD`. The payload is base64url (no padding) of one version byte,
// the run coded by a small adaptive binary range coder of the game's own, and a 32-bit
// check of everything before it. The coder works in integers alone, so the desktop, node
// and the page write and read the very same bytes. What it codes, frame by frame from the
// first to the last of the recording: whether the frame stepped the header's delta (else
// its delta in whole milliseconds, as a change from the mean of the last eight, or the float's
// bits where it is no whole millisecond), whether the screen changed, and the frame's
// input events (pointer positions as whole-pixel changes from the last position, or the
// float's bits; taps by name). Each of those choices has its own adaptive probability, so
// a frame in which nothing happens costs a small fraction of a bit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/input_script.h"

namespace Project::App {

/// What a link carries: the recording, and what the challenge card shows of the sender's
/// run before the race (the race itself plays the recording again to learn the result).
struct SharedRun {
    Platform::ScriptParse recording;  ///< header, events, deltas, screens and the last frame
    int level = 0;                    ///< the sender's stored level at the start of the run
    uint32_t levelCheck = 0;          ///< LevelCheck of the level's parameters
    std::string body;                 ///< the sender's equipped body ("" for the default)
    std::string outcome = "running";  ///< "finish", "gameover", "fall"
    int score = 0;                    ///< the sender's score at the end of the run
    std::string daily;                ///< "YYYY-MM-DD" for a track of the day, else empty
};

/// The newest version of the link format, which this game writes and reads. Version 1 has
/// no second set of header flags (the cards, runs drawn fresh); a run that needs none is
/// still written as version 1, and links of version 1 are read as they always were.
inline constexpr int kLinkVersion = 2;
/// The longest link text read, in bytes: far above any run's link (a last-level run is a few
/// thousand characters), and small enough that reading one costs nothing.
inline constexpr std::size_t kMaxLinkBytes = 64 * 1024;
/// The most frames and input events that a link may hold: over an hour at 240 frames a second.
inline constexpr long kMaxLinkFrames = 1'000'000;

/// The link of `run` (its recording must have a header and a last frame), after `base` (the
/// page's address, without a fragment).
std::string MakeLink(const SharedRun& run, const std::string& base);

struct LinkRead {
    std::optional<SharedRun> run;
    std::string error;  ///< why the link cannot be read, one line
};

/// Reads a link: a whole link, or its fragment from "#race=", or the payload alone, with
/// surrounding white space allowed. Refuses, with the reason, a link that is cut short,
/// changed, too long or of another version.
LinkRead ReadLink(std::string_view text);

/// A link of this version around `coded`, as if it were a coded run, with its check: for the
/// tests and the fuzz target, which reach the run's decoder with bytes of their choosing.
std::string SealedLink(std::string_view coded, int version = kLinkVersion);

/// The version that MakeLink writes `run` in: 1 unless its header needs the second flags.
int LinkVersionOf(const SharedRun& run);

/// The recording of `run` in the input script format, as --record writes it.
std::string RecordingText(const Platform::ScriptParse& recording);

}  // namespace Project::App
