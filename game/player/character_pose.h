// CharacterPose: turns the character's animation state into a pose, every frame.
//
// It reads the parameters that the game writes on the character's Animator ("isRun",
// "isFall", "Finish") without consuming them, and game time, and poses the parts that only
// show the character: the body node's place and turn, the animated figure's node and its
// bones (feet and hands), and the body model's shape node (a squash-and-stretch that
// follows every change of shape). It never touches colliders, the node scales that the game
// writes, or the game's random draws, so a run plays out the same with or without it; a
// paused game (no game time) holds the pose. Where nothing draws (headless) it switches
// itself off at its start and costs the frames nothing.
//
// States: standing (idle breathing), running (a run cycle whose cadence follows the ground
// covered), stumbling (a hit that leaves lives: thrown back, then catching itself), down
// (the last life or a fall: it falls over, tumbling while it drops), and finished (a jump
// with a spin, then it turns to the camera and cheers, and the finish volume's effect plays).
#pragma once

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
    /// The figure's bones.
    Engine::NodeRef footLeft, footRight, handLeft, handRight;
    /// The camera the character turns to once it has finished.
    Engine::NodeRef camera;
    /// Ground covered in one whole run cycle (two steps), units.
    float stride = 2.8f;

    State state() const { return state_; }
    /// The run cycle's phase, in cycles.
    float phase() const { return phase_; }

    void Start() override;
    void Update() override;
    void OnTriggerEnter(Engine::Collider& other) override;

  private:
    void ReadAnimator();
    void PoseBody(float t);
    void Stretch(float dt);

    State state_ = State::Idle;
    bool running_ = false;
    size_t seen_ = 0;  // animator history entries read
    float phase_ = 0;
    double since_ = 0;     // game time the current state began
    double stumble_ = -1;  // game time of the last stumble, -1 for none
    float turned_ = 0;     // degrees the finished character has turned towards the camera
    Engine::Vec3 last_{0};
    bool haveLast_ = false;
    Engine::Vec3 bodyRest_{0};
    Engine::Quat bodyRestRot_ = Engine::Identity();
    Engine::Vec3 feet_[2], hands_[2];
    Engine::NodeRef finish_;  // the finish volume entered
    Engine::NodeRef look_;    // the body model's shape node, and the model it belongs to
    Engine::NodeRef model_;
    float shown_ = 1, velocity_ = 0;  // the shape's height factor as shown, and its rate
};

}  // namespace Project::Player
