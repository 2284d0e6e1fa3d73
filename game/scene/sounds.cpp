#include "game/scene/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace Project::SceneData {

using namespace Engine;

namespace {

constexpr int kRate = 22050;
constexpr float kTau = 6.28318530718f;

// One clip from a signal f(t) in [-1, 1] over `seconds`, with a short fade at both ends so
// it never clicks (a loop is made to join its own start instead, and keeps its ends).
AudioClipRef Synth(std::string name, float seconds, const std::function<float(float)>& f,
                   bool fadeEnds = true) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->sampleRate = kRate;
    int n = static_cast<int>(seconds * kRate);
    clip->samples.resize(static_cast<size_t>(n));
    const float fade = 0.004f;
    for (int i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / kRate;
        float edge = fadeEnds ? std::min({1.0f, t / fade, (seconds - t) / fade}) : 1.0f;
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

// The loudness of one note `local` seconds after it starts: a quick rise over `attack`, an
// exponential decay at `rate`, and a fall to silence over the last `release` of its
// `length`; 0 outside the note. No note starts or stops on a step, so none clicks.
float Envelope(float local, float length, float rate, float attack = 0.008f,
               float release = 0.04f) {
    if (local < 0 || local >= length) return 0;
    float rise = std::min(1.0f, local / attack);
    float fall = std::min(1.0f, (length - local) / release);
    return rise * fall * Decay(local, rate);
}

// A soft bell-like tone: the fundamental with a little of its octave and twelfth.
float Bell(float freq, float local) {
    return std::sin(kTau * freq * local) + 0.3f * std::sin(kTau * 2 * freq * local) +
           0.1f * std::sin(kTau * 3 * freq * local);
}

// A played note: its start, length and pitch.
struct Note {
    float start, length, freq;
};

// The sum of `notes`, each a tone(freq, local) under its own envelope.
float Play(const std::vector<Note>& notes, float t, float rate,
           float (*tone)(float, float) = Bell) {
    float sum = 0;
    for (const Note& n : notes) {
        float local = t - n.start;
        if (local >= 0 && local < n.length)
            sum += tone(n.freq, local) * Envelope(local, n.length, rate);
    }
    return sum;
}

// Equal-tempered pitch of a note `semitones` above A4 (440 Hz).
constexpr float Pitch(int semitones) {
    float f = 440;
    for (int i = 0; i < semitones; ++i)
        f *= 1.0594631f;
    for (int i = 0; i > semitones; --i)
        f /= 1.0594631f;
    return f;
}
constexpr float kC4 = Pitch(-9), kD4 = Pitch(-7), kE4 = Pitch(-5), kF4 = Pitch(-4), kG4 = Pitch(-2),
                kA4 = Pitch(0), kB4 = Pitch(2), kC5 = Pitch(3), kD5 = Pitch(5), kE5 = Pitch(7),
                kG5 = Pitch(10), kC6 = Pitch(15);

float Triangle(float freq, float local) {
    float phase = freq * local - std::floor(freq * local);
    return 4 * std::abs(phase - 0.5f) - 1;
}

// The music: four bars of C - G - Am - F at 120 beats a minute, eight seconds that loop
// without a seam (every note ends inside the loop). A soft triangle bass on the beats, a bell
// arpeggio on the eighths, a quiet tick of noise off the beat; it plays well under the
// effects.
float Music(float t) {
    const float beat = 0.5f;
    const float chords[4][3] = {{kC4, kE4, kG4}, {kG4, kB4, kD5}, {kA4, kC5, kE5}, {kF4, kA4, kC5}};
    const float roots[4] = {kC4 / 2, kG4 / 4, kA4 / 4, kF4 / 4};
    int bar = std::min(3, static_cast<int>(t / (4 * beat)));
    float inBar = t - static_cast<float>(bar) * 4 * beat;
    // Bass: the chord's root on beats 1 and 3, its fifth on 2 and 4.
    int b = static_cast<int>(inBar / beat);
    float bassFreq = (b % 2 == 0) ? roots[bar] : roots[bar] * 1.5f;
    float bassLocal = inBar - static_cast<float>(b) * beat;
    float bass =
        Triangle(bassFreq, bassLocal) * Envelope(bassLocal, beat * 0.95f, 3.5f, 0.01f, 0.06f);
    // Arpeggio: up and down the chord in eighths, the top an octave higher on the last two.
    const int order[8] = {0, 1, 2, 1, 0, 1, 2, 1};
    float eighth = beat / 2;
    int e = static_cast<int>(inBar / eighth);
    float arpFreq = chords[bar][order[e]] * (e >= 6 ? 2.0f : 1.0f);
    float arpLocal = inBar - static_cast<float>(e) * eighth;
    float arp = Bell(arpFreq, arpLocal) * Envelope(arpLocal, eighth * 0.98f, 7, 0.005f, 0.03f);
    // A hi-hat tick on every off-beat eighth.
    float tick = (e % 2 == 1) ? Noise(t) * Envelope(arpLocal, 0.05f, 60, 0.002f, 0.01f) : 0.0f;
    return 0.16f * bass + 0.09f * arp + 0.03f * tick;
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
        // E6 then B6, each note under its own envelope.
        static const std::vector<Note> notes = {{0, 0.1f, 1318.5f}, {0.08f, 0.22f, 1975.5f}};
        return 0.5f *
               Play(notes, t, 14, [](float f, float local) { return std::sin(kTau * f * local); });
    });
    s.gemui = Synth("gemui", 0.08f, [](float t) {
        return 0.45f * std::sin(kTau * 2349.3f * t) * Decay(t, 45);  // D7 tick
    });
    s.block = Synth("block", 0.25f, [](float t) {
        float freq = 400 + 1600 * t;  // rising sweep
        return 0.5f * std::sin(kTau * freq * t) * Decay(t, 8) + 0.15f * Noise(t) * Decay(t, 20);
    });
    s.blockbreak = Synth("blockbreak", 0.45f, [](float t) {
        float crunch = Noise(t) * Decay(t, 7);
        float low = std::sin(kTau * 70 * t) * Decay(t, 10);
        return 0.6f * crunch + 0.5f * low;
    });
    s.finish = Synth("finish", 1.3f, [](float t) {
        // C5 E5 G5, then a long C6: each note with its own envelope, ringing over the next.
        static const std::vector<Note> notes = {
            {0, 0.3f, kC5}, {0.15f, 0.3f, kE5}, {0.3f, 0.3f, kG5}, {0.45f, 0.85f, kC6}};
        return 0.32f * Play(notes, t, 3.5f);
    });
    s.feverStart = Synth("feverStart", 0.75f, [](float t) {
        // A rising rush of noise under a quick climb to a bright chord.
        float rush = Noise(t) * Envelope(t, 0.5f, 2, 0.2f, 0.2f) * 0.25f;
        static const std::vector<Note> notes = {
            {0, 0.2f, kC5}, {0.07f, 0.2f, kE5}, {0.14f, 0.2f, kG5}, {0.21f, 0.54f, kC6}};
        return rush + 0.3f * Play(notes, t, 4);
    });
    s.gameOver = Synth("gameOver", 1.4f, [](float t) {
        // Three falling notes and a low, slow last one: the run is over.
        static const std::vector<Note> notes = {
            {0, 0.3f, kG4}, {0.28f, 0.3f, kE4}, {0.56f, 0.3f, kD4}, {0.84f, 0.56f, kC4}};
        return 0.38f * Play(notes, t, 2.5f, Triangle);
    });
    s.fall = Synth("fall", 0.9f, [](float t) {
        // A slide whistle falling away, then a soft, far-off thump.
        // The pitch falls as 900 exp(-2.6 t) Hz; the phase is its integral.
        float phase = 900 / 2.6f * (1 - std::exp(-t * 2.6f));
        float slide = std::sin(kTau * phase) * Envelope(t, 0.75f, 1.5f, 0.02f, 0.1f);
        float thump = std::sin(kTau * 60 * (t - 0.7f)) * Envelope(t - 0.7f, 0.2f, 12);
        return 0.4f * slide + 0.4f * thump;
    });
    s.music = Synth("music", 8.0f, Music, false);
    return s;
}

}  // namespace

const Sounds& GetSounds() {
    static const Sounds sounds = Build();
    return sounds;
}

}  // namespace Project::SceneData
