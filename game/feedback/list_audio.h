// ListAudio: the game's sound effects on channels of its own node: the first varies the pitch
// a little on every play, the second always plays at pitch 1, a third carries the cues of a
// run's big moments (fever, game over, a fall) so they never cut another sound, and a fourth
// loops the music while sound is on. Vibration: the device's vibration. Each has an `isStop`
// switch that silences it completely.
#pragma once

#include "engine/media.h"

namespace Project::SceneData {
struct SceneInstances;
}  // namespace Project::SceneData

namespace Project::Feedback {

class ListAudio : public Engine::Component {
  public:
    static ListAudio* instance() { return instance_; }

    // Scene settings: the clips.
    Engine::AudioClipRef changeSize, hit, gemcollect, gemui, block, blockbreak, finish;
    /// The cues of a run's big moments, and the music loop.
    Engine::AudioClipRef feverStart, gameOver, fall, music;

    /// Every sound request is ignored while set.
    bool isStop = false;

    /// A finished shape change (the finger lifted during a run).
    void OnChangeSize() { PlayRandomPitch(changeSize); }
    /// Running into a block.
    void OnHit() { PlayRandomPitch(hit); }
    /// A gem picked up on the track; dropped while the second channel still plays.
    void OnGemCollect();
    /// One gem counted into the gem counter.
    void OnPlayGemUI() { PlayRandomPitch(gemui); }
    /// A block passed.
    void OnBlock() { PlayRandomPitch(block); }
    /// A block smashed during fever.
    void OnBlockBreak() { PlayRandomPitch(blockbreak); }
    /// The finish reached.
    void OnFinish() { PlayAudio(finish); }
    /// Fever begins.
    void OnFeverStart() { PlayCue(feverStart); }
    /// The last life lost.
    void OnGameOver() { PlayCue(gameOver); }
    /// The character fell off the track.
    void OnFall() { PlayCue(fall); }

    /// Plays `clip` on the first channel at a pitch drawn from [0.9, 1.1].
    void PlayRandomPitch(const Engine::AudioClipRef& clip);
    /// Plays `clip` on the second channel at pitch 1.
    void PlayAudio(const Engine::AudioClipRef& clip);

    Engine::AudioSource* firstChannel() const { return gameaudio; }
    Engine::AudioSource* secondChannel() const { return audio2; }
    Engine::AudioSource* cueChannel() const { return cue_; }
    Engine::AudioSource* musicChannel() const { return music_; }

    void Awake() override;
    void Start() override;
    /// Keeps the music going while sound is on, and silent while it is off.
    void Update() override;
    void OnDestroy() override;

  private:
    void PlayCue(const Engine::AudioClipRef& clip);

    Engine::AudioSource* gameaudio = nullptr;
    Engine::AudioSource* audio2 = nullptr;
    Engine::AudioSource* cue_ = nullptr;
    Engine::AudioSource* music_ = nullptr;
    friend struct SceneData::SceneInstances;  // swaps the instance with another scene's
    inline static ListAudio* instance_ = nullptr;
};

class Vibration : public Engine::Component {
  public:
    static Vibration* instance() { return instance_; }

    /// Vibration requests are ignored while set.
    bool isStop = false;

    /// One standard short vibration, unless switched off.
    void Vibrate();

    void Awake() override { instance_ = this; }
    void OnDestroy() override {
        if (instance_ == this) instance_ = nullptr;
    }

  private:
    friend struct SceneData::SceneInstances;  // swaps the instance with another scene's
    inline static Vibration* instance_ = nullptr;
};

}  // namespace Project::Feedback
