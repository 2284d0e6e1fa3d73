// Input scripts: recorded or hand-written input, one JSON object per line:
//   {"frame": 120, "pointer": "down", "x": 540, "y": 900}     (also "move" and "up")
//   {"frame": 10, "key": "back", "down": true}
//   {"frame": 300, "tap": "BtnNext"}   press over the centre of the named button, release
//                                      in the next frame; "TILE/BtnEquip" names a node by
//                                      its parent too
// Frames count from 1, the first frame the game runs; an event of frame N is applied at the
// start of frame N. Positions are screen pixels, origin bottom left.
#pragma once

#include <string>
#include <vector>

#include "platform/input_event.h"

namespace Platform {

struct ScriptParse {
    std::vector<InputEvent> events;  // sorted by frame, file order within a frame
    std::string error;               // "FILE:LINE: fault", empty when fine
};

ScriptParse ParseInputScript(const std::string& text, const std::string& fileName);

/// One line of the script format for `e` (without the newline).
std::string FormatEvent(const InputEvent& e);

}  // namespace Platform
