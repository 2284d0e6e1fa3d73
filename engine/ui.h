// UI: interface components laid out on a portrait reference canvas.
//
// A Canvas on a root node holds the interface. Its children are rect nodes, laid out in
// reference units on a 1080 x 1920 canvas that one scale factor fits to the screen:
//
//   scale = min(screenWidth / 1080, screenHeight / 1920)
//
// On phones (9:16 or taller) this matches the width, and the canvas grows taller than 1920
// reference units; on squatter screens it matches the height and the canvas grows wider. The
// whole 1080 x 1920 reference always fits. The canvas node sits at the screen's centre with
// that scale, so the world position of every node below it is in screen pixels, origin
// bottom left, y up, the same frame as the pointer.
//
// Rect nodes (RectNode):
//   - anchorMin / anchorMax: corners of the anchor box as fractions of the parent's rect
//   - anchoredPosition: offset of the pivot from the anchor reference point, the point of the
//     anchor box at the pivot's fractions (for unstretched anchors simply the anchor point)
//   - sizeDelta: the rect's size minus the anchor box's size, reference units
//   - pivot: the rect's own point that the node's origin stands on, fractions of its rect
// A rect node's size is parentSize * (anchorMax - anchorMin) + sizeDelta. Its node's local
// position (x, y) is the pivot's offset from the parent's pivot in reference units:
//
//   localPosition = anchoredPosition + parentSize * (lerp(anchorMin, anchorMax, pivot) -
//   parentPivot)
//
// so the node's local scale scales the rect about its pivot, and children follow the scale of
// their parents. Whichever of the two was written last stands: setting the anchored position
// writes the local position at once; a local position written on the node (by code that moves
// nodes, such as Node::SetPosition) is taken over as the anchored position at the next layout.
// The parent of a rect node is a canvas, another rect node or (outside the interface) a
// plain node, which counts as a zero-sized rect with its pivot at its centre.
//
// Layout gives every active rect node its screen rectangle; renderers draw in its order and
// taps on buttons and toggles are hit-tested against it, so what is drawn is what is tapped.
// Rotations are not part of the layout: a rotated rect's screen rectangle is the box around
// its corners.
//
// The layout is kept, not made again each time: a node of an interface tells its canvas when
// its pose, activity, parent, children or components change, and so does a rect when its
// anchors, size or pivot are assigned. Laying out (each frame, and before a hit test or a
// read of a screen rectangle) then visits only what changed: the changed rects and everything
// below them are laid out again, the rest keeps its rectangle, and the draw order is walked
// again only when what is drawn, or its order, changed. The result is exactly that of laying
// out everything.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/node.h"

namespace Engine {

class Scene;
class RectLayout;
class RectNode;
class UiSystem;

/// An axis-aligned rectangle in screen pixels, origin bottom left, y up.
struct ScreenRect {
    Vec2 min{0, 0};
    Vec2 max{0, 0};

    Vec2 size() const { return max - min; }
    Vec2 centre() const { return (min + max) * 0.5f; }
    /// Half-open: the left and bottom edges belong to the rect, the right and top do not, so
    /// a rect of zero width or height (a panel scaled to 0) contains nothing.
    bool Contains(Vec2 p) const {
        return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y;
    }
};

/// One rect node laid out on screen.
struct LayoutItem {
    Node* node;
    RectNode* rect;
    ScreenRect screen;
};

/// The root of an interface: fits the 1080 x 1920 reference canvas to the screen, and keeps
/// the layout of the rect nodes below it. An interface is a canvas on a root node; a canvas
/// further down is laid out as a rect of the canvas's size within the interface above it.
class Canvas : public Component {
  public:
    /// The reference resolution every interface is authored in (portrait).
    static constexpr Vec2 kReference{1080, 1920};

    /// Pixels per reference unit for a screen of `width` x `height` pixels; 1 for a screen
    /// without area.
    static float ScaleFor(int width, int height);

    /// Pixels per reference unit on the current screen.
    float scaleFactor() const;
    /// The canvas rect in reference units: the screen divided by the scale factor.
    Vec2 size() const;

    /// Puts the canvas node at the screen's centre with the scale factor, so that world
    /// positions below it are in pixels. Awake and every layout call it.
    void Refresh();

    /// Brings the layout of this interface up to date for the current screen: lays out again
    /// what changed since the last layout. Nothing happens on a canvas that is switched off
    /// or not on a root node.
    void UpdateLayout();
    /// The active rect nodes below the canvas in draw order, as the last UpdateLayout found
    /// them: depth first, a parent before its children, siblings in order.
    const std::vector<LayoutItem>& items() const { return items_; }
    /// How many rects the last UpdateLayout laid out again (0 when nothing had changed).
    int rectsLaidOut() const { return rectsLaidOut_; }

