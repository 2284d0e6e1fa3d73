// The window mode of a build that has no window (the node build of the game): it runs
// headless only.
#include "app/window_main.h"

#include "app/tell.h"

namespace Project::App {

Options WindowDefaults(Options o) {
    return o;
}

std::unique_ptr<Platform::Backend> OpenWindow(const Options&, Session&, std::ostream& err) {
    Tell(err, "this build of the game has no window; pass --headless");
    return nullptr;
}

bool FinishWindow(Platform::Backend&, const Options&, const Session&, std::ostream&) {
    return true;
}

}  // namespace Project::App
