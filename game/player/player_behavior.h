// PlayerBehavior: the character on the runner.
//
// Every frame it pins the character to the track's height, reads the vertical drag that
// stretches (up) or squashes (down) the character, keeps its collider in that shape, and
// stands the ghost at the current target block with the same shape. It starts the run
// (SetRun, after a settling sequence), swaps the body model (SetBody), and reacts to what
// the physics reports: block hits cost lives or break blocks in fever, gems are collected,
// passed blocks score, gravity volumes flip gravity, the finish wins the level. A run ends
// in exactly one of three ways, each once: the last life, a fall below the track, or the
// finish.
#pragma once

#include "engine/media.h"
#include "engine/node.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "engine/sequence.h"

namespace Project::SceneData {
struct SceneInstances;
}  // namespace Project::SceneData

namespace Project::Feedback {
class ListAudio;
}  // namespace Project::Feedback

namespace Project::Player {

class PlayerBehavior : public Engine::Component {
  public:
    /// How the run ended, if it has.
    enum class Ending { None, GameOver, Fall, Finish };

    static PlayerBehavior* instance() { return instance_; }

    // Scene references.
    /// Holds the body model as its child 0; its local scale carries the height factor.
    Engine::NodeRef body;
    /// The ghost: carries BodyClone; its child 0 is the ghost model.
    Engine::NodeRef bodyClone;
    /// Given to a new ghost model by SetBody.
    Engine::MaterialRef materialClone;
    Engine::Ref<Engine::ParticleEffect> gemcollect;
    Engine::NodeRef camTrans;
    /// The block-break effect, copied at the character when a block breaks.
    const Engine::Template* blockbreak = nullptr;
    Engine::Ref<Feedback::ListAudio> listaudio;
    Engine::NodeRef btnpause;
    Engine::NodeRef panel_fail;
    /// Holds one health icon per life; icon i is child i.
    Engine::NodeRef healbar;
    const Engine::Template* healIMG = nullptr;

    /// Fever is on; set and cleared by the fever meter.
    bool fever = false;

    /// True while the character is running.
    bool isRun() const { return isRun_; }
    Ending ending() const { return ending_; }
    float sizeY() const { return sizeY_; }
    float sizeZ() const { return sizeZ_; }

    /// The block the ghost previews; empty when there is none.
    Engine::NodeRef currentTarget() const { return currentTarget_; }
    void currentTarget(Engine::NodeRef target) { currentTarget_ = target; }

    /// Remaining lives.
    int HP() const { return hp; }
    /// Sets the lives: switches off the icons at and above the new count, ends the run at
    /// the last life, and vibrates (unless vibration is off).
    void HP(int value);

    /// Starts the run: the run animation, then after a short settling the runner
    /// straightens up, the camera is attached to it and the path follower starts moving.
    void SetRun();
    /// Replaces the character's body model and the ghost's model by copies of `newbody`,
    /// giving `newcolor` to the ghost and to the animated figure.
    void SetBody(const Engine::Template& newbody, Engine::Color newcolor);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnContactBegin(const Engine::Contact& contact) override;
    void OnTriggerEnter(Engine::Collider& other) override;

  private:
    Engine::Sequence WaitRun();
    Engine::Sequence StartBreakBlock(Engine::NodeRef other);
    Engine::Sequence MoveCamera();
    void ReadDrag();
    void ApplyShape();
    void PlaceGhost();
    void CheckFallOff();
    /// The run animation stops ("isRun" false) and `trigger` fires.
    void EndAnimation(const char* trigger);
    void OnBlock(Engine::Node& block);
    void OnGem(Engine::Node& gem);
    void OnFinish();
    void OnStack();
    void OnGravity(Engine::Collider& volume);
    Engine::Animator* animator() const { return node().Get<Engine::Animator>(); }

    Engine::Vec3 initpos{0, 0, 0};
    float sizeY_ = 1;
    float sizeZ_ = 1;
    float speed = 3;
    float dir = -0.01f;
    Engine::Ref<Engine::BoxCollider> col;  // looked up at start
    Engine::NodeRef currentTarget_;
    bool isRun_ = false;
    Ending ending_ = Ending::None;
    bool gravity = false;
    int maxhp = 3;
    int hp = 0;
    friend struct SceneData::SceneInstances;  // swaps the instance with another scene's
    inline static PlayerBehavior* instance_ = nullptr;
};

/// The ghost's own component: shows `isTrigger` while the ghost touches a block and
/// `triggerEmpty` otherwise, on the first material of the ghost model (child 0). It also
/// keeps the ghost's box collider in the shape of the ghost model.
class BodyClone : public Engine::Component {
  public:
    Engine::MaterialRef triggerEmpty;
    Engine::MaterialRef isTrigger;

    /// Puts the free material back on the ghost.
    void ResetColorMesh();

    void Start() override;
    void FixedUpdate() override;
    void OnContactBegin(const Engine::Contact& contact) override;
    void OnContactEnd(const Engine::Contact& contact) override;

  private:
    void Show(const Engine::MaterialRef& material);
    Engine::Ref<Engine::BoxCollider> box_;  // the ghost's own box, looked up at start
};

}  // namespace Project::Player
