#include "app/window_main.h"
#include "engine/message.h"

#include "app/body_pictures.h"
#include "platform/sdl/sdl_backend.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace Project::App {

namespace {

constexpr int kWindowWidth = 540, kWindowHeight = 960;

// One malloc arena for every thread of the window. glibc gives each thread that allocates an
// arena of its own, whose freed memory only that thread reuses: the start-up painting's
// helper threads would keep about 10 MB of pictures and rasters freed in the first half
// second, while the driver then grows the main heap by as much again. After the start the
// game's own thread does nearly all the allocating (the driver's threads draw into memory
// that thread set up), so threads seldom queue for the one arena.
void OneArena() {
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace

Options WindowDefaults(Options o) {
    if (!o.headless && !o.screen) o.screen = Options::Screen{kWindowWidth, kWindowHeight};
    return o;
}

std::unique_ptr<Platform::Backend> OpenWindow(const Options& o, Session& s, std::ostream& err) {
    OneArena();  // before the painting starts its threads
    std::string error;
    // The pictures and glyphs are painted while the window opens; until it has, nothing else
    // reads the session's scene.
    const auto paint = [&s](Render::Renderer& renderer) {
        RegisterPictures(s, renderer);
        renderer.Paint(s.runner->scene());
    };
    const Options::Screen screen = o.RunScreen();
    auto backend = Platform::SdlBackend::Open(screen.width, screen.height, paint, error, err);
    if (!backend) {
        err << "squashdash: " << Engine::Escaped(error)
            << " (pass --headless to run without a window)\n";
        return nullptr;
    }
    s.runtime->drawn = true;
    if (o.worldScale > 0) backend->renderer().SetWorldScale(o.worldScale);
    return backend;
}

bool FinishWindow(Platform::Backend& window, const Options& o, const Session& s,
                  std::ostream& err) {
    if (o.screenshotFile.empty()) return true;
    std::string error;
    // OpenWindow made it.
    auto& sdl = static_cast<Platform::SdlBackend&>(window);
    if (sdl.Screenshot(s.runner->scene(), o.screenshotFile, error)) return true;
    err << "squashdash: " << Engine::Escaped(error) << "\n";
    return false;
}

}  // namespace Project::App
