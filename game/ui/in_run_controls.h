// InRunControls: the controls that belong to a run (the pause button, the lives, the fever
// bar, the score) stay out of the start menu: they wait at scale 0, where they draw nothing
// and take no tap, until the menu goes, and then come in at their own size. The nodes stay
// active all the while, so every component on them keeps its own life (the fever meter and
// the score start with the scene as they always do).
#pragma once

#include <vector>

#include "engine/node.h"

namespace Project::Ui {

class InRunControls : public Engine::Component {
  public:
    // Scene settings.
    /// The start menu: while it is active in the scene, the controls are hidden.
    Engine::NodeRef menu;
    /// The controls of a run.
    std::vector<Engine::NodeRef> controls;

    /// Whether the controls are held out of sight now.
    bool hidden() const { return hidden_; }

    void Start() override;
    /// Brings the controls in on the frame the menu has gone, once.
    void Update() override;

  private:
    bool hidden_ = false;
    std::vector<Engine::Vec3> scales_;
};

}  // namespace Project::Ui
