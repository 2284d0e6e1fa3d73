#include "platform/sdl/sdl_backend.h"

namespace Platform {

std::unique_ptr<SdlBackend> SdlBackend::Open(int width, int height, std::string& error,
                                             std::ostream& notices) {
    auto b = std::make_unique<SdlBackend>();
    b->window_ = SdlWindow::Open("Squash Dash", width, height, error);
    if (!b->window_) return nullptr;
    if (!b->renderer_.Init(error)) {
        error = "cannot set up drawing: " + error;
        return nullptr;
    }
    std::string audioError;
    b->audio_ = SdlAudio::Open(audioError);
    if (!b->audio_) notices << "squashdash: no sound: " << audioError << "\n";
    return b;
}

void SdlBackend::Draw(const Engine::Scene& scene) {
    WindowSize s = drawableSize();
    renderer_.Draw(scene, s.width, s.height);
}

void SdlBackend::Show(const Engine::Scene& scene, const Engine::Runtime& runtime) {
    Draw(scene);
    if (audio_) audio_->Sync(scene);
    int count = runtime.haptics.count();
    vibrations_ += count - seenVibrations_;
    seenVibrations_ = count;
    window_->Present();
}

bool SdlBackend::Screenshot(const Engine::Scene& scene, const std::string& path,
                            std::string& error) {
    Draw(scene);
    return window_->WriteScreenshot(path, error);
}

}  // namespace Platform
