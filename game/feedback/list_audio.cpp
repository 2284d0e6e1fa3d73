#include "game/feedback/list_audio.h"

#include "engine/runtime.h"

namespace Project::Feedback {

using namespace Engine;

void ListAudio::Awake() {
    instance_ = this;
}

void ListAudio::OnDestroy() {
    // A newer instance may already have registered itself; it must not be cleared.
    if (instance_ == this) instance_ = nullptr;
}

// The node carries at least two audio sources: the first is the random-pitch channel. A
// third and a fourth, where the scene gives them, carry the cues and the music.
void ListAudio::Start() {
    auto sources = node().GetAll<AudioSource>();
    if (sources.size() >= 2) {
        gameaudio = sources[0];
        audio2 = sources[1];
    }
    if (sources.size() >= 4) {
        cue_ = sources[2];
        music_ = sources[3];
    }
}

void ListAudio::Update() {
    if (!music_ || !music) return;
    if (isStop) {
        if (music_->isPlaying()) music_->Stop();
    } else if (!music_->isPlaying()) {
        music_->clip = music;
        music_->pitch = 1;
        music_->loop = true;
        music_->Play();
    }
}

void ListAudio::PlayCue(const AudioClipRef& clip) {
    if (isStop || !cue_) return;
    cue_->clip = clip;
    cue_->pitch = 1;
    cue_->Play();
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

void Vibration::Vibrate() {
    if (!isStop) runtime().haptics.Vibrate();
}

}  // namespace Project::Feedback
