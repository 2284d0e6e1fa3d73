// The SDL audio device: a mono output stream fed by a Mixer on the device's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/scene.h"
#include "platform/mixer.h"

namespace Platform {

class SdlAudio {
  public:
    /// Opens the default output device; null with `error` set when there is none (the game
    /// then runs silent).
    static std::unique_ptr<SdlAudio> Open(std::string& error);
    /// A closed device around a mixer at `rate` samples per second; Open opens it.
    explicit SdlAudio(int rate) : mixer_(rate) {}
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    /// Hands the mixer this frame's audio sources (under the device lock).
    void Sync(const Engine::Scene& scene);
    /// Voices started so far.
    int started();

  private:
    static void Callback(void* self, uint8_t* stream, int bytes);

    Mixer mixer_;
    uint32_t device_ = 0;
};

}  // namespace Platform
