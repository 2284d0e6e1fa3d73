// The device of the executable: headless with --headless (tests, CI, the node build), else
// the desktop window (app/window_main.h; a build without one refuses it). Both run their
// frames in the one blocking loop of RunToEnd.
#pragma once

#include <memory>
#include <ostream>

#include "app/start.h"

namespace Project::App {

class DesktopDevice final : public Device {
  public:
    std::string Adjust(Options& o) override;
    std::unique_ptr<Platform::Backend> Open(const Options& o, Session& session,
                                            std::ostream& err) override;
    /// A person playing in a window: the process ends when the window closes, not when a
    /// run ends.
    bool UntilClosed(const Options& o) const override { return !o.headless && !o.autoplay; }
    bool Finish(Platform::Backend& backend, const Options& o, const Session& session,
                std::ostream& err) override;
};

}  // namespace Project::App
