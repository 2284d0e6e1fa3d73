// The headless backend: no window, no sound device, no vibrator. Frames run as fast as the
// machine allows at the driver's fixed delta; the screen keeps the size the game was started
// with. Tests, CI, benchmarks and the node build of the game run this way.
#pragma once

#include <chrono>

#include "platform/backend.h"

namespace Platform {

class HeadlessBackend final : public Backend {
  public:
    bool Poll(long, std::vector<InputEvent>&) override { return true; }
    PixelSize DrawableSize() const override { return {}; }
    float PixelRatio() const override { return 1; }
    void Present(const Engine::Scene&) override {}
    void PlaySound(const Engine::Scene&) override {}
    void Vibrate(int) override { ++vibrations_; }
    Engine::SettingsStore* Store() override { return nullptr; }
    double Seconds() const override;

    int vibrations() const override { return vibrations_; }
    int soundsStarted() const override { return -1; }

  private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    int vibrations_ = 0;
};

}  // namespace Platform
