// CharacterPose: turns the character's animation state into a pose, every frame.
//
// It reads the parameters that the game writes on the character's Animator ("isRun",
// "isFall", "Finish") without consuming them, and game time, and poses the parts that only
// show the character: the body node's place and turn, the animated figure's node and its
// bones (feet and hands), and the body model's shape node (a squash-and-stretch that
// follows every change of shape). The game's shape scales the body; the body model's
// "Face" and "Extras" nodes get a scale of their own every frame, the same on every axis
// (HeadScale), so the face and what stands on the head keep their proportions and ride on
// the body's surface. The figure's node undoes the character's thickness scale, so arms and
// legs are posed in true units: each arm and leg is a capsule from its joint on the body to
// its hand or foot, so the limbs stay joined to the body whatever its shape. It never
// touches colliders, the node scales that the game writes, or the game's random draws, so a
// run plays out the same with or without it; a paused game (no game time) holds the pose.
// Where nothing draws (headless) it switches itself off at its start and costs the frames
// nothing.
//
// States: standing (idle breathing, turned to the camera; spinning while `showcase` is
// active, as the shop shows the equipped body), running (a run cycle whose cadence follows
// the ground covered), stumbling (a hit that leaves lives: thrown back, then catching
// itself), down (the last life or a fall: it falls over, tumbling while it drops), and
// finished (a jump with a spin, then it turns to the camera and cheers, and the finish
// volume's effect plays).
#pragma once

#include <array>

#include "engine/media.h"
#include "engine/node.h"
#include "engine/physics.h"

namespace Project::Player {

class CharacterPose : public Engine::Component {
  public:
    enum class State { Idle, Run, Stumble, Down, Finish };

    /// The body node (its local z scale is the height factor) and the figure's node, both
    /// children of this component's node.
    Engine::NodeRef body;
    Engine::NodeRef figure;
    /// The figure's bones: the ends of the limbs (shoes and hands), and the capsules that
    /// join them to the body.
    Engine::NodeRef footLeft, footRight, handLeft, handRight;
    Engine::NodeRef legLeft, legRight, armLeft, armRight;
    /// The camera the character turns to while it stands and once it has finished.
    Engine::NodeRef camera;
    /// While this node is active in the hierarchy, the standing character spins slowly (the
    /// shop shows the equipped body all round).
    Engine::NodeRef showcase;
    /// Ground covered in one whole run cycle (two steps), units.
    float stride = 2.8f;

    State state() const { return state_; }
    /// The run cycle's phase, in cycles.
    float phase() const { return phase_; }
    /// The scale of the face and of what stands on the head on a body scaled by `across`
    /// (its width) and `up` (its height): as large as fits the body, within 0.5 and 1.
    static float HeadScale(float across, float up);

    void Start() override;
    void Update() override;
    void OnTriggerEnter(Engine::Collider& other) override;

  private:
    void ReadAnimator();
    void PoseBody(float t);
    void Stretch(float dt);
    void Ride();
    void PoseLimbs(const Engine::Vec3 (&feet)[2], const Engine::Vec3 (&hands)[2]);
    float FaceCamera() const;

    State state_ = State::Idle;
    bool running_ = false;
    size_t seen_ = 0;  // animator history entries read
    float phase_ = 0;
    double since_ = 0;     // game time the current state began
    double stumble_ = -1;  // game time of the last stumble, -1 for none
    float turned_ = 0;     // degrees the finished character has turned towards the camera
    float facing_ = 0;     // degrees the standing or running character is turned
    float spin_ = 0;       // degrees of the shop's spin
    Engine::Vec3 last_{0};
    bool haveLast_ = false;
    Engine::Vec3 bodyRest_{0};
    Engine::Quat bodyRestRot_ = Engine::Identity();
    Engine::Vec3 feet_[2];
    std::array<Engine::Vec3, 2> shoulders_, hips_;  // where the limbs join the body
    Engine::NodeRef finish_;                        // the finish volume entered
    Engine::NodeRef look_;  // the body model's shape node, and the model it belongs to
    Engine::NodeRef model_;
    float shown_ = 1, velocity_ = 0;  // the shape's height factor as shown, and its rate
};

}  // namespace Project::Player
