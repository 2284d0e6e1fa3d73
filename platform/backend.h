// Backend: the seam between the game's frames and a device.
//
// A backend is everything that differs from one device to the next; the engine, the game
// and the renderer are the same everywhere. Three implement it:
//
//   HeadlessBackend  platform/headless/  no window, no sound: tests, CI, the node build
//   SdlBackend       platform/sdl/       a desktop window (SDL2, OpenGL ES 3.0, SDL audio)
//   WebBackend       platform/web/       a browser page (html5.h, WebGL 2, Web Audio,
//                                        localStorage) with a little JavaScript of our own
//
// A new backend implements these and nothing else changes:
//
//   Poll          the device's input since the last frame, as input events
//   DrawableSize  the drawing surface in pixels: the screen size the game lays out for
//   PixelRatio    pixels per point (window point, CSS pixel)
//   Present       draw the frame the engine just ran and show it
//   PlaySound     hand the frame's audio sources to the mixer (platform/mixer.h)
//   Vibrate       one short vibration
//   Store         the device's settings store, where it keeps one of its own
//   Seconds       a real-time clock for frame deltas and start-up time
//
// Whoever runs the frames calls, once per displayed frame: Poll, DrawableSize, the engine's
// frame (FrameDriver::Step), then PlaySound, Vibrate for each new vibration, and Present.
// A backend holds no loop of its own: a desktop loop, a browser's animation frame and a test
// all drive it the same way.
#pragma once

#include <string>
#include <vector>

#include "engine/scene.h"
#include "engine/store.h"
#include "platform/input_event.h"

namespace Platform {

/// A size in pixels.
struct PixelSize {
    int width = 0;
    int height = 0;
};

class Backend {
  public:
    virtual ~Backend() = default;

    /// Takes the device's pointer and key events since the last call as input events of
    /// `frame`, in the order they happened. Mouse and the first finger drive the one primary
    /// pointer; a second finger changes nothing. False once the player closed the game.
    virtual bool Poll(long frame, std::vector<InputEvent>& out) = 0;

    /// The drawing surface in pixels. {0, 0} where there is none: the game keeps the screen
    /// size it was started with.
    virtual PixelSize DrawableSize() const = 0;
    /// Device pixels per point: 2 or 3 on a phone, 1 on most desktops and headless.
    virtual float PixelRatio() const = 0;
    /// Draws `scene` as the engine left it after the frame and shows it.
    virtual void Present(const Engine::Scene& scene) = 0;

    /// Hands the mixer the audio sources of `scene`: sounds played since the last call start,
    /// sounds cut or stopped end. Nothing where there is no sound device.
    virtual void PlaySound(const Engine::Scene& scene) = 0;
    /// One short vibration of `milliseconds`; nothing where the device cannot vibrate.
    virtual void Vibrate(int milliseconds) = 0;

    /// The device's own settings store (a browser's localStorage), or null where the game
    /// keeps its store in a file of its data dir, which the session opens.
    virtual Engine::SettingsStore* Store() = 0;

    /// Seconds since the program started (the process, the page's navigation), from a
    /// monotonic clock.
    virtual double Seconds() const = 0;

    /// Puts `text` (a run's share link) on the device's clipboard; false where there is none
    /// (headless; the page copies with the browser's own clipboard).
    virtual bool CopyText(const std::string& text) {
        (void)text;
        return false;
    }

    /// Draws `node` of another scene (a race's ghost runner) translucent in every picture
    /// from now on; null stops. Nothing where nothing draws.
    virtual void ShowCompanion(const Engine::Node* node) { (void)node; }

    // What the device did, for the summary.

    /// Vibrations asked of the device so far (counted also where nothing shakes).
    virtual int vibrations() const = 0;
    /// Sounds the mixer started so far; -1 without a sound device.
    virtual int soundsStarted() const = 0;
};

/// The one standard short vibration of the game, milliseconds.
inline constexpr int kVibrationMs = 50;

}  // namespace Platform
