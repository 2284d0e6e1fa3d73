// GameLoop: the frames of one process of the game, on any backend.
//
// It feeds the frame driver from the input script, the autopilot and the backend, steps
// the frame delta (the fixed --dt headless or when given, else each frame's real time),
// notes where each run begins and ends for the summary, and decides when the process is
// done: after --frames, a short while after the last autoplayed run, after ten minutes of
// game time (or twenty of real time) in one run, also when the length is the one that an input
// script asks for, or (a person playing in a window or a page) only when the player closes it. The
// desktop loop calls Frame until it returns false; a browser calls it once per animation frame.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/autopilot.h"
#include "app/options.h"
#include "app/race.h"
#include "app/session.h"
#include "app/summary.h"
#include "engine/outside_file.h"
#include "engine/random.h"
#include "platform/backend.h"
#include "platform/frame_driver.h"
#include "platform/input_script.h"

namespace Project::App {

class GameLoop {
  public:
    /// `untilClosed`: the process ends only when the player closes it (a person playing).
    /// `script`: the input to replay (app/replay.h read it); a recording's frames step the
    /// deltas it holds unless --dt was given.
    GameLoop(const Options& options, Session& session, Platform::Backend& backend, bool untilClosed,
             std::ostream& err, Platform::ScriptParse script = {});
    ~GameLoop();
    GameLoop(const GameLoop&) = delete;
    GameLoop& operator=(const GameLoop&) = delete;

    /// Opens the recording that the options name and writes its header. False after writing
    /// why to `err` (the process should end with exit code 2).
    bool Start();

    /// Runs one frame. False once the process is done, or when a data error stopped it
    /// (exitCode() is then 2); no frame ran then.
    bool Frame();
    int exitCode() const { return exitCode_; }

    /// The page went out of sight: the finger is lifted, and a run that is on is paused
    /// through the pause button, at once or as soon as a slow motion allows. The frames
    /// that takes run at once, at the fixed delta, since a hidden page gets no animation
    /// frames.
    void PageHidden();
    /// The page is back: the next frame's delta is the fixed one, so the time spent away
    /// never jumps the runner ahead.
    void PageShown() { restartClock_ = true; }

    /// On Android, the back key belongs to the run: a run that is on pauses at the device's
    /// back press, and one held on its pause panel resumes. Elsewhere (menus, shop, end
    /// panels, other platforms) the press is the game's back key alone.
    bool BackIsTheRuns() const;

    /// After the last frame: reports the taps that failed more than once, and writes out the
    /// rest of the recording. False after saying why the recording is incomplete (the
    /// process should end with exit code 1).
    bool Finish();

    /// Writes what was recorded so far (--record) out to its file.
    void FlushRecording() { record_.flush(); }

    /// The summary that --summary prints; a game that draws adds its frame times ("perf")
    /// and what its device did.
    nlohmann::ordered_json Summary() const;

    Platform::FrameDriver& driver() { return driver_; }

    /// A race or a track of the day that this process plays (app/race.h); before Start.
    void SetChallenge(std::unique_ptr<Challenge> challenge) { challenge_ = std::move(challenge); }
    Challenge* challenge() { return challenge_.get(); }
    /// Frames run so far.
    long frames() const { return driver_.frames(); }
    /// The runs played so far.
    const RunLog& runs() const { return runs_; }
    /// With --share and no --record: the recording of what was played, to the last frame.
    std::string SharedRecording() const;
    /// The window has printed the run's link already.
    bool linkShown() const { return linkShown_; }
    /// The frame the current run's scene started in (1 for the first), and the seed it drew.
    long runStartFrame() const { return runStartFrame_; }
    uint64_t runSeed() const { return runSeed_; }

  private:
    bool RunPastItsCaps();
    void NoteRuns(bool fresh);
    void CheckRecording();
    void FailRecording(int error);
    void TapPauseWhenAllowed(long frame, std::vector<Platform::InputEvent>& out);
    void BackPausesTheRun(long frame, std::vector<Platform::InputEvent>& events);
    float WholeMilliseconds(double real);
    void ShareInWindow();
    void StartFreshRun();
    void FollowCards();
    void ShareFromCard();

    const Options options_;
    Session& session_;
    Platform::Backend& backend_;
    const bool untilClosed_;
    std::ostream& err_;
    Platform::FrameDriver driver_;
    Autopilot pilot_;
    Platform::ScriptParse script_;
    size_t nextScripted_ = 0;
    bool replayDeltas_ = false;  // frames step the recording's deltas
    Engine::FileWriter record_;
    bool recordFailed_ = false;
    std::string recordFault_;  // why the recording is incomplete

    std::ostringstream shared_;  // the recording that --share makes a link of
    std::unique_ptr<Challenge> challenge_;
    bool linkShown_ = false;  // the window printed the run's link when the run ended
    long runStartFrame_ = 1;
    uint64_t runSeed_ = 0;
    bool resultShown_ = false;  // the result card of the race has its figures

    RunLog runs_;
    Engine::Random soakSeeds_;
    int seenLoads_ = 0;
    bool recorded_ = false;
    double runStartedAt_ = 0, runStartedReal_ = 0;
    double stopAt_ = -1;       // real time at which the process ends, once the last run has ended
    bool toldCapped_ = false;  // the replay was told that the caps cut it short
    int exitCode_ = 0;

    bool pausePending_ =
        false;                  // the page was hidden, or back pressed, during a run not paused yet
    long pauseTappedAt_ = 0;    // the frame the pause button was last pressed in
    bool restartClock_ = true;  // the next frame steps the fixed delta
    double carriedSeconds_ = 0;  // real time not yet stepped (under half a millisecond)
    double frameStart_ = 0;      // backend seconds at the start of the frame
    std::vector<double> frameMs_;
    double firstFrameMs_ = -1;
};

}  // namespace Project::App
