// Mixer: turns the engine's audio sources into one stream of samples.
//
// Each frame the backend hands the mixer the scene (Sync). A source whose play stamp
// (AudioSource::playSerial) is new starts a voice with the clip and pitch of that play and
// cuts the voice it had before; a voice ends when its clip runs out (a looping one starts
// again from its first sample), when its source stops playing or when the source is gone. The audio
// device pulls samples (Mix): every voice is resampled to the output rate at its pitch, the voices
// are summed and a soft limiter keeps the sum inside [-1, 1] so that many sounds at once never wrap
// or crackle.
//
// The mixer knows no audio API: it is plain code that a test can run sample by sample.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/media.h"
#include "engine/scene.h"

namespace Platform {

class Mixer {
  public:
    /// `outputRate`: samples per second of the stream that Mix writes.
    explicit Mixer(int outputRate) : outputRate_(outputRate) {}

    /// Looks at every audio source of `scene`: starts what played since the last look and
    /// cuts what the engine no longer plays.
    void Sync(const Engine::Scene& scene);
    /// Writes `count` mono samples in [-1, 1] and advances every voice.
    void Mix(float* out, int count);

    /// Voices that still sound (a voice fading out after a cut counts).
    int voiceCount() const { return static_cast<int>(voices_.size()); }
    /// Voices started so far.
    int started() const { return started_; }
    int outputRate() const { return outputRate_; }

    /// The limiter's curve: the identity up to the knee, then a smooth approach to +-1.
    static float Limit(float x);

  private:
    struct Voice {
        const Engine::AudioSource* source;
        uint64_t serial;
        Engine::AudioClipRef clip;
        double position = 0;  // in clip samples
        double step = 1;      // clip samples per output sample
        int fade = -1;        // output samples left of the fade-out after a cut; -1: none
        bool loop = false;    // wraps round to the clip's start instead of ending
    };

    void Start(const Engine::AudioSource& source);
    static void Cut(Voice& v, int fadeSamples);
    int fadeSamples() const { return outputRate_ / 250; }  // 4 ms: no click on a cut

    int outputRate_;
    std::vector<Voice> voices_;
    uint64_t seen_ = 0;  // the largest play stamp started so far
    int started_ = 0;
};

}  // namespace Platform
