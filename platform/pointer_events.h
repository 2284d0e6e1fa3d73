// What the backends with a real pointer share: the device's positions turned to the game's,
// and the moves of one frame coalesced.
//
// A window and a page measure a pointer from the top left of their surface, y down, in their
// own points (window points, CSS pixels); the game takes drawable pixels from the bottom left,
// y up. Between two frames only the last position of a move matters, so consecutive moves
// fold into one while a press, a release or a key between them keeps its place.
#pragma once

#include <vector>

#include "engine/math.h"
#include "platform/backend.h"
#include "platform/input_event.h"

namespace Platform {

/// The point (`x`, `y`) of a surface of `points` (origin top left, y down) as a position in
/// the `pixels` of its drawable (origin bottom left, y up). A surface of no size is taken as
/// one point per pixel.
Engine::Vec2 FromTopLeft(float x, float y, PixelSize points, PixelSize pixels);

/// Appends `event` to `events`; a move that follows a move replaces it.
void AddCoalesced(std::vector<InputEvent>& events, InputEvent event);

}  // namespace Platform
