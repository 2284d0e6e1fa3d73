// Input: what the player does in this frame, as the platform reported it.
//
// One primary pointer (mouse or first touch) with its pressed, held and released states and
// its position in screen pixels, origin bottom left, y up; the screen size; the running
// platform; the back key (the escape key on the desktop).
#pragma once

#include <optional>
#include <string_view>

#include "engine/math.h"

namespace Engine {

enum class Platform { Desktop, Android, Web };

/// The platform's name as the command line and recordings spell it.
constexpr const char* PlatformName(Platform p) {
    switch (p) {
        case Platform::Android:
            return "android";
        case Platform::Web:
            return "web";
        case Platform::Desktop:
            break;
    }
    return "desktop";
}

/// The platform that `name` spells (as PlatformName does); none for any other name.
constexpr std::optional<Platform> ParsePlatform(std::string_view name) {
    for (Platform p : {Platform::Android, Platform::Desktop, Platform::Web})
        if (name == PlatformName(p)) return p;
    return std::nullopt;
}

class Input {
  public:
    /// The pointer went down in this frame.
    bool pointerPressed() const { return pressed_; }
    /// The pointer is down in this frame (also in the frame of the press).
    bool pointerHeld() const { return held_; }
    /// The pointer went up in this frame.
    bool pointerReleased() const { return released_; }
    /// Pointer position in screen pixels, origin bottom left.
    Vec2 pointerPosition() const { return position_; }

    int screenWidth() const { return width_; }
    int screenHeight() const { return height_; }
    Platform platform() const { return platform_; }
    /// The back key is held in this frame (true in every frame of a long press).
    bool backHeld() const { return back_; }

    // Backend side: called by a platform before the frame runs.

    /// Clears the one-frame states (pressed, released) at the start of a frame.
    void BeginFrame() { pressed_ = released_ = false; }
    void PointerDown(Vec2 pos) {
        pressed_ = held_ = true;
        position_ = pos;
    }
    void PointerMove(Vec2 pos) { position_ = pos; }
    void PointerUp(Vec2 pos) {
        held_ = false;
        released_ = true;
        position_ = pos;
    }
    void SetBack(bool held) { back_ = held; }
    void SetScreen(int width, int height) {
        width_ = width;
        height_ = height;
    }
    void SetPlatform(Platform p) { platform_ = p; }

  private:
    bool pressed_ = false, held_ = false, released_ = false, back_ = false;
    Vec2 position_{0, 0};
    int width_ = 1080, height_ = 1920;
    Platform platform_ = Platform::Desktop;
};

}  // namespace Engine
