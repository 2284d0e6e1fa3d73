// Audio: clips, the sources that play them (counted with a play stamp each) and
// the runtime-wide sound counters.
//
// One of the media models (engine/media.h): the engine holds their state, a backend
// turns it into pixels and sound.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/node.h"

namespace Engine {

/// A sound: mono 16-bit samples at `sampleRate` samples per second.
struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    std::vector<int16_t> samples;
    /// Length in seconds at normal pitch.
    float length() const;
};
using AudioClipRef = std::shared_ptr<const AudioClip>;

/// Plays one clip at a time. Time runs in real time (Time::realtime), so a paused game does
/// not stop a sound.
class AudioSource : public Component {
  public:
    AudioClipRef clip;
    /// Playback speed: 2 plays the clip in half its length. Read when Play is called.
    float pitch = 1;
    /// Starts the clip again each time it ends, until Stop (music). Read when Play is called.
    bool loop = false;

    /// Starts `clip` from its beginning at `pitch`, cutting off whatever this source played.
    /// Without a clip nothing plays and nothing is counted.
    void Play();
    /// Silences the source at once.
    void Stop();
    /// True until the played clip's length / pitch seconds of real time have passed since
    /// Play (for ever when it loops), unless stopped; a non-positive pitch plays nothing.
    bool isPlaying() const;

    /// Plays so far.
    int plays() const { return plays_; }
    /// Real time (Time::realtime, seconds) of the last Play.
    double playStartedAt() const { return startedAt_; }
    /// Stamp of the last Play: larger than the stamp of any earlier play of any source of
    /// the runtime, 0 before the first. A mixer starts what it has not seen yet.
    uint64_t playSerial() const { return serial_; }
    /// The clip and pitch of the last Play, as the mixer should play them.
    const AudioClipRef& playingClip() const { return playingClip_; }
    float playingPitch() const { return playingPitch_; }
    bool playingLoop() const { return playingLoop_; }

  private:
    AudioClipRef playingClip_;
    float playingPitch_ = 1;
    bool playingLoop_ = false;
    bool playing_ = false;
    int plays_ = 0;
    double startedAt_ = 0;
    uint64_t serial_ = 0;
};

/// Runtime-wide sound counters (they outlive scene loads).
class Audio {
  public:
    /// Sounds started by any AudioSource::Play.
    int plays = 0;
    /// A new play stamp, larger than every one before.
    uint64_t NextSerial() { return ++serial_; }

  private:
    uint64_t serial_ = 0;
};

}  // namespace Engine
