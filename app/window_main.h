// The window mode of the executable: the desktop backend around a session.
//
// The frames run in the same loop as headless, with the same producers of input (a script,
// the autopilot, recording); the window adds the events of the mouse, touch and keys, the
// frame delta (the fixed --dt when given, else the real time of the frame, at most 0.1 s),
// the picture, the sound and the screen size of the drawing surface.
#pragma once

#include <chrono>
#include <memory>
#include <ostream>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/options.h"
#include "app/session.h"
#include "platform/headless/headless.h"
#include "platform/sdl/sdl_backend.h"

namespace Project::App {

/// The options as the window runs them: a window of 540x960 points unless --screen sets it.
Options WindowDefaults(Options options);

class Window {
  public:
    using Clock = std::chrono::steady_clock;

    /// Opens the window for the session that `headless` drives; null after writing why to
    /// `err`.
    static std::unique_ptr<Window> Open(const Options& options, Session& session,
                                        Platform::Headless& headless, std::ostream& err);

    /// Before a frame: takes the window's events, the drawing surface's size and the frame's
    /// delta. False once the window was closed.
    bool BeginFrame();
    /// After a frame: draws it, plays its sounds and presents it.
    void EndFrame();
    /// After the last frame: writes the screenshot asked for. False after writing why to `err`.
    bool Finish(std::ostream& err);
    /// The process ends when the window closes, not when a run ends: a person is playing.
    bool untilClosed() const { return !options_.autoplay; }

    /// Adds "perf" (frame times in milliseconds, p50 and p99 of every frame after the first,
    /// and the time from process start to the first presented frame), "vibrations felt" and
    /// the sounds the mixer started to a summary.
    void AddTo(nlohmann::ordered_json& summary) const;

    Window(const Options& options, Session& session, Platform::Headless& headless)
        : options_(options), session_(session), headless_(headless) {}

  private:
    Options options_;
    Session& session_;
    Platform::Headless& headless_;
    std::unique_ptr<Platform::SdlBackend> backend_;
    std::vector<Platform::InputEvent> events_;  // the window's events of the coming frame
    Clock::time_point frameStart_{};
    bool started_ = false;
    std::vector<double> frameMs_;
    double firstFrameMs_ = -1;
};

}  // namespace Project::App