    void Awake() override;
    void OnDestroy() override;

  private:
    friend class Node;        // nodes mark what changed
    friend class RectLayout;  // the layout pass (ui.cpp)
    void Join();

    std::vector<LayoutItem> items_;
    bool restructure_ = true;  // what is drawn, or its order, may have changed
    bool layingOut_ = false;   // the layout's own writes need no notice
    int rectsLaidOut_ = 0;
};

/// A vector field of a rect node (an anchor, the size or the pivot). It reads as a Vec2,
/// components included (`sizeDelta.x`), and is written whole (`sizeDelta = Vec2(200, 80)`):
/// assigning it tells the layout that the rect changed. A single component cannot be
/// written on its own.
class RectVector {
  public:
    RectVector(const RectVector&) = delete;
    RectVector& operator=(const Vec2& v);
    RectVector& operator=(const RectVector& o) { return *this = o.value_; }
    operator const Vec2&() const { return value_; }  // NOLINT: reads as the vector it holds
    const Vec2& value() const { return value_; }
    friend bool operator==(const RectVector& a, const Vec2& b) { return a.value_ == b; }

  private:
    friend class RectNode;
    RectVector(RectNode& owner, Vec2 value) : owner_(&owner), value_(value) {}
    RectNode* owner_;
    Vec2 value_;

  public:
    // Read-only views of the components (declared after value_, which they refer to).
    const float& x = value_.x;
    const float& y = value_.y;
};

/// A rectangle of the interface, laid out against its parent's rect.
class RectNode : public Component {
  public:
    RectNode()
        : anchorMin(*this, Vec2(0.5f)),
          anchorMax(*this, Vec2(0.5f)),
          sizeDelta(*this, Vec2(100)),
          pivot(*this, Vec2(0.5f)) {}

    RectVector anchorMin;
    RectVector anchorMax;
    /// Reference units.
    RectVector sizeDelta;
    RectVector pivot;

    /// Offset of the pivot from the anchor reference point, reference units.
    Vec2 anchoredPosition() const;
    /// Sets the anchored position and writes the node's local position (x, y) to match.
    void SetAnchoredPosition(Vec2 position);
    /// Sets both anchors.
    void SetAnchors(Vec2 min, Vec2 max) {
        anchorMin = min;
        anchorMax = max;
    }

    /// The rect's size in reference units, before the node's own scale.
    Vec2 rectSize() const;
    /// Local position (x, y) minus anchored position under the parent's current rect.
    Vec2 anchorOffset() const;
    /// The screen rectangle found by the last layout that reached this node.
    const ScreenRect& screenRect() const { return screen_; }

  private:
    friend class RectLayout;  // the layout pass (ui.cpp)
    friend class RectVector;
    bool localWrittenElsewhere() const;
    void Changed();

    Vec2 anchored_{0, 0};
    std::optional<Vec2> written_;  // the local (x, y) this rect last wrote or took over
    ScreenRect screen_;
    size_t item_ = 0;  // its place in its canvas's items while the draw order stands
};

/// A picture: a named sprite tinted by `color`.
class Image : public Component {
  public:
    std::string sprite;
    Color color;
    /// Share of the image drawn from its left edge, 0 to 1 (a bar's fill).
    float fillAmount = 1;
    /// Taps on the image stop here (and reach a Button on it or above it).
    bool raycastTarget = true;
};

enum class TextAlign { Left, Center, Right };

/// A text label. The text may carry rich-text markup: <size=N>...</size>, <br> and the
/// inline picture <sprite=NAME>; see ParseRichText.
class Label : public Component {
  public:
    std::string text;
    /// Reference units: the height of a line of text outside <size> markup.
    float fontSize = 60;
    Color color;
    TextAlign alignment = TextAlign::Center;
};

/// One piece of a line of rich text: text at one size, or an inline sprite of that size.
struct TextRun {
    std::string text;
    float size = 0;
    /// Set for an inline picture (<sprite=NAME>); the text is then empty.
    std::string sprite;
    friend bool operator==(const TextRun&, const TextRun&) = default;
};
using TextLine = std::vector<TextRun>;

/// Splits rich text into lines of runs. `<br>` and a newline start a new line; `<size=N>`
/// (N a decimal number, reference units) sets the size up to its `</size>` (tags nest);
/// `<sprite=NAME>` puts a picture of the current size into the line. Neighbouring text of
/// one size is one run. Anything else, including a tag that is malformed or a `</size>`
/// without an open `<size>`, is plain text. Always at least one line.
std::vector<TextLine> ParseRichText(std::string_view text, float baseSize);

/// A tappable control. Click handlers: `onClick`, bound when the scene is built, then the
/// listeners added at run time, each in the order it was added.
class Button : public Component {
  public:
    bool interactable = true;
    std::vector<std::function<void()>> onClick;

