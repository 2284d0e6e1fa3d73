#include "app/window_main.h"

#include "app/body_pictures.h"
#include "app/tell.h"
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
//
// Blocks of a megabyte or more are mapped on their own, so they go back to the system when
// freed: the interface atlas's CPU copy and mipmaps, and the world's buffers, which the
// driver makes again at each new share of the pixels. Left to itself, glibc raises that
// threshold to the size of the first such block freed, and from then on each bigger buffer
// grows the heap and leaves the smaller one before it as a hole that stays resident (5 MB
// over a run that steps from 0.6 to 0.95). Nothing the window allocates every frame is that
// large, so no frame maps or unmaps memory. Fixing the threshold also fixes the free space
// glibc keeps at the top of the heap at its default of 128 kB, which a frame's allocations
// cross back and forth (three times the page faults); it keeps twice the threshold, as it
// would have with a threshold it raised itself.
constexpr int kOwnMappingBytes = 1 << 20;

void TuneHeap() {
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
    mallopt(M_TRIM_THRESHOLD, 2 * kOwnMappingBytes);
#endif
}

}  // namespace

Options WindowDefaults(Options o) {
    if (!o.headless && !o.screen) o.screen = Options::Screen{kWindowWidth, kWindowHeight};
    return o;
}

std::unique_ptr<Platform::Backend> OpenWindow(const Options& o, Session& s, std::ostream& err) {
    TuneHeap();  // before the painting starts its threads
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
        Tell(err, error + " (pass --headless to run without a window)");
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
    Tell(err, error);
    return false;
}

}  // namespace Project::App
