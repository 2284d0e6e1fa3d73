/*
 * Small makers that the interface builders call to assemble windows, buttons and labels from
 * nodes. A Placement, made by At or Fill, goes through AddRect onto a RectNode; pictures, labels
 * and buttons are then added to that node. The makers of nodes and components return a reference
 * to what they made, for the caller to set up further.
 */
#include "game/scene/ui_parts.h"

#include <optional>

#include <utility>

#include "game/scene/interface.h"

namespace Project::SceneData {

using namespace Engine;

Placement At(Vec2 anchor, Vec2 position, Vec2 size, Vec2 pivot) {
    return {anchor, anchor, position, size, pivot};
}

// With the anchors spanning the parent, size is added to the parent's own, so an inset of 10 on
// both sides needs -20.
Placement Fill(float inset) {
    return {Vec2(0), Vec2(1), Vec2(0), Vec2(-2 * inset), kCentre};
}

std::optional<Placement> SplitButtonRow(Node& window, Node& own) {
    constexpr float kGap = 40;      // between the buttons and at the window's edges
    constexpr float kCaption = 72;  // a half-width button's caption
    RectNode* ownRect = own.Get<RectNode>();
    RectNode* windowRect = window.Get<RectNode>();
    // Both checks come before the first change, so a failed call leaves the button as it was.
    if (!ownRect || !windowRect) return std::nullopt;
    // Three gaps of 40 go to the two edges and the middle. In a window 900 wide each button gets
    // 390 and sits 215 off centre, the right one spanning 20 to 410. The window's sizeDelta must
    // be its real width, as with MakeWindow's single-point anchors.
    const float width = (windowRect->sizeDelta.x - 3 * kGap) / 2;
    const float offset = (kGap + width) / 2;
    const Vec2 at = ownRect->anchoredPosition();
    ownRect->sizeDelta = Vec2(width, ownRect->sizeDelta.y);
    ownRect->SetAnchoredPosition(Vec2(-offset, at.y));
    if (Label* caption = own.childCount() > 0 ? own.child(0).Get<Label>() : nullptr)
        caption->fontSize = kCaption;
    return At(kBottom, Vec2(offset, at.y), Vec2(width, ownRect->sizeDelta.y));
}

RectNode& AddRect(Node& node, const Placement& p) {
    auto& rect = node.Add<RectNode>();
    rect.SetAnchors(p.anchorMin, p.anchorMax);
    rect.sizeDelta = p.size;
    rect.pivot = p.pivot;
    rect.SetAnchoredPosition(p.position);
    return rect;
}

Node& MakeRect(Scene& scene, std::string name, Node& parent, const Placement& p) {
    Node& node = scene.CreateNode(std::move(name), &parent);
    AddRect(node, p);
    return node;
}

Image& AddImage(Node& node, std::string sprite, Color color, bool raycastTarget) {
    auto& image = node.Add<Image>();
    image.sprite = std::move(sprite);
    image.color = color;
    image.raycastTarget = raycastTarget;
    return image;
}

Label& MakeLabel(Scene& scene, std::string name, Node& parent, const Placement& p, std::string text,
                 float fontSize, Color color, TextAlign alignment) {
    Node& node = MakeRect(scene, std::move(name), parent, p);
    auto& label = node.Add<Label>();
    label.text = std::move(text);
    label.fontSize = fontSize;
    label.color = color;
    label.alignment = alignment;
    return label;
}

Button& MakeButton(Scene& scene, const std::string& name, Node& parent, const Placement& p,
                   Color color, std::string caption, float fontSize) {
    Node& node = MakeRect(scene, name, parent, p);
    AddImage(node, "button_round", color, true);
    auto& button = node.Add<Button>();
    // SplitButtonRow resizes the label on child 0, so the caption must stay the first child.
    if (!caption.empty())
        MakeLabel(scene, name + "Text", node, Fill(), std::move(caption), fontSize, kWhite);
    return button;
}

Node& MakeShade(Scene& scene, std::string name, Node& parent, Visibility visibility) {
    Node& node = MakeRect(scene, std::move(name), parent, Fill());
    AddImage(node, "white", kShade, true);
    if (visibility == Visibility::kHidden) node.SetActive(false);
    return node;
}

Node& MakeWindow(Scene& scene, std::string name, Node& parent, Vec2 position, Vec2 size,
                 Visibility visibility) {
    Node& node = MakeRect(scene, std::move(name), parent, At(kCentre, position, size));
    AddImage(node, "panel_round", kCream, true);
    if (visibility == Visibility::kHidden) node.SetActive(false);
    return node;
}

// The window needs its RectNode already, as MakeWindow gives it. The same curve is set for all
// three axes, so the window keeps its proportions as it grows.
void SetUpPopup(Ui::ControlUIPanel& panel, Node& window, Node& shade) {
    panel.panels = {window.Get<RectNode>()};
    panel.sizeX = panel.sizeY = panel.sizeZ = PanelPop();
    panel.panelblack = &shade;
}

}  // namespace Project::SceneData
