// The desktop backend: a window (SDL2 with an OpenGL ES 3.0 context), the renderer and the
// sound device (SDL audio fed by the mixer). The desktop has nothing to vibrate: vibrations
// are only counted. The settings store is the data dir's file, which the session opens.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_window.h"
#include "render/renderer.h"

namespace Platform {

class SdlBackend final : public Backend {
  public:
    /// Opens the window (`width` x `height` points), the renderer and, when there is one,
    /// the sound device. Null with `error` set when there is no window to draw in; a missing
    /// sound device only writes a line to `notices`. `paint` gets the renderer before Init,
    /// on a thread of its own while the window and its GL context open (which mostly wait on
    /// the display server and the driver's libraries): the place to set pictures and to
    /// Paint. It must touch nothing that the caller's thread does meanwhile.
    static std::unique_ptr<SdlBackend> Open(int width, int height,
                                            const std::function<void(Render::Renderer&)>& paint,
                                            std::string& error, std::ostream& notices);

    bool Poll(long frame, std::vector<InputEvent>& out) override {
        return window_->PollEvents(frame, out);
    }
    PixelSize DrawableSize() const override { return window_->drawableSize(); }
    float PixelRatio() const override { return window_->pixelRatio(); }
    void Present(const Engine::Scene& scene) override;
    void PlaySound(const Engine::Scene& scene) override {
        if (audio_) audio_->Sync(scene);
    }
    void Vibrate(int) override { ++vibrations_; }
    Engine::SettingsStore* Store() override { return nullptr; }
    double Seconds() const override;
    bool CopyText(const std::string& text) override;
    void ShowCompanion(const Engine::Node* node) override { renderer_.SetCompanion(node); }

    int vibrations() const override { return vibrations_; }
    int soundsStarted() const override { return audio_ ? audio_->started() : -1; }

    Render::Renderer& renderer() { return renderer_; }
    /// Draws `scene` again and writes it as a PNG.
    bool Screenshot(const Engine::Scene& scene, const std::string& path, std::string& error);

  private:
    void Draw(const Engine::Scene& scene);

    std::unique_ptr<SdlWindow> window_;
    std::unique_ptr<SdlAudio> audio_;
    Render::Renderer renderer_;
    int vibrations_ = 0;
    double startedAt_ = 0;  // Seconds() of the steady clock's zero
};

}  // namespace Platform
