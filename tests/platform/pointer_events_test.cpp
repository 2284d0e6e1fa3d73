// The device's pointer as the game takes it: positions from the top left of a surface in its
// own points turned to drawable pixels from the bottom left, and the moves between two frames
// folded into the last.
#include "platform/pointer_events.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Platform::AddCoalesced;
using Platform::FromTopLeft;
using Platform::InputEvent;
using Platform::PixelSize;
using K = InputEvent::Kind;

// Each axis scales by its own pixels over points, and y is then measured from the other edge. For
// the window of two pixels a point, (270, 240) gives x = 270 * 2 = 540 and y = 1920 - 240 * 2 =
// 1440.
TEST(PointerEvents, PositionsTurnFromTheTopLeftInPointsToTheBottomLeftInPixels) {
    struct Case {
        const char* what;
        float x, y;
        PixelSize points, pixels;
        Engine::Vec2 want;
    };
    // Positions off the surface are not clamped: y = -10 on a height of 100 becomes 110. A surface
    // of size zero must not lead to a division by zero; its scale counts as 1, so (4, 6) turns
    // into (4, -6).
    const Case cases[] = {
        {"a page: one point a pixel", 100, 0, {1080, 1920}, {1080, 1920}, {100, 1920}},
        {"the bottom left corner", 0, 1920, {1080, 1920}, {1080, 1920}, {0, 0}},
        {"a fraction of a pixel stays", 12.25f, 7.5f, {540, 960}, {540, 960}, {12.25f, 952.5f}},
        {"a window of two pixels a point", 270, 240, {540, 960}, {1080, 1920}, {540, 1440}},
        {"pixels not square to the points", 10, 10, {100, 100}, {300, 200}, {30, 180}},
        {"past the top edge (a drag off the window)", 5, -10, {100, 100}, {100, 100}, {5, 110}},
        {"a surface of no size: a point a pixel", 4, 6, {0, 0}, {0, 0}, {4, -6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Engine::Vec2 got = FromTopLeft(c.x, c.y, c.points, c.pixels);
        EXPECT_EQ(got.x, c.want.x);
        EXPECT_EQ(got.y, c.want.y);
    }
}

InputEvent Move(float x) {
    return {0, K::PointerMove, {x, 0}, {}, false};
}

// The kinds and x positions of `events`, as "down@1 move@3".
std::string Shown(const std::vector<InputEvent>& events) {
    std::string text;
    for (const InputEvent& e : events) {
        if (!text.empty()) text += " ";
        switch (e.kind) {
            case K::PointerDown:
                text += "down";
                break;
            case K::PointerMove:
                text += "move";
                break;
            case K::PointerUp:
                text += "up";
                break;
            case K::Key:
                text += e.name;
                break;
            case K::Tap:
                text += "tap";
                break;
        }
        // A key event has no position worth showing, so its name stands alone. The cast drops
        // fractions, so events shown here need whole x values to be told apart.
        if (e.kind != K::Key) text += "@" + std::to_string(static_cast<int>(e.position.x));
    }
    return text;
}

// A move replaces the event before it only if that one is a move too, so the newest position wins.
// For move 2, back, move 3, move 5 the key ends the first run: move@2 stays, and 5 replaces 3
// after it. Presses and releases are kept one by one, so a double tap stays four events.
TEST(PointerEvents, ConsecutiveMovesFoldIntoTheLastAndNothingElseMoves) {
    const InputEvent down{0, K::PointerDown, {1, 0}, {}, false};
    const InputEvent up{0, K::PointerUp, {9, 0}, {}, false};
    const InputEvent back{0, K::Key, {}, "back", true};
    struct Case {
        std::vector<InputEvent> added;
        const char* want;
    };
    const Case cases[] = {
        {{Move(2)}, "move@2"},
        {{Move(2), Move(3), Move(4)}, "move@4"},
        {{down, Move(2), Move(3), up}, "down@1 move@3 up@9"},
        {{Move(2), down, Move(3)}, "move@2 down@1 move@3"},
        {{Move(2), back, Move(3), Move(5)}, "move@2 back move@5"},
        {{down, up, down, up}, "down@1 up@9 down@1 up@9"},
    };
    for (const Case& c : cases) {
        std::vector<InputEvent> events;
        for (const InputEvent& e : c.added)
            AddCoalesced(events, e);
        EXPECT_EQ(Shown(events), c.want);
    }
}

}  // namespace
