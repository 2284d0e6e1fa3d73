// InputEvent: one thing the player did, as every backend and every scripted producer reports
// it. A backend turns its device's events into these; a script, the autopilot and a
// recording speak the same events, so a run recorded on one backend replays on any other.
#pragma once

#include <string>

#include "engine/math.h"

namespace Platform {

struct InputEvent {
    enum class Kind { PointerDown, PointerMove, PointerUp, Key, Tap };
    /// The frame the event is applied at the start of; frames count from 1.
    long frame = 0;
    Kind kind = Kind::PointerMove;
    /// Screen pixels, origin bottom left, y up (pointer events).
    Engine::Vec2 position{0, 0};
    std::string name;   // the key ("back") or the tapped node
    bool down = false;  // a key event: pressed (true) or released
};

}  // namespace Platform
