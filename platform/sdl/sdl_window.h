// The SDL window: a resizable, high-DPI aware window with an OpenGL ES 3.0 context and
// vsync, and the translation of its events into the engine's input events.
//
// Mouse and the first touch drive the one primary pointer, in drawable pixels with the
// origin at the bottom left, y up (on a high-DPI screen a window point is several pixels).
// The escape key (and a device's back key) is the back key. Events come out as the same
// input events that scripts and the autopilot produce, so they can be recorded and replayed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/input_event.h"

struct SDL_Window;
struct SDL_TouchFingerEvent;

namespace Platform {

class SdlWindow {
  public:
    /// Opens a window of `width` x `height` points with a current GLES 3.0 context; null
    /// with `error` set when SDL, the window or the context cannot be made.
    static std::unique_ptr<SdlWindow> Open(const std::string& title, int width, int height,
                                           std::string& error);
    SdlWindow() = default;
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    /// Takes every pending event; the pointer and key events become input events of
    /// `frame`. Returns false once the window was asked to close.
    bool PollEvents(long frame, std::vector<InputEvent>& out);
    /// The size of the drawing surface in pixels (the window size times the display scale).
    PixelSize drawableSize() const;
    /// Drawable pixels per window point (2 on a high-DPI screen).
    float pixelRatio() const;
    /// Shows the frame drawn since the last call (waits for vsync where the display has it).
    void Present();
    /// Writes what is drawn now (before Present) as a PNG; false with `error` set on failure.
    bool WriteScreenshot(const std::string& path, std::string& error) const;

  private:
    InputEvent Pointer(long frame, InputEvent::Kind kind, float x, float y) const;
    void Touch(long frame, const SDL_TouchFingerEvent& t, std::vector<InputEvent>& out);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool sdlStarted_ = false;
    bool mouseDown_ = false;
    long long finger_ = -1;  // the touch that drives the pointer, -1: none
    bool backDown_ = false;
};

}  // namespace Platform
