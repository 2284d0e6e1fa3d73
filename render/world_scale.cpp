#include "render/world_scale.h"

#include <algorithm>
#include <cmath>

namespace Render {

namespace {

// 60 Hz: a frame the display's refresh held back takes this long, give or take a little.
constexpr double kRefreshMs = 1000.0 / 60;
constexpr double kRefreshSlackMs = 0.7;

}  // namespace

// Whole steps, so that small wobbles of the frame time do not resize the world's buffers;
// rounded to the nearest step first, so 0.7 stays 0.7 in float arithmetic.
float WorldScale::Quantize(float scale) const {
    const float steps = std::floor(scale / kStep + 0.01f);
    return std::clamp(steps * kStep, floor_, kMax);
}

void WorldScale::SetFloor(float floor) {
    floor_ = std::clamp(floor, kFixedMin, kMax);
    if (!fixed_ && scale_ < floor_) scale_ = floor_;
}

void WorldScale::Fix(float scale) {
    scale_ = std::clamp(scale, kFixedMin, kFixedMax);
    fixed_ = true;
}

void WorldScale::Frame(double intervalMs, bool moving) {
    if (fixed_ || !moving || !(intervalMs > 0) || intervalMs > kGapMs) return;
    ++seen_;
    window_[samples_++] = intervalMs;
    if (samples_ < kWindow) return;
    samples_ = 0;
    std::array<double, kWindow> sorted = window_;
    std::sort(sorted.begin(), sorted.end());
    const double slow = sorted[kWindow - 2];  // the second-longest
    const bool refreshPaced =
        sorted[0] >= kRefreshMs - kRefreshSlackMs && slow <= kRefreshMs + kRefreshSlackMs;
    if (refreshPaced) {
        roomy_ = 0;
        return;
    }
    if (slow > kBudgetMs) {
        roomy_ = 0;
        const int most = seen_ <= kWarmupFrames ? 1 : kMaxDrop;
        const auto aimed = static_cast<float>(scale_ * std::sqrt(kAimMs / slow));
        scale_ = Quantize(std::clamp(aimed, scale_ - most * kStep, scale_ - kStep));
        return;
    }
    const float up = scale_ + kStep;
    const double predicted = slow * (up * up) / (scale_ * scale_);
    if (scale_ < kMax && predicted < kAimMs) {
        if (++roomy_ >= kRoomyWindows) {
            roomy_ = 0;
            scale_ = Quantize(up);
        }
    } else {
        roomy_ = 0;
    }
}

}  // namespace Render
