// ControlUIPanel: the pop-up panel. Opening grows its panels from nothing by three scale
// curves, closing runs the same curves backwards; a dark backdrop follows the panel, and the
// open and close buttons are kept in step (the close button usable from the start of an
// opening, the open button from the end of a closing). Panels stretched along the bottom
// edge of their parent can slide up from that edge as they grow (the bottom lock).
//
// Both animations advance by the real time of each frame, which the time scale leaves
// alone: a panel animates at the same pace while the game is paused or slowed, and takes the
// same second to open on a 30, 60 or 120 Hz screen and on a page whose frames run late.
// An opening and a closing may run at once (a close tapped while the panel still grows):
// they share the clock, and the one started last decides what the panel ends up showing.
#pragma once

#include <optional>
#include <vector>

#include "engine/curve.h"
#include "engine/node.h"
#include "engine/sequence.h"
#include "engine/ui.h"

namespace Project::Ui {

class ControlUIPanel : public Engine::Component {
  public:
    // Scene settings.
    /// The panels that open and close together.
    std::vector<Engine::Ref<Engine::RectNode>> panels;
    /// Curve time per second of the animation clock.
    float speed = 2;
    /// x, y and z scale of every panel by curve time; sizeY is also the bottom-lock factor.
    Engine::Curve sizeX, sizeY, sizeZ;
    /// Optional: the buttons that open and close the panel, and the dark backdrop.
    Engine::Ref<Engine::Button> btnopen;
    Engine::Ref<Engine::Button> btnclose;
    Engine::NodeRef panelblack;
    /// Captures the panels' heights at start and slides bottom-stretched panels as they grow.
    bool isLockBottom = false;

    /// True from the end of an opening until the next OnButtonClose.
    bool isOpen() const { return isOpen_; }
    /// Per panel, same index: (local position y, anchored position y) at the capture; empty
    /// until the start hook captured them (only with isLockBottom).
    const std::optional<std::vector<Engine::Vec2>>& panelsYdefault() const {
        return panelsYdefault_;
    }
    /// The animation clock shared by the open and close sequences, seconds of real time.
    float time() const { return time_; }

    /// Shows the panel: close button usable, backdrop on, panels grow from scale 0.
    void OnButtonOpen();
    /// Hides the panel: not open any more, close button off, backdrop off, panels shrink.
    void OnButtonClose();

    void Start() override;

  private:
    Engine::Sequence openAnimUI();
    Engine::Sequence closeAnimUI();
    /// Slides the bottom-stretched panels to `valueY` (0..1) of their captured height.
    void PanelLockBottom(float valueY);
    /// One step of either animation at `curveTime`.
    void ApplyCurves(float curveTime);

    std::optional<std::vector<Engine::Vec2>> panelsYdefault_;
    bool isOpen_ = false;
    float time_ = 0;
    /// Counts the sequences started; each one keeps its own number to tell whether it is
    /// still the latest request.
    int started_ = 0;
};

}  // namespace Project::Ui
