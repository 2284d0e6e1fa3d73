/*
 * Plays sound clips on two audio sources that Start fetches from the component's own node, and
 * passes on vibration requests unless they are switched off.
 */
#include "game/feedback/list_audio.h"

#include "engine/runtime.h"

namespace Project::Game {

using namespace Engine;

void ListAudio::Awake() {
    instance_ = this;
}

void ListAudio::OnDestroy() {
    // A newer instance may already have registered itself; it must not be cleared.
    if (instance_ == this) instance_ = nullptr;
}

// The node carries at least two audio sources: the first is the random-pitch channel.
void ListAudio::Start() {
    auto sources = node().GetAll<AudioSource>();
    // With fewer than two sources both channels stay null and every sound request returns
    // silently.
    if (sources.size() >= 2) {
        gameaudio = sources[0];
        audio2 = sources[1];
    }
}

void ListAudio::PlayRandomPitch(const AudioClipRef& clip) {
    if (isStop || !gameaudio) return;
    gameaudio->clip = clip;
    gameaudio->pitch = runtime().random.Range(0.9f, 1.1f);
    gameaudio->Play();
}

void ListAudio::PlayAudio(const AudioClipRef& clip) {
    if (isStop || !audio2) return;
    audio2->clip = clip;
    audio2->pitch = 1;
    audio2->Play();
}

void ListAudio::OnGemCollect() {
    // Any clip on this channel blocks the gem sound, the finish sound included.
    if (audio2 && !audio2->isPlaying()) PlayAudio(gemcollect);
}

void Virbrate::IsVirbrate() {
    if (!isStop) runtime().haptics.Vibrate();
}

}  // namespace Project::Game
