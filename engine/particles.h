// Particles: particle effects with play and stop, counted so that a backend
// sees each new play.
//
// One of the media models (engine/media.h): the engine holds their state, a backend
// turns it into pixels and sound.
#pragma once

#include <vector>

#include "engine/math.h"
#include "engine/node.h"

namespace Engine {

/// A particle effect: `burst` particles of `color` that live `duration` seconds of game time.
/// They start within `emitBox` (half extents, node-local) round the node, fly out at about
/// `speed` units a second, up and outwards, and fall with `gravity`.
class ParticleEffect : public Component {
  public:
    /// Cubes tumble; flakes are flat squares that flutter down slowly (confetti).
    enum class Look { Cubes, Flakes };

    /// Plays by itself when created (a copied template plays at once).
    bool playOnAwake = true;
    /// Seconds of game time one play lasts; 0 or less plays until Stop.
    float duration = 1;
    Color color;
    int burst = 10;
    Look look = Look::Cubes;
    /// When not empty, each particle takes one of these colours instead of `color`.
    std::vector<Color> palette;
    Vec3 emitBox{0, 0, 0};
    float speed = 4.75f;
    float gravity = 4;
    /// Edge of one particle, world units.
    float size = 0.29f;

    /// Starts the effect from its beginning, also while it plays.
    void Play();
    /// Ends the effect at once.
    void Stop();
    /// Played and neither stopped nor past its duration.
    bool isPlaying() const;
    /// Plays so far.
    int plays() const { return plays_; }
    /// Game time (Time::time, seconds) of the last Play.
    double playStartedAt() const { return startedAt_; }

    void Awake() override;

  private:
    bool playing_ = false;
    int plays_ = 0;
    double startedAt_ = 0;
};

}  // namespace Engine
