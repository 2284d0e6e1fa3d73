// The web backend: the game in a browser page.
//
//   input    the page's glue (page/page.js) reports the first finger or the mouse as the
//            primary pointer, in canvas pixels, and the phone's back button (a history
//            entry of the page) or Escape as the back key
//   screen   a WebGL 2 canvas at the device pixel ratio; its size follows the page's layout
//   picture  the renderer, thrown away when the browser loses the WebGL context and made
//            anew when it gives the context back
//   sound    the mixer, pulled by a Web Audio processor of the page; silent until the
//            first touch or click unlocks the browser's audio
//   vibrate  navigator.vibrate where the browser has it
//   store    localStorage (LocalStorageStore)
//
// There is one page, so one backend: the page's callbacks reach it through Active(). The
// page's glue lets go of a held pointer and suspends the sound when the page is hidden or
// held sideways. What a back press does to a run is the game loop's to decide (it watches
// the device's events); the backend only reports the press.
#pragma once

#include <emscripten/html5_webgl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/mixer.h"
#include "platform/web/local_storage_store.h"
#include "render/renderer.h"

namespace Platform {

class WebBackend final : public Backend {
  public:
    /// Makes the WebGL 2 context on the page's canvas ("#canvas") and opens the store. Null
    /// with `error` set when the browser has no WebGL 2.
    static std::unique_ptr<WebBackend> Open(std::string& error);
    ~WebBackend() override;
    WebBackend(const WebBackend&) = delete;
    WebBackend& operator=(const WebBackend&) = delete;

    /// Makes the renderer; false with `error` set when it cannot run on this browser.
    /// `onRenderer` runs for every renderer made: this one and each after a lost context.
    bool StartDrawing(std::function<void(Render::Renderer&)> onRenderer, std::string& error);

    /// The backend of the page, or null before Open.
    static WebBackend* Active() { return active_; }

    bool Poll(long frame, std::vector<InputEvent>& out) override;
    PixelSize DrawableSize() const override { return size_; }
    float PixelRatio() const override;
    void Present(const Engine::Scene& scene) override;
    void ShowCompanion(const Engine::Node* node) override {
        companion_ = node;
        if (renderer_) renderer_->SetCompanion(node);
    }
    void PlaySound(const Engine::Scene& scene) override { mixer_.Sync(scene); }
    void Vibrate(int milliseconds) override;
    Engine::SettingsStore* Store() override { return &store_; }
    /// One line for the player when the store set unreadable items aside; empty otherwise.
    const std::string& storeNotice() const { return store_.notice(); }
    double Seconds() const override;

    int vibrations() const override { return vibrations_; }
    int soundsStarted() const override { return audio_ ? mixer_.started() : -1; }

    // The page's side (page/page.js through the exported functions of web_backend.cpp).

    /// A pointer event in canvas pixels, origin top left (as the page measures it).
    enum class Pointer { Down, Move, Up };
    void OnPointer(Pointer kind, float x, float y);
    /// The back key (Escape) went down or up.
    void OnBackKey(bool down);
    /// The phone's back button: the back key is held for one frame.
    void TapBackKey();
    /// A tap on the interface's node `name`, fed with the next frame.
    void TapNode(const std::string& name);
    /// Mixes `count` samples at the page's audio rate into a buffer of the backend.
    const float* Mix(int count);

    /// Renderers made so far (1 until a lost context was restored).
    int renderersMade() const { return renderersMade_; }
    bool contextLost() const { return lost_; }

  private:
    WebBackend(int audioRate, EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context);
    bool MakeRenderer(std::string& error);
    void Resize();
    void Queue(InputEvent event);
    static int OnContextLost(int, const void*, void* self);
    static int OnContextRestored(int, const void*, void* self);

    static WebBackend* active_;

    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_;
    std::function<void(Render::Renderer&)> onRenderer_;
    std::unique_ptr<Render::Renderer> renderer_;
    const Engine::Node* companion_ = nullptr;  // given again to a renderer made anew
    bool lost_ = false;
    int renderersMade_ = 0;
    PixelSize size_;
    std::vector<InputEvent> pending_;
    bool pointerDown_ = false;
    bool backDown_ = false;    // Escape is held
    bool backTapped_ = false;  // the back button's press goes out with the next frame
    bool backUpDue_ = false;   // and its release with the one after
    bool audio_;
    Mixer mixer_;
    std::vector<float> mixed_;
    LocalStorageStore store_;
    int vibrations_ = 0;
};

}  // namespace Platform
