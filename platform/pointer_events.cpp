/*
 * Scales each axis by its own pixels-per-point factor, flips y against the pixel height, and
 * merges only neighbouring moves in an event list.
 */
#include "platform/pointer_events.h"

#include <utility>

namespace Platform {

namespace {

float Scale(int pixels, int points) {
    return points > 0 ? static_cast<float>(pixels) / static_cast<float>(points) : 1.0f;
}

}  // namespace

Engine::Vec2 FromTopLeft(float x, float y, PixelSize points, PixelSize pixels) {
    const float sx = Scale(pixels.width, points.width);
    const float sy = Scale(pixels.height, points.height);
    // With 800x600 points on 1600x1200 pixels, (100, 50) becomes (200, 1200 - 100) = (200, 1100).
    return {x * sx, static_cast<float>(pixels.height) - y * sy};
}

void AddCoalesced(std::vector<InputEvent>& events, InputEvent event) {
    if (event.kind == InputEvent::Kind::PointerMove && !events.empty() &&
        events.back().kind == InputEvent::Kind::PointerMove)
        events.back() = std::move(event);
    else
        events.push_back(std::move(event));
}

}  // namespace Platform
