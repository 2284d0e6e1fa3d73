// WorldScale: how many of the screen's pixels the 3D world is drawn at, adapted to how long
// frames take, so that a slow device keeps its frame rate and a fast one its sharpness.
//
// Every drawn frame reports the time since the one before. Every kWindow frames in which
// game time moved, the second-longest of them (so a single slow frame does not count)
// decides, taking the cost of a frame as proportional to the world's pixels (the square of
// the scale):
//   - over kBudgetMs: the scale drops to what should take kAimMs, at least one step and at
//     most kMaxDrop steps at a time, never below the floor (kMin unless given);
//   - when one step up should still take under kAimMs, for kRoomyWindows windows in a
//     row: one step back up, to kMax;
//   - frames held by a display's refresh (all within a little of 60 Hz) are on time: no
//     change.
// The first kWarmupFrames frames compile the programs they meet first and are slow for
// that alone: over budget there, the scale drops by one step only.
// Frames in which game time stood still (a paused game) and gaps longer than kGapMs (a
// hidden window, a breakpoint) teach nothing: a paused game keeps its scale, so it draws
// the same picture frame after frame. A fixed scale (Fix) never adapts.
#pragma once

#include <array>

namespace Render {

class WorldScale {
  public:
    static constexpr float kMin = 0.5f, kMax = 1.0f, kStep = 0.05f;
    static constexpr double kBudgetMs = 15.0, kAimMs = 12.0, kGapMs = 250.0;
    static constexpr int kWindow = 8, kRoomyWindows = 3, kMaxDrop = 3, kWarmupFrames = 32;
    /// The range a fixed scale may take.
    static constexpr float kFixedMin = 0.25f, kFixedMax = 1.0f;

    explicit WorldScale(float start = kMax) : scale_(Quantize(start)) {}

    /// From now on, adapting, the scale never goes below `floor` (kFixedMin to kMax; kMin
    /// until set); one below it now rises to it. A fixed scale stays as it is.
    void SetFloor(float floor);

    /// From now on the scale is `scale` (clamped to kFixedMin to kFixedMax) and stays there.
    void Fix(float scale);
    /// One drawn frame: `intervalMs` since the previous one; `moving`: game time advanced.
    void Frame(double intervalMs, bool moving);
    float scale() const { return scale_; }
    float floor() const { return floor_; }
    bool fixed() const { return fixed_; }

  private:
    float Quantize(float scale) const;

    float floor_ = kMin;
    float scale_;
    bool fixed_ = false;
    std::array<double, kWindow> window_{};
    int samples_ = 0;
    int seen_ = 0;   // frames that counted
    int roomy_ = 0;  // windows in a row with room for a step up
};

}  // namespace Render
