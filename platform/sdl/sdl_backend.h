// The desktop backend: the window, the renderer and the sound device around one scene.
//
// Whoever runs the frames calls, per displayed frame: PollEvents (input of this frame), then
// the engine's frame, then Show (draw the scene, start and cut sounds, count vibrations,
// present). The backend holds no loop of its own, so the caller decides when a frame runs.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "engine/scene.h"
#include "platform/headless/input_script.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_window.h"
#include "render/renderer.h"

namespace Platform {

class SdlBackend {
  public:
    /// Opens the window (`width` x `height` points), the renderer and, when there is one,
    /// the sound device. Null with `error` set when there is no window to draw in; a missing
    /// sound device only writes a line to `notices`.
    static std::unique_ptr<SdlBackend> Open(int width, int height, std::string& error,
                                            std::ostream& notices);

    /// Takes the window's events as input events of `frame`; false once the window closes.
    bool PollEvents(long frame, std::vector<InputEvent>& out) {
        return window_->PollEvents(frame, out);
    }
    /// The drawing surface in pixels: the screen size the game should see.
    WindowSize drawableSize() const { return window_->drawableSize(); }
    /// Draws `scene`, hands its sounds to the mixer, counts new vibrations and presents.
    void Show(const Engine::Scene& scene, const Engine::Runtime& runtime);
    Render::Renderer& renderer() { return renderer_; }
    /// Draws `scene` again and writes it as a PNG.
    bool Screenshot(const Engine::Scene& scene, const std::string& path, std::string& error);

    /// Vibrations the game asked for since the window opened: the desktop has nothing to
    /// shake, so they are only counted.
    int vibrations() const { return vibrations_; }
    /// Sounds the mixer started; -1 without a sound device.
    int soundsStarted() const { return audio_ ? audio_->started() : -1; }

  private:
    void Draw(const Engine::Scene& scene);

    std::unique_ptr<SdlWindow> window_;
    std::unique_ptr<SdlAudio> audio_;
    Render::Renderer renderer_;
    int vibrations_ = 0;
    int seenVibrations_ = 0;  // the runtime's count at the last look
};

}  // namespace Platform
