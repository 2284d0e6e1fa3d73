// PlayerBehavior: the character on the runner. It pins the character to the track's
// height, starts the run (settling sequence), and carries the fever flag and the current
// target block that the ghost previews.
#pragma once

#include "engine/node.h"
#include "engine/sequence.h"

namespace Project::Player {

class PlayerBehavior : public Engine::Component {
public:
    static PlayerBehavior* instance() { return instance_; }

    // Scene references.
    Engine::NodeRef body;
    Engine::NodeRef bodyClone;
    Engine::NodeRef camTrans;

    /// Fever is on; set and cleared by the fever meter.
    bool fear = false;
    /// True while the character is running.
    bool isRun() const { return isRun_; }

    /// The block the ghost previews; empty when there is none.
    Engine::NodeRef currentTarget() const { return currentTarget_; }
    void currentTarget(Engine::NodeRef target) { currentTarget_ = target; }

    /// Starts the run: after a short settling the runner straightens up, the camera is
    /// attached to it and the path follower starts moving.
    void SetRun();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    Engine::Sequence WaitRun();

    bool isRun_ = false;
    bool gravity = false;
    float speed = 3;
    Engine::NodeRef currentTarget_;
    inline static PlayerBehavior* instance_ = nullptr;
};

}  // namespace Project::Player
