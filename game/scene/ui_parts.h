// Parts that the interface builders share (the game-scene interface, the menus and the shop):
// the palette and anchors of the 1080 x 1920 reference canvas, rect placement, and the makers
// of rect nodes, pictures, labels, buttons, backdrops, windows and pop-up panels, plus the
// binding of a component's member handler to an event. Internal to game/scene.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/math.h"
#include "engine/node.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/ui/control_ui_panel.h"

namespace Project::SceneData {

// A bright palette: dark ink on cream windows, white on saturated buttons.
inline constexpr Engine::Color kInk{0.16f, 0.13f, 0.30f, 1};
inline constexpr Engine::Color kWhite{1, 1, 1, 1};
inline constexpr Engine::Color kCream{1, 0.98f, 0.93f, 1};
inline constexpr Engine::Color kShade{0.06f, 0.05f, 0.16f, 0.55f};
inline constexpr Engine::Color kSky{0.25f, 0.62f, 1, 1};
inline constexpr Engine::Color kMint{0.20f, 0.78f, 0.52f, 1};
inline constexpr Engine::Color kCoral{1, 0.38f, 0.42f, 1};
inline constexpr Engine::Color kGold{1, 0.78f, 0.18f, 1};
inline constexpr Engine::Color kSlot{0.82f, 0.81f, 0.88f, 1};

// Anchors and pivots, as fractions of the parent's rect (0, 0 is its bottom left).
inline constexpr Engine::Vec2 kCentre{0.5f, 0.5f};
inline constexpr Engine::Vec2 kTop{0.5f, 1};
inline constexpr Engine::Vec2 kBottom{0.5f, 0};
inline constexpr Engine::Vec2 kTopLeft{0, 1};
inline constexpr Engine::Vec2 kTopRight{1, 1};

/// The inline picture of a gem in rich text.
inline constexpr const char* kGemPicture = "<sprite=gem>";

/// Where a rect node sits in its parent; positions and sizes in reference units.
struct Placement {
    Engine::Vec2 anchorMin = kCentre;
    Engine::Vec2 anchorMax = kCentre;
    Engine::Vec2 position{0, 0};
    Engine::Vec2 size{100, 100};
    Engine::Vec2 pivot = kCentre;
};

/// A rect of `size` at `position` from one anchor point of the parent.
Placement At(Engine::Vec2 anchor, Engine::Vec2 position, Engine::Vec2 size,
             Engine::Vec2 pivot = kCentre);
/// Fills the parent, inset by `inset` reference units on every side (a negative inset
/// overhangs it).
Placement Fill(float inset = 0);

/// Halves the row of the button `own`, a child of `window` placed from its bottom: `own`
/// moves into the left half (its caption made to fit), and the right half's placement is
/// returned, for a second button. Nothing when either has no rect.
std::optional<Placement> SplitButtonRow(Engine::Node& window, Engine::Node& own);
/// The caption size of a button in half a row.
inline constexpr float kHalfRowCaption = 72;

/// Adds a rect node placed by `p` to `node`.
Engine::RectNode& AddRect(Engine::Node& node, const Placement& p);
/// A new node under `parent` with a rect node placed by `p`.
Engine::Node& MakeRect(Engine::Scene& scene, std::string name, Engine::Node& parent,
                       const Placement& p);
/// Adds a picture of `sprite` tinted `color`; a raycast target takes taps.
Engine::Image& AddImage(Engine::Node& node, std::string sprite, Engine::Color color,
                        bool raycastTarget = false);
/// A new rect node under `parent` with a label; `fontSize` in reference units.
Engine::Label& MakeLabel(Engine::Scene& scene, std::string name, Engine::Node& parent,
                         const Placement& p, std::string text, float fontSize, Engine::Color color,
                         Engine::TextAlign alignment = Engine::TextAlign::Center);
/// A rounded button of `color`. Unless `caption` is empty, its child 0 is the centred
/// caption, named `name` + "Text", white at `fontSize` reference units.
Engine::Button& MakeButton(Engine::Scene& scene, const std::string& name, Engine::Node& parent,
                           const Placement& p, Engine::Color color, std::string caption,
                           float fontSize);

/// Whether a backdrop or window starts shown or is hidden as soon as it is made.
enum class Visibility { kShown, kHidden };

/// A dark backdrop filling `parent` that takes the taps meant for what lies behind it.
Engine::Node& MakeShade(Engine::Scene& scene, std::string name, Engine::Node& parent,
                        Visibility visibility = Visibility::kShown);
/// A cream window of `size` at `position` from the parent's centre; it takes taps.
Engine::Node& MakeWindow(Engine::Scene& scene, std::string name, Engine::Node& parent,
                         Engine::Vec2 position, Engine::Vec2 size,
                         Visibility visibility = Visibility::kShown);

/// Makes `panel` grow `window` from nothing with the interface's pop-in, over `shade`.
void SetUpPopup(Ui::ControlUIPanel& panel, Engine::Node& window, Engine::Node& shade);

/// Runs `handler` on `component` while it is there (nothing once it is gone).
template <class T>
std::function<void()> Bind(T& component, void (T::*handler)()) {
    return [ref = Engine::Ref<T>(&component), handler] {
        if (T* c = ref.get()) (c->*handler)();
    };
}

}  // namespace Project::SceneData
