// Start: the one way into the game, for every backend. A backend's main hands Start the
// command line and its Device; Start parses the flags, reads the recording to replay and the
// link to race, opens the session and the backend, and hands back the game ready to run. The
// backend's main then only drives frames: it calls Frame once per displayed frame (a desktop
// loop; a browser's animation frames) and, where the process ends, End after the last.
//
//   headless, window  app/main.cpp with DesktopDevice (app/desktop.h), a blocking loop
//   node              the same main built with emscripten: headless only
//   page              app/web_main.cpp with the page's device, on animation frames
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/game_loop.h"
#include "app/options.h"
#include "app/race.h"
#include "app/session.h"
#include "app/tell.h"
#include "platform/backend.h"

namespace Project::App {

/// What differs between the devices at the start and the end of a process. Start calls these
/// in this order; each that fails has written its one line to `err` first.
class Device {
  public:
    virtual ~Device() = default;

    /// The options as this device runs them (a window's default size), set into `o`; the reason
    /// as one line when the device cannot run them at all. Called once the recording's header
    /// and the race's link have set what they set.
    virtual std::string Adjust(Options& o) {
        (void)o;
        return {};
    }

    /// Before the session opens: sets `store` to the device's own settings store (a browser's
    /// localStorage; it outlives the game), or leaves it null for the data dir's. False after
    /// writing why to `err`.
    virtual bool Prepare(Engine::SettingsStore*& store, std::ostream& err) {
        (void)store;
        (void)err;
        return true;
    }

    /// Opens the backend that shows `session`; null after writing why to `err`.
    virtual std::unique_ptr<Platform::Backend> Open(const Options& o, Session& session,
                                                    std::ostream& err) = 0;

    /// The process ends only when the player closes it (a person playing), not after its runs.
    virtual bool UntilClosed(const Options& o) const = 0;

    /// Something the player should know that does not stop the game (a race's link refused).
    virtual void Notice(const std::string& line, std::ostream& err) { Tell(err, line); }

    /// After the last frame, before the summary (a window's screenshot). False after writing
    /// why to `err`.
    virtual bool Finish(Platform::Backend& backend, const Options& o, const Session& session,
                        std::ostream& err) {
        (void)backend;
        (void)o;
        (void)session;
        (void)err;
        return true;
    }
};

class Game;
struct Started;

/// A game that Start opened: its session, its backend and the loop of its frames.
class Game {
  public:
    Game(Options options, std::unique_ptr<Session> session, std::optional<SharedRun> race,
         Device& device, std::ostream& out, std::ostream& err);
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;
    ~Game();

    /// Runs one frame. False once the process is done (or a data error stopped it).
    bool Frame();

    /// After the last frame: finishes the recording and the device, writes the run's link
    /// (--share) and the summary (--summary) to `out`. The exit code: 0; 1 when a setting,
    /// the recording or the link could not be written; 2 when the game stopped on bad data or
    /// the device could not finish.
    int End();

    /// The options the game runs with: the command line's, the recording's header and the
    /// device's, and the seed of the track a race or the day plays.
    const Options& options() const { return options_; }
    Session& session() { return *session_; }
    Platform::Backend& backend() { return *backend_; }
    GameLoop& loop() { return *loop_; }
    /// The run raced, from the link the game was started with; none without one.
    const std::optional<SharedRun>& race() const { return race_; }

  private:
    friend Started Start(const std::vector<std::string>& args, Device& device, std::ostream& out,
                         std::ostream& err);
    Options options_;
    std::unique_ptr<Session> session_;
    std::optional<SharedRun> race_;
    Device& device_;
    std::ostream& out_;
    std::ostream& err_;
    std::unique_ptr<Platform::Backend> backend_;
    std::unique_ptr<GameLoop> loop_;  // goes before the backend and the session it uses
};

struct Started {
    std::unique_ptr<Game> game;  // null when the process ends at once
    int exitCode = 0;            // then: 0 after --help; 2 for bad arguments or data
};

/// Starts the game of the command line `args` (without the program's name) on `device`.
/// --help writes the usage to `out`; every refusal is one line on `err`.
Started Start(const std::vector<std::string>& args, Device& device, std::ostream& out,
              std::ostream& err);

/// Drives a started game to its end in a loop of its own (headless, a desktop window): the
/// process's exit code.
int RunToEnd(Started started);

}  // namespace Project::App
