/*
 * Computes the sound effects as 16-bit samples from small formulas, with no audio files involved.
 * Build gives Synth a name, a length and a function of time for each clip; Synth samples that
 * function, fades the ends and scales the result. The formulas shape sine waves and Noise with
 * Decay, whose rate sets how fast a sound dies away. GetSounds runs Build on its first call and
 * keeps the clips for the rest of the program.
 */
#include "game/scene/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace Project::SceneData {

using namespace Engine;

namespace {

constexpr int kRate = 22050;
constexpr float kTau = 6.28318530718f;

// One clip from a signal f(t) in [-1, 1] over `seconds`, with a short fade at both ends so
// it never clicks.
AudioClipRef Synth(std::string name, float seconds, const std::function<float(float)>& f) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->sampleRate = kRate;
    // The cast drops a partial sample: 0.25 s x 22050 = 5512.5 gives 5512.
    int n = static_cast<int>(seconds * kRate);
    clip->samples.resize(static_cast<size_t>(n));
    const float fade = 0.004f;
    for (int i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / kRate;
        // The gain climbs from 0 to 1 over the first 4 ms, about 88 samples, and falls likewise at
        // the end.
        float edge = std::min({1.0f, t / fade, (seconds - t) / fade});
        // Mixed signals can pass 1, as hit can peak at 0.8 + 0.3 = 1.1, so the clamp must come
        // before the 16-bit cast.
        float v = std::clamp(f(t) * edge, -1.0f, 1.0f);
        clip->samples[static_cast<size_t>(i)] = static_cast<int16_t>(v * 30000);
    }
    return clip;
}

float Decay(float t, float rate) {
    return std::exp(-t * rate);
}

// A deterministic noise source (the clips must be identical on every run).
float Noise(float t) {
    // Hashes the sample position, so t must not be negative; the unsigned products wrap by design.
    uint32_t x = static_cast<uint32_t>(t * kRate) * 2654435761u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    // The low 16 bits map to [-1, 1): 0 gives -1, 32768 gives 0.
    return static_cast<float>(x & 0xFFFF) / 32768.0f - 1.0f;
}

Sounds Build() {
    Sounds s;
    s.changeSize = Synth("changeSize", 0.22f, [](float t) {
        float freq = 320 + 180 * std::sin(t * 40);  // a wobbling pitch: rubbery
        return 0.6f * std::sin(kTau * freq * t) * Decay(t, 12);
    });
    s.hit = Synth("hit", 0.35f, [](float t) {
        float thud = std::sin(kTau * (90 - 60 * t) * t) * Decay(t, 9);
        float buzz = 0.3f * std::copysign(1.0f, std::sin(kTau * 55 * t)) * Decay(t, 14);
        return 0.8f * thud + buzz;
    });
    s.gemcollect = Synth("gemcollect", 0.3f, [](float t) {
        float freq = t < 0.08f ? 1318.5f : 1975.5f;  // E6 then B6
        // Decay restarts with the second note, which would otherwise begin at about a third of its
        // level.
        float local = t < 0.08f ? t : t - 0.08f;
        return 0.5f * std::sin(kTau * freq * t) * Decay(local, 14);
    });
    s.gemui = Synth("gemui", 0.08f, [](float t) {
        return 0.45f * std::sin(kTau * 2349.3f * t) * Decay(t, 45);  // D7 tick
    });
    s.block = Synth("block", 0.25f, [](float t) {
        // The phase is freq * t, so the heard pitch climbs twice as fast as freq: from 400 Hz to
        // 1200 Hz at 0.25 s, where freq is 800.
        float freq = 400 + 1600 * t;  // rising sweep
        return 0.5f * std::sin(kTau * freq * t) * Decay(t, 8) + 0.15f * Noise(t) * Decay(t, 20);
    });
    s.blockbreak = Synth("blockbreak", 0.45f, [](float t) {
        float crunch = Noise(t) * Decay(t, 7);
        float low = std::sin(kTau * 70 * t) * Decay(t, 10);
        return 0.6f * crunch + 0.5f * low;
    });
    s.finish = Synth("finish", 1.2f, [](float t) {
        const float notes[] = {523.25f, 659.25f, 783.99f, 1046.5f};  // C5 E5 G5 C6
        // The cap holds the last note to the end and keeps the index inside the array: t = 1.0
        // gives 6, capped to 3, with local = 0.55.
        int k = std::min(3, static_cast<int>(t / 0.15f));
        float local = t - 0.15f * k;
        float tone = std::sin(kTau * notes[k] * t) + 0.3f * std::sin(kTau * 2 * notes[k] * t);
        return 0.4f * tone * Decay(local, k == 3 ? 2.5f : 6);
    });
    return s;
}

}  // namespace

const Sounds& GetSounds() {
    static const Sounds sounds = Build();
    return sounds;
}

}  // namespace Project::SceneData
