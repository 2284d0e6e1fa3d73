// Input scripts: recorded or hand-written input, one JSON object per line:
//   {"frame": 120, "pointer": "down", "x": 540, "y": 900}     (also "move" and "up")
//   {"frame": 10, "key": "back", "down": true}
//   {"frame": 300, "tap": "BtnNext"}   press over the centre of the named button, release
//                                      in the next frame; "TILE/BtnEquip" names a node by
//                                      its parent too
// Frames count from 1, the first frame the game runs; an event of frame N is applied at the
// start of frame N. Positions are screen pixels, origin bottom left.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/input_event.h"

namespace Platform {

struct ScriptParse {
    std::vector<InputEvent> events;  // sorted by frame, file order within a frame
    std::string error;               // "FILE:LINE: fault", empty when fine
};

/// The most an input script file may hold: 32 MiB is some 600,000 recorded events, a pointer
/// move in every frame of almost three hours at 60 frames a second.
inline constexpr std::size_t kMaxScriptBytes = 32 * 1024 * 1024;

/// Parses a script; the first bad line refuses the whole script. Coordinates must fit a
/// 32-bit float (what the game keeps, and what a recording writes back), frames are whole
/// numbers of 1 or more, and a line nested more than 8 deep is refused unparsed. The error
/// quotes at most a short, escaped excerpt of a value.
ScriptParse ParseInputScript(const std::string& text, const std::string& fileName);

/// One line of the script format for `e` (without the newline).
std::string FormatEvent(const InputEvent& e);

}  // namespace Platform
