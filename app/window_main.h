// The window mode of the executable: the desktop backend around a session.
//
// The frames run in the same game loop as headless, with the same producers of input (a
// script, the autopilot, recording); the window adds the events of the mouse, touch and
// keys, the frame delta (the fixed --dt when given, else the real time of the frame, at most
// 0.1 s), the picture, the sound and the screen size of the drawing surface.
//
// A build without a window (the node build of the game) links app/no_window.cpp instead,
// which refuses to open one.
#pragma once

#include <memory>
#include <ostream>

#include "app/options.h"
#include "app/session.h"
#include "platform/backend.h"

namespace Project::App {

/// The options as the window runs them: a window of 540x960 points unless --screen sets it.
Options WindowDefaults(Options options);

/// Opens the window for `session`, with the scene's pictures painted; null after writing
/// why to `err`.
std::unique_ptr<Platform::Backend> OpenWindow(const Options& options, Session& session,
                                              std::ostream& err);

/// After the last frame of a window that OpenWindow opened: writes the screenshot that
/// --screenshot asks for. False after writing why to `err`.
bool FinishWindow(Platform::Backend& window, const Options& options, const Session& session,
                  std::ostream& err);

}  // namespace Project::App
