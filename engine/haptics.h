// Haptics: the device's vibrator, as a count of requested vibrations.
//
// One of the media models (engine/media.h): the engine holds their state, a backend
// turns it into pixels and sound.
#pragma once

namespace Engine {

/// The device's vibrator: the platform's standard short vibration on each request.
class Haptics {
  public:
    /// Asks for one standard short vibration.
    void Vibrate() { ++count_; }
    /// Vibrations requested so far; a backend vibrates once for each new one.
    int count() const { return count_; }

  private:
    int count_ = 0;
};

}  // namespace Engine
