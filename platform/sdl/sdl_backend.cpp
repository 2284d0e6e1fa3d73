#include "platform/sdl/sdl_backend.h"

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace Platform {

namespace {

// How much lower than the game's thread the painting that runs while the window opens runs
// (a nice value, per thread on Linux).
constexpr int kPainterNiceness = 10;

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Seconds since this process started, from the kernel's start time (clock ticks since boot,
// 10 ms resolution); 0 when it cannot be read.
double SecondsSinceProcessStart() {
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t paren = stat.rfind(')');
    if (paren == std::string::npos) return 0;
    std::istringstream fields(stat.substr(paren + 2));
    std::string field;
    // Field 22 of the whole line is the start time; the part after ")" starts at field 3.
    for (int i = 3; i <= 22; ++i)
        if (!(fields >> field)) return 0;
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    double started = std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 - started;
}

}  // namespace

std::unique_ptr<SdlBackend> SdlBackend::Open(int width, int height,
                                             const std::function<void(Render::Renderer&)>& paint,
                                             std::string& error, std::ostream& notices) {
    auto b = std::make_unique<SdlBackend>();
    b->startedAt_ = SteadySeconds() - SecondsSinceProcessStart();
    {
        std::jthread painter;
        if (paint)
            painter = std::jthread([&paint, &b] {
                // It has time to spare: the window's own start comes first.
                setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kPainterNiceness);
                paint(b->renderer_);
            });
        b->window_ = SdlWindow::Open("Squash Dash", width, height, error);
    }  // the painter is done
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

double SdlBackend::Seconds() const {
    return SteadySeconds() - startedAt_;
}

bool SdlBackend::CopyText(const std::string& text) {
    return SDL_SetClipboardText(text.c_str()) == 0;
}

void SdlBackend::Draw(const Engine::Scene& scene) {
    PixelSize s = DrawableSize();
    renderer_.Draw(scene, s.width, s.height);
}

void SdlBackend::Present(const Engine::Scene& scene) {
    Draw(scene);
    window_->Present();
}

bool SdlBackend::Screenshot(const Engine::Scene& scene, const std::string& path,
                            std::string& error) {
    Draw(scene);
    return window_->WriteScreenshot(path, error);
}

}  // namespace Platform