    /// Adds one more run-time listener (adding the same handler twice runs it twice).
    void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }
    /// Runs every handler, whatever the button's state. Handlers added during the click run
    /// from the next click on.
    void Click();
    /// A tap may click it: interactable, enabled and active in the hierarchy.
    bool clickable() const { return interactable && isActiveAndEnabled(); }

  private:
    std::vector<std::function<void()>> listeners_;
};

/// An on/off control. `onValueChanged` handlers (bound when the scene is built) run, in
/// order, every time the state actually changes: when a tap flips it and when code sets it.
/// Setting the state it already has runs nothing. A new toggle is on.
class Toggle : public Component {
  public:
    bool interactable = true;
    std::vector<std::function<void()>> onValueChanged;
    /// Optional: the mark that shows the state; it is active exactly while the toggle is on.
    NodeRef graphic;

    bool isOn() const { return isOn_; }
    /// Sets the state; raises the change event when it differs from the current one.
    /// Handlers added during the event run from the next change on.
    void SetIsOn(bool on);
    /// Sets the state without raising the change event (for authoring a scene).
    void SetIsOnWithoutNotify(bool on);
    /// A tap may flip it: interactable, enabled and active in the hierarchy.
    bool clickable() const { return interactable && isActiveAndEnabled(); }

    /// Shows the authored state on the graphic.
    void Awake() override { ShowState(); }

  private:
    void ShowState();
    bool isOn_ = true;
};

/// Turns taps into clicks. Each frame, in the taps step of the frame (see UiSystem), once it
/// has started and while it is active and enabled: a pointer press remembers the control
/// (button or toggle) under it; a release over the same control clicks the button or flips
/// the toggle if it is still clickable. One per scene.
class UiInput : public Component {
  public:
    /// The button the pointer went down on, while it is held; null otherwise.
    Button* pressedButton() const;
    /// The node of the control the pointer went down on, while it is held; null otherwise.
    Node* pressedNode() const { return pressed_.get(); }

    void Awake() override;
    void OnDestroy() override;

  private:
    friend class UiSystem;
    void Dispatch();

    NodeRef pressed_;
};

/// The interfaces of one scene (the Scene owns it). Each frame, after the physics steps and
/// before the Update hooks (see Runner::Frame), the frame lays out every interface, then
/// turns the pointer's input into clicks, so that the Update hooks of a frame see the clicks
/// of that frame and a tap reaches what the layout shows at that moment.
class UiSystem {
  public:
    UiSystem() = default;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    /// Brings the layout of every interface up to date (Canvas::UpdateLayout).
    void LayOut();
    /// Runs each UiInput that has started and is active and enabled, in creation order.
    void DispatchTaps();

  private:
    friend class Canvas;
    friend class UiInput;
    std::vector<Canvas*> canvases_;
    std::vector<UiInput*> inputs_;
};

/// Brings the layout of every canvas on a root node of `scene` up to date for the current
/// screen and returns the rect nodes that are active in the hierarchy, in draw order: the
/// canvases in the order of the roots, below each depth first, a parent before its children,
/// siblings in order, so a later item is drawn over an earlier one.
std::vector<LayoutItem> Layout(Scene& scene);

/// The screen rectangle of `node`, with its interface's layout brought up to date; empty
/// when the node is not an active rect node under a canvas on a root node.
std::optional<ScreenRect> ScreenRectOf(const Node& node);
/// The centre of the node's screen rectangle, in pixels; empty as for ScreenRectOf or when
/// the rectangle has no area.
std::optional<Vec2> ScreenCentre(const Node& node);

/// The control a tap at `pixel` reaches, on the layout brought up to date: the topmost
/// laid-out node under the point that is a raycast target (an enabled Image with raycastTarget, a
/// Button or a Toggle) decides; the node returned is that node itself or the nearest one above it
/// that carries a Button or a Toggle. Null when that node belongs to no control or nothing is under
/// the point. The control may be unclickable; the caller checks.
Node* HitTestNode(Scene& scene, Vec2 pixel);
/// The Button on the node HitTestNode finds; null when there is none (or it is a toggle).
Button* HitTest(Scene& scene, Vec2 pixel);

}  // namespace Engine
