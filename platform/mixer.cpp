#include "platform/mixer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

namespace Platform {

using namespace Engine;

namespace {

constexpr float kKnee = 0.7f;
constexpr float kGain = 0.8f;  // headroom for two or three sounds at once

void ForEachSource(const Scene& scene, const std::function<void(const AudioSource&)>& visit) {
    std::vector<const Node*> stack(scene.roots().begin(), scene.roots().end());
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        for (const AudioSource* s : n->GetAll<AudioSource>())
            visit(*s);
        stack.insert(stack.end(), n->children().begin(), n->children().end());
    }
}

}  // namespace

float Mixer::Limit(float x) {
    float a = std::abs(x);
    if (a <= kKnee) return x;
    float over = (a - kKnee) / (1 - kKnee);
    return std::copysign(kKnee + (1 - kKnee) * std::tanh(over), x);
}

void Mixer::Cut(Voice& v, int fadeSamples) {
    if (v.fade < 0) v.fade = fadeSamples;
}

void Mixer::Start(const AudioSource& source) {
    const AudioClipRef& clip = source.playingClip();
    float pitch = source.playingPitch();
    if (!clip || clip->samples.empty() || !(pitch > 0) || clip->sampleRate <= 0) return;
    double step = pitch * static_cast<double>(clip->sampleRate) / outputRate_;
    voices_.push_back({&source, source.playSerial(), clip, 0, step, -1, source.playingLoop()});
    ++started_;
}

void Mixer::Sync(const Scene& scene) {
    // Which play each source stands at now, and whether it still sounds.
    std::unordered_map<const AudioSource*, std::pair<uint64_t, bool>> now;
    std::vector<const AudioSource*> fresh;
    uint64_t newest = seen_;
    ForEachSource(scene, [&](const AudioSource& s) {
        now[&s] = {s.playSerial(), s.isPlaying()};
        if (s.playSerial() > seen_) {
            fresh.push_back(&s);
            newest = std::max(newest, s.playSerial());
        }
    });
    for (Voice& v : voices_) {
        auto it = now.find(v.source);
        // The source is gone, played something else since, or the engine says it is silent.
        if (it == now.end() || it->second.first != v.serial || !it->second.second)
            Cut(v, fadeSamples());
    }
    // Older plays first, so that the sum is built in the order the game asked for them.
    std::sort(fresh.begin(), fresh.end(),
              [](auto* a, auto* b) { return a->playSerial() < b->playSerial(); });
    for (const AudioSource* s : fresh)
        if (s->isPlaying()) Start(*s);
    seen_ = newest;
}

void Mixer::Mix(float* out, int count) {
    std::fill(out, out + count, 0.0f);
    for (Voice& v : voices_) {
        const std::vector<int16_t>& samples = v.clip->samples;
        const double size = static_cast<double>(samples.size());
        const double last = size - 1;
        for (int i = 0; i < count && v.fade != 0; ++i) {
            // A loop's last sample leads into its first, so a clip made to loop has no seam.
            if (v.loop) {
                while (v.position >= size)
                    v.position -= size;
            } else if (v.position > last) {
                break;
            }
            // Linear interpolation between the two clip samples around the position.
            size_t at = static_cast<size_t>(v.position);
            float frac = static_cast<float>(v.position - static_cast<double>(at));
            float a = samples[at];
            float b = at + 1 < samples.size() ? samples[at + 1] : (v.loop ? samples[0] : 0.0f);
            float sample = (a + (b - a) * frac) / 32768.0f;
            if (v.fade > 0) sample *= static_cast<float>(v.fade--) / fadeSamples();
            out[i] += sample;
            v.position += v.step;
        }
    }
    std::erase_if(voices_, [](const Voice& v) {
        return v.fade == 0 ||
               (!v.loop && v.position > static_cast<double>(v.clip->samples.size() - 1));
    });
    for (int i = 0; i < count; ++i)
        out[i] = Limit(out[i] * kGain);
}

}  // namespace Platform
