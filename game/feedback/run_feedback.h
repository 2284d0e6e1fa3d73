// RunFeedback: what the player sees at a run's big moments, beside the sounds and the
// vibration. A hit flashes the screen red, shakes the camera for a moment and throws sparks
// from the character; slow motion lays a cool, dark vignette over the world for as long as it
// lasts; fever starts with a golden flash and a "FEVER!" banner that pops in and fades. A
// fall leaves the camera where it was, so the character is seen to drop away, and holds the
// fail card back until the drop has shown, and the ghost steps aside while fever smashes
// through the walls; the game-over and fail cards show what the run
// earned as they open.
//
// It only changes what is drawn: the flash, vignette and banner are interface images, the
// shake an offset of the camera's eye (Camera::shake), the sparks a particle effect. It never
// touches the clock, the store, a random draw or the rules of the run. Every animation runs
// on real time, so it plays the same in slow motion, and holds where nothing draws.
#pragma once

#include <string>

#include "engine/math.h"
#include "engine/node.h"
#include "engine/particles.h"
#include "engine/ui.h"

namespace Project::Feedback {

class RunFeedback : public Engine::Component {
  public:
    static RunFeedback* instance() { return instance_; }

    // Scene settings.
    /// A full-screen image whose colour flashes in and fades (alpha 0 at rest).
    Engine::Ref<Engine::Image> flash;
    /// A full-screen dark frame, shown while the game runs slowed (alpha 0 at rest).
    Engine::Ref<Engine::Image> vignette;
    /// The fever banner's label; its node is scaled to pop it in. Fever writes its text.
    Engine::Ref<Engine::Label> banner;
    /// Sparks thrown from the character on a hit; moved to the hit and played.
    Engine::Ref<Engine::ParticleEffect> sparks;
    /// The node of the 3D camera (shaken), and the rig that carries it after the character
    /// (left behind by a fall; may be the camera's node itself).
    Engine::NodeRef camera, cameraRig;
    /// The ghost: it steps aside during fever, when shapes no longer matter and it would
    /// stand in the walls the character smashes.
    Engine::NodeRef ghost;
    /// The fail card's window, held back while the character drops.
    Engine::NodeRef failWindow;
    /// The end cards' lines of what the run earned: the game-over card's and the fail
    /// card's (inactive until their card opens).
    Engine::Ref<Engine::Label> overLine, failLine;

    /// Seconds of real time the fail card waits while the character drops out of sight.
    static constexpr float kDropSeconds = 0.7f;

    /// The character ran into a block at `where`.
    void OnHit(Engine::Vec3 where);
    /// Fever begins.
    void OnFeverStart();
    /// Fever is over.
    void OnFeverEnd();
    /// The last life is lost: the game-over card shows `score` and `gems`.
    void OnGameOver(int score, int gems);
    /// The character fell off the track: the card that follows shows `score` and `gems`.
    void OnFall(int score, int gems);

    /// The line an end card shows, "Score N   +N<sprite=gem>".
    static std::string EarnedLine(int score, int gems);

    /// How strongly the vignette shows, 0 to 1.
    float vignetteStrength() const { return vignette_; }
    /// The camera's shake offset now (0 when still).
    Engine::Vec3 shakeOffset() const;

    void Awake() override { instance_ = this; }
    void Update() override;
    void OnDestroy() override {
        if (instance_ == this) instance_ = nullptr;
    }

  private:
    void Flash(Engine::Color color, float seconds);
    void ShowGhost(bool shown);
    void ShowLine(Engine::Label* line, int score, int gems);
    Engine::Sequence DropThenShowCard();

    Engine::Color flashColor_{1, 1, 1, 0};
    float flashLength_ = 0, flashLeft_ = 0;
    float shakeLeft_ = 0, shakeTime_ = 0;
    float vignette_ = 0;
    float bannerTime_ = -1;  // seconds since the banner popped in; below 0 when hidden
    inline static RunFeedback* instance_ = nullptr;
};

}  // namespace Project::Feedback
