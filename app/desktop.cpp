/*
 * Chooses between the headless backend and the desktop window by the headless option, which must
 * read the same in Open and Finish.
 */
#include "app/desktop.h"

#include "app/window_main.h"
#include "platform/headless/headless_backend.h"

namespace Project::App {

std::string DesktopDevice::Adjust(Options& o) {
    // A person playing in the window can share any run from the end panels.
    if (!o.headless && !o.autoplay && o.inputFile.empty()) o.cards = o.freshRuns = true;
    // The flags set above are part of what WindowDefaults receives.
    o = WindowDefaults(std::move(o));
    return {};
}

std::unique_ptr<Platform::Backend> DesktopDevice::Open(const Options& o, Session& session,
                                                       std::ostream& err) {
    if (o.headless) return std::make_unique<Platform::HeadlessBackend>();
    return OpenWindow(o, session, err);
}

bool DesktopDevice::Finish(Platform::Backend& backend, const Options& o, const Session& session,
                           std::ostream& err) {
    // Headless short-circuits to true, so FinishWindow only gets a backend that OpenWindow made.
    return o.headless || FinishWindow(backend, o, session, err);
}

}  // namespace Project::App
