// The start menu, pause and back key, and a spinning decoration:
//   ButtonPlay     the play button: squashes and stretches while idle; a click starts the run,
//                  hides the menu and takes the button away.
//   PauseMenu      pauses the game by the clock's time scale and shows its pause panel.
//   BackForAndroid the Android back key closes every listed panel that is open.
//   ObjectRotZ     spins an interface element by a fixed step per frame.
#pragma once

#include <vector>

#include "engine/curve.h"
#include "engine/node.h"
#include "engine/ui.h"
#include "game/ui/control_ui_panel.h"

namespace Project::Ui {

/// On the play button's node, next to its Button. The node's child 0 is the animated image;
/// the children of the image's child 0 are counter-scaled so that they keep roughly their
/// shape while the image squashes.
class ButtonPlay : public Engine::Component {
  public:
    // Scene settings.
    /// The start menu, hidden when the run starts.
    Engine::NodeRef panelMenu;
    /// Height factor of the idle animation over curve time 0..1; never 0 (the width factor
    /// is its reciprocal).
    Engine::Curve sizeYchild0;

    /// Curve time of the idle animation; advances by half the scaled frame delta.
    float time() const { return time_; }
    /// Set once the button was pressed: the idle animation stands still from then on.
    bool stopUpdate() const { return stopUpdate_; }
    /// The image's local height at rest, taken at start.
    float child0posY() const { return child0posY_; }
    /// The animated image (the rect of child 0), taken at start.
    Engine::RectNode* ImageRect() const { return ImageRect_.get(); }

    /// Starts the run, disables the button, stops the idle animation, hides the menu,
    /// destroys the button's children at the end of the frame and the button 1 s later.
    void OnButtonClick();

    void Start() override;
    /// The idle animation, while the button has not been pressed.
    void Update() override;

  private:
    float time_ = 0;
    bool stopUpdate_ = false;
    float child0posY_ = 0;
    Engine::Ref<Engine::RectNode> ImageRect_;
};

/// On the pause panel's node, which also carries the panel's ControlUIPanel. The pause
/// state is the clock's time scale itself: 1 running, 0 paused.
class PauseMenu : public Engine::Component {
  public:
    /// Pauses (time scale 0) and opens the panel; refused while the time scale is below 1
    /// (already paused, or a slow motion).
    void OnButtonPause();
    /// Closes the panel and sets the time scale to exactly 1.
    void OnButtonResume();

  private:
    ControlUIPanel* panel() const { return node().Get<ControlUIPanel>(); }
};

/// Every frame on Android while the back key is held (every frame of a long press), closes
/// each listed panel that is open, in list order. A panel closes once per press because
/// closing clears its isOpen at once; a panel still growing is not open yet and is left
/// alone until it is. It never touches the time scale.
class BackForAndroid : public Engine::Component {
  public:
    // Scene settings.
    std::vector<Engine::Ref<ControlUIPanel>> uipanels;

    void Update() override;
};

/// Turns its node by 2 degrees about the node's own back axis (0, 0, -1) every frame,
/// whatever the frame delta and the time scale: it spins on while the game is paused.
class ObjectRotZ : public Engine::Component {
  public:
    /// Degrees per frame.
    static constexpr float kStep = 2;

    void Update() override;
};

}  // namespace Project::Ui
