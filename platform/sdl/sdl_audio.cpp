#include "platform/sdl/sdl_audio.h"

#define SDL_MAIN_HANDLED
#include <SDL2/SDL.h>

#include <vector>

namespace Platform {

namespace {

// The lock that keeps the device's thread out of the mixer while the frame updates it.
class DeviceLock {
  public:
    explicit DeviceLock(SDL_AudioDeviceID d) : device_(d) { SDL_LockAudioDevice(device_); }
    ~DeviceLock() { SDL_UnlockAudioDevice(device_); }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

  private:
    SDL_AudioDeviceID device_;
};

}  // namespace

std::unique_ptr<SdlAudio> SdlAudio::Open(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;  // about 12 ms: a sound starts within a frame or so of its event
    want.callback = &SdlAudio::Callback;
    // The object exists before the device so that the callback never sees a half-made mixer;
    // the rate is fixed: SDL converts if the hardware wants another.
    auto audio = std::make_unique<SdlAudio>(want.freq);
    want.userdata = audio.get();
    SDL_AudioSpec have{};
    audio->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio->device_ == 0) {
        error = SDL_GetError();
        return nullptr;  // the destructor leaves the subsystem again
    }
    SDL_PauseAudioDevice(audio->device_, 0);
    return audio;
}

SdlAudio::~SdlAudio() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::Callback(void* self, uint8_t* stream, int bytes) {
    auto* audio = static_cast<SdlAudio*>(self);
    audio->mixer_.Mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float)));
}

void SdlAudio::Sync(const Engine::Scene& scene) {
    DeviceLock lock(device_);
    mixer_.Sync(scene);
}

int SdlAudio::started() {
    DeviceLock lock(device_);
    return mixer_.started();
}

}  // namespace Platform
