// Time: the game clock.
//
// The time scale is the pause and slow-motion switch. The frame delta and game time follow
// it; the unscaled delta and real time do not. The physics step has a fixed duration
// (0.02 s) that the time scale does not change; what the scale changes is how many steps
// fall into a frame, so a paused game takes none.
#pragma once

namespace Engine {

class Time {
  public:
    /// The most physics steps one frame takes (one second of steps at 0.02 s).
    static constexpr int kMaxStepsPerFrame = 50;

    /// Pause and slow-motion switch: 1 runs, 0 pauses. Negative values are stored as 0.
    float timeScale() const { return timeScale_; }
    void SetTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }

    /// Seconds of game time of this frame (unscaled delta x time scale).
    float deltaTime() const { return delta_; }
    /// Seconds of real time of this frame.
    float unscaledDeltaTime() const { return unscaledDelta_; }
    /// Duration of one physics step in seconds, 0.02 unless changed; not scaled.
    float fixedDeltaTime() const { return fixedDelta_; }
    void SetFixedDeltaTime(float s) { fixedDelta_ = s; }

    /// Game seconds since the scene clock started (sum of scaled deltas).
    double time() const { return time_; }
    /// Real seconds since the clock started (sum of unscaled deltas).
    double realtime() const { return realtime_; }
    /// Frames begun so far.
    long frameCount() const { return frames_; }

    /// Starts a frame of `unscaledSeconds` real time and returns how many physics steps
    /// fall into it: the fixed clock catches up with the scaled game clock.
    int BeginFrame(float unscaledSeconds);
    /// Starts the game, real and physics clocks again from 0 at the scale 1, as a new process
    /// would; the frame count goes on.
    void Restart() {
        timeScale_ = 1;
        delta_ = unscaledDelta_ = 0;
        time_ = realtime_ = fixedTime_ = 0;
    }

  private:
    float timeScale_ = 1;
    float delta_ = 0;
    float unscaledDelta_ = 0;
    float fixedDelta_ = 0.02f;
    double time_ = 0;
    double realtime_ = 0;
    double fixedTime_ = 0;
    long frames_ = 0;
};

}  // namespace Engine
