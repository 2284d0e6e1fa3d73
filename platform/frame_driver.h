// FrameDriver: runs the engine one frame at a time, the same way for every backend.
//
// Input comes from producers (a replayed script, the autopilot) and from the backend's
// device, all as input events; taps on named buttons and toggles go through the interface's
// real hit test. What was fed can be recorded in the script format, so a run played in a
// window or a page replays exactly headless, and the other way round.
#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/runner.h"
#include "platform/backend.h"
#include "platform/input_event.h"

namespace Platform {

class FrameDriver {
  public:
    /// Adds this frame's events (frame numbers count from 1) to the list it is given.
    using Producer = std::function<void(long frame, std::vector<InputEvent>& out)>;

    /// `dt`: the frame delta in seconds until SetDelta changes it. `errors` receives one line
    /// for the first tap that cannot be carried out for each reason (the first few reasons);
    /// ReportRepeatedTapFaults() counts the rest.
    FrameDriver(Engine::Runner& runner, float dt, std::ostream& errors)
        : runner_(runner), dt_(dt), errors_(errors) {}

    void AddProducer(Producer p) { producers_.push_back(std::move(p)); }
    /// Sees the device's events of each displayed frame (Step(Backend&)) before they are fed,
    /// after the backend's Poll and before the producers; it may add events (a tap) to
    /// them. Scripted and produced events never reach it: only what a player did now.
    void WatchDevice(Producer watcher) { deviceWatcher_ = std::move(watcher); }
    /// Every pointer and key event fed to the game is written here, one line each, and so is
    /// each frame's delta where it is not `fixedDt` (the delta the recording's header names)
    /// and each new screen size that a backend's drawing surface sets. Null stops recording.
    void Record(std::ostream* out, float fixedDt) {
        record_ = out;
        recordedDt_ = fixedDt;
    }

    /// Runs one frame of the current delta with the producers' events due in it, then
    /// `device` (a backend's events of this frame).
    void Step(const std::vector<InputEvent>& device = {});

    /// One displayed frame on `backend`: its events and its drawing surface's size as the
    /// screen, the engine's frame, then the frame's sounds, one vibration for each the game
    /// asked for, and the picture. False once the player closed the game (no frame ran).
    /// After a frame that reported a data error (Runtime::dataError) nothing is shown.
    bool Step(Backend& backend);

    /// Sets the screen size, pixels, from the next frame on (a backend's drawing surface,
    /// a recording's screen); a new size is recorded.
    void SetScreen(int width, int height);

    /// Sets the delta of the frames from now on, seconds (a window steps each frame's real
    /// time).
    void SetDelta(float dt) { dt_ = dt; }
    float delta() const { return dt_; }
    /// Frames run so far.
    long frames() const { return frames_; }
    /// Writes one line to `errors` for each reason that more taps than the first could not
    /// be carried out for, with their number, and one for the taps of reasons not shown.
    void ReportRepeatedTapFaults();

  private:
    void Feed(const InputEvent& e, Engine::Input& input);
    void Tap(const InputEvent& e, std::vector<InputEvent>& now);
    void TapFault(long frame, const std::string& fault);

    struct Repeats {
        long count = 0;      // taps after the first that failed for this reason
        long lastFrame = 0;  // the frame of the last of them
    };

    Engine::Runner& runner_;
    float dt_;
    std::ostream& errors_;
    std::vector<Producer> producers_;
    Producer deviceWatcher_;
    std::vector<InputEvent> releases_;  // the second half of taps, due next frame
    std::ostream* record_ = nullptr;
    float recordedDt_ = 0;  // the delta that frames step unless a line of their own says
    long frames_ = 0;
    int vibrationsSeen_ = 0;  // the runtime's vibration count at the last displayed frame
    std::map<std::string, Repeats> tapFaults_;  // by reason, the reasons shown so far
    long unshownTapFaults_ = 0;                 // taps failed for reasons beyond those
};

}  // namespace Platform
