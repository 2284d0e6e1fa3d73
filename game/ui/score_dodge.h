// ScoreDodge: keeps the run's score out of the way of the opening the player is judging. The
// score stands on one side of the screen, under the lives or under the best score; when the
// next opening, as the camera shows it, comes over the score's side (a wall round a turn),
// the score moves to the other side, which it keeps until the opening comes over that one.
// It moves the score's rect node only (anchors, pivot, position, the label's alignment).
#pragma once

#include <array>
#include <functional>
#include <optional>

#include "engine/math.h"
#include "engine/node.h"
#include "engine/ui.h"

namespace Project::Ui {

class ScoreDodge : public Engine::Component {
  public:
    /// The four world corners of the opening the player judges next; empty when there is none.
    using Opening = std::function<std::optional<std::array<Engine::Vec3, 4>>()>;

    // Scene settings.
    /// The node carrying the 3D camera.
    Engine::NodeRef camera;
    /// The score's label, aligned to the side it stands on.
    Engine::Ref<Engine::Label> label;
    Opening nextOpening;

    /// Whether the score stands on the right now.
    bool onRight() const { return right_; }

    /// The screen rectangle of the next opening through `camera`, in pixels of a `screen`
    /// of that size; empty when any corner lies behind the camera.
    static std::optional<Engine::ScreenRect> OnScreen(const Engine::Node& camera,
                                                      const std::array<Engine::Vec3, 4>& corners,
                                                      Engine::Vec2 screen);

    void Update() override;

  private:
    void MoveTo(bool right);
    bool right_ = false;
};

}  // namespace Project::Ui
