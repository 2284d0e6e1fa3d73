// ShopStage: while the shop's window is open, the camera moves to frame the character above
// the window, where the equipped body turns round (the character's pose spins it); when the
// window closes, the camera goes back to where it stood. The menu's title steps aside
// meanwhile. It moves only the camera's own
// node, by game time, and only where a picture is drawn: headless it switches itself off at
// its start, so a run plays out the same with or without it.
#pragma once

#include <vector>

#include "engine/math.h"
#include "engine/node.h"

namespace Project::Customize {

class ShopStage : public Engine::Component {
  public:
    /// The shop's window: the camera frames the character while it is active.
    Engine::NodeRef window;
    /// The camera's node, and its local pose while the shop is open.
    Engine::NodeRef view;
    Engine::Vec3 shopPosition{0, 1.4f, -7.5f};
    Engine::Quat shopRotation = Engine::Identity();
    /// Interface nodes that would stand in front of the character (the menu's title):
    /// switched off while the shop is open, and on again as it closes.
    std::vector<Engine::NodeRef> hide;

    /// 0 with the camera at rest, 1 where it frames the character for the shop.
    float share() const { return share_; }

    void Start() override;
    void Update() override;

  private:
    Engine::Vec3 restPosition_{0};
    Engine::Quat restRotation_ = Engine::Identity();
    float share_ = 0;
    std::vector<Engine::NodeRef> hidden_;  // the nodes of `hide` this stage switched off
};

}  // namespace Project::Customize
