#include "engine/ui.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

#include "engine/input.h"
#include "engine/scene.h"

namespace Engine {

namespace {

// The rect a node's children are laid out against.
struct ParentFrame {
    Vec2 size{0, 0};
    Vec2 pivot{0.5f, 0.5f};
};

// A rect's size and its node's local offset from the anchored position, in `frame`.
Vec2 SizeIn(const RectNode& rect, const ParentFrame& frame) {
    return frame.size * (rect.anchorMax.value() - rect.anchorMin.value()) + rect.sizeDelta.value();
}
Vec2 OffsetIn(const RectNode& rect, const ParentFrame& frame) {
    return frame.size *
           (glm::mix(rect.anchorMin.value(), rect.anchorMax.value(), rect.pivot.value()) -
            frame.pivot);
}

// The frame that `node`'s children are laid out in, given the frame `node` is laid out in.
ParentFrame FrameOf(const Node& node, const ParentFrame& outer) {
    if (const Canvas* canvas = node.Get<Canvas>()) return {canvas->size(), Vec2(0.5f)};
    if (const RectNode* rect = node.Get<RectNode>()) return {SizeIn(*rect, outer), rect->pivot};
    return {};
}

// The same, found by walking up the tree.
ParentFrame FrameOf(const Node* parent) {
    if (!parent) return {};
    return FrameOf(*parent, parent->Get<RectNode>() && !parent->Get<Canvas>()
                                ? FrameOf(parent->parent())
                                : ParentFrame{});
}

bool IsControl(const Node& node) {
    return node.Get<Button>() || node.Get<Toggle>();
}

bool IsRaycastTarget(const Node& node) {
    if (IsControl(node)) return true;
    if (!node.Get<Image>()) return false;  // the common case, from the kept lookups
    for (Image* image : node.GetAll<Image>())
        if (image->enabled() && image->raycastTarget) return true;
    return false;
}

Node* ControlAtOrAbove(Node* node) {
    for (; node; node = node->parent())
        if (IsControl(*node)) return node;
    return nullptr;
}

// Clicks the button or flips the toggle on `node`, each only while a tap may reach it.
void Activate(Node& node) {
    if (Button* button = node.Get<Button>(); button && button->clickable()) button->Click();
    if (Toggle* toggle = node.Get<Toggle>(); toggle && toggle->clickable())
        toggle->SetIsOn(!toggle->isOn());
}

// The interface of a root node that carries a canvas, switched on; null otherwise.
Canvas* ShownInterface(const Node& root) {
    Canvas* canvas = root.Get<Canvas>();
    return canvas && root.activeSelf() ? canvas : nullptr;
}

}  // namespace

// The layout pass: brings each rect node's local position in line with its anchored
// position (or the other way round) and finds its screen rectangle.
class RectLayout {
  public:
    static void Sync(RectNode& rect, const ParentFrame& frame) {
        Node& node = rect.node();
        Vec2 offset = OffsetIn(rect, frame);
        Vec3 local = node.localPosition();
        if (rect.localWrittenElsewhere()) {
            rect.anchored_ = Vec2(local) - offset;
            rect.written_ = Vec2(local);
            return;
        }
        Vec2 xy = rect.anchored_ + offset;
        if (xy != Vec2(local)) node.SetLocalPosition(Vec3(xy, local.z));
        rect.written_ = xy;
    }

    // The box around the rect's four corners, carried to pixels by the node's world matrix.
    static ScreenRect Compute(RectNode& rect, Vec2 size) {
        Vec2 lo = -rect.pivot.value() * size;
        Vec2 hi = (Vec2(1) - rect.pivot.value()) * size;
        const Mat4& world = rect.node().worldMatrix();
        ScreenRect out;
        bool first = true;
        for (Vec2 corner : {lo, Vec2(hi.x, lo.y), hi, Vec2(lo.x, hi.y)}) {
            Vec2 p = Vec2(world * Vec4(corner, 0, 1));
            out.min = first ? p : glm::min(out.min, p);
            out.max = first ? p : glm::max(out.max, p);
            first = false;
        }
        rect.screen_ = out;
        return out;
    }

    static bool Marked(const Node& node) { return node.layoutDirty_ || node.layoutBelow_; }

    // Walks down from the canvas with each parent's frame in hand, so no rect looks up its
    // parents again. Below a changed node (`changed`) every rect is laid out again: its frame
    // or its world matrix may differ. Elsewhere the walk follows the marks down to the
    // changed nodes and leaves the rest as it is, unless it gathers the draw order again
    // (`gather`), which takes it through every active node. Switched-off nodes are passed
    // by and keep their marks; switching one on marks it again.
    static void Walk(Canvas& canvas, Node& node, const ParentFrame& frame, bool changed,
                     bool gather) {
        if (!node.activeSelf()) return;
        changed = changed || node.layoutDirty_;
        const bool below = node.layoutBelow_;
        node.layoutDirty_ = node.layoutBelow_ = false;
        if (RectNode* rect = node.Get<RectNode>()) {
            if (changed) {
                Sync(*rect, frame);
                Compute(*rect, SizeIn(*rect, frame));
                ++canvas.rectsLaidOut_;
            }
            if (gather) {
                rect->item_ = canvas.items_.size();
                canvas.items_.push_back({&node, rect, rect->screen_});
            } else if (changed) {
                assert(rect->item_ < canvas.items_.size() &&
                       canvas.items_[rect->item_].rect == rect &&
                       "RectLayout: a laid-out rect lost its place in the draw order");
                canvas.items_[rect->item_].screen = rect->screen_;
            }
        }
        if (!(gather || changed || below) || node.childCount() == 0) return;
        const ParentFrame inner = FrameOf(node, frame);
        for (Node* child : node.children())
            if (gather || changed || Marked(*child)) Walk(canvas, *child, inner, changed, gather);
    }

    static void LayoutCanvas(Canvas& canvas) {
        Node& root = canvas.node();
        if (root.parent() || !root.activeSelf()) return;
        if (root.canvas_ != &canvas) canvas.Join();
        canvas.Refresh();  // a new screen size marks the canvas node, and so everything
        canvas.rectsLaidOut_ = 0;
        if (!canvas.restructure_ && !Marked(root)) return;
        const bool all = root.layoutDirty_;
        const bool gather = canvas.restructure_;
        root.layoutDirty_ = root.layoutBelow_ = false;
        canvas.restructure_ = false;
        if (gather) canvas.items_.clear();
        canvas.layingOut_ = true;
        const ParentFrame frame{canvas.size(), Vec2(0.5f)};
        for (Node* child : root.children())
            if (gather || all || Marked(*child)) Walk(canvas, *child, frame, all, gather);
        canvas.layingOut_ = false;
    }

    static void Note(Node& node) { node.NoteLayout(); }
    static void Join(Node& node, Canvas* canvas) { node.JoinInterface(canvas); }
    static Canvas* InterfaceOf(const Node& node) { return node.canvas_; }
};

// --- Canvas ----------------------------------------------------------------------

float Canvas::ScaleFor(int width, int height) {
    if (width <= 0 || height <= 0) return 1;
    return std::min(static_cast<float>(width) / kReference.x,
                    static_cast<float>(height) / kReference.y);
}

float Canvas::scaleFactor() const {
    return ScaleFor(input().screenWidth(), input().screenHeight());
}

Vec2 Canvas::size() const {
    const Input& in = input();
    if (in.screenWidth() <= 0 || in.screenHeight() <= 0) return kReference;
    return Vec2(static_cast<float>(in.screenWidth()), static_cast<float>(in.screenHeight())) /
           scaleFactor();
}

void Canvas::Refresh() {
    const Input& in = input();
    float s = scaleFactor();
    Vec3 centre(static_cast<float>(in.screenWidth()) * 0.5f,
                static_cast<float>(in.screenHeight()) * 0.5f, 0);
    Node& n = node();
    if (n.localPosition() != centre) n.SetLocalPosition(centre);
    if (n.localScale() != Vec3(s, s, 1)) n.SetLocalScale(Vec3(s, s, 1));
}

// The nodes below a canvas on a root node report their changes to it; from here on
// everything is laid out again once.
void Canvas::Join() {
    RectLayout::Join(node(), this);
    restructure_ = true;
    RectLayout::Note(node());
}

void Canvas::UpdateLayout() {
    RectLayout::LayoutCanvas(*this);
}

void Canvas::Awake() {
    if (!node().parent()) Join();
    Refresh();
    scene().ui().canvases_.push_back(this);
}

void Canvas::OnDestroy() {
    if (RectLayout::InterfaceOf(node()) == this) RectLayout::Join(node(), nullptr);
    auto& list = scene().ui().canvases_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// --- RectNode --------------------------------------------------------------------

RectVector& RectVector::operator=(const Vec2& v) {
    if (v != value_) {
        value_ = v;
        owner_->Changed();
    }
    return *this;
}

void RectNode::Changed() {
    if (Node* n = attachedNode()) RectLayout::Note(*n);
}

Vec2 RectNode::rectSize() const {
    return SizeIn(*this, FrameOf(node().parent()));
}

Vec2 RectNode::anchorOffset() const {
    return OffsetIn(*this, FrameOf(node().parent()));
}

bool RectNode::localWrittenElsewhere() const {
    return !written_ || Vec2(node().localPosition()) != *written_;
}

Vec2 RectNode::anchoredPosition() const {
    if (localWrittenElsewhere()) return Vec2(node().localPosition()) - anchorOffset();
    return anchored_;
}

void RectNode::SetAnchoredPosition(Vec2 position) {
    anchored_ = position;
    Vec2 xy = position + anchorOffset();
    node().SetLocalPosition(Vec3(xy, node().localPosition().z));
    written_ = xy;
}

// --- Layout and hit testing ------------------------------------------------------

std::vector<LayoutItem> Layout(Scene& scene) {
    std::vector<LayoutItem> out;
    for (Node* root : scene.roots())
        if (Canvas* canvas = ShownInterface(*root)) {
            canvas->UpdateLayout();
            out.insert(out.end(), canvas->items().begin(), canvas->items().end());
        }
    return out;
}

std::optional<ScreenRect> ScreenRectOf(const Node& node) {
    RectNode* rect = node.Get<RectNode>();
    if (!rect || !node.activeInHierarchy() || !node.parent()) return std::nullopt;
    const Node* root = node.parent();
    while (root->parent())
        root = root->parent();
    Canvas* canvas = root->Get<Canvas>();
    if (!canvas) return std::nullopt;
    canvas->UpdateLayout();
    return rect->screenRect();
}

std::optional<Vec2> ScreenCentre(const Node& node) {
    std::optional<ScreenRect> rect = ScreenRectOf(node);
    if (!rect || !(rect->size().x > 0) || !(rect->size().y > 0)) return std::nullopt;
    return rect->centre();
}

// The topmost item is the last one of the last interface.
Node* HitTestNode(Scene& scene, Vec2 pixel) {
    const std::vector<Node*>& roots = scene.roots();
    for (auto root = roots.rbegin(); root != roots.rend(); ++root) {
        Canvas* canvas = ShownInterface(**root);
        if (!canvas) continue;
        canvas->UpdateLayout();
        const std::vector<LayoutItem>& items = canvas->items();
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            if (it->screen.Contains(pixel) && IsRaycastTarget(*it->node))
                return ControlAtOrAbove(it->node);
    }
    return nullptr;
}

Button* HitTest(Scene& scene, Vec2 pixel) {
    Node* node = HitTestNode(scene, pixel);
    return node ? node->Get<Button>() : nullptr;
}

// --- The scene's interfaces -------------------------------------------------------

void UiSystem::LayOut() {
    for (Canvas* canvas : canvases_)
        canvas->UpdateLayout();
}

// By index: a click may create a UiInput, which waits for its start.
void UiSystem::DispatchTaps() {
    const size_t count = inputs_.size();
    for (size_t i = 0; i < count; ++i)
        if (UiInput* input = inputs_[i]; input->started() && input->isActiveAndEnabled())
            input->Dispatch();
}

// --- Button, toggle and taps -----------------------------------------------------

// By index and by copy: a handler may add handlers, which would move the vector's storage
// under the one that is running.
void Button::Click() {
    size_t bound = onClick.size();
    for (size_t i = 0; i < bound; ++i) {
        std::function<void()> handler = onClick[i];
        if (handler) handler();
    }
    size_t added = listeners_.size();
    for (size_t i = 0; i < added; ++i) {
        std::function<void()> handler = listeners_[i];
        if (handler) handler();
    }
}

// Same pattern as Button::Click: handlers bound during the event wait for the next change.
void Toggle::SetIsOn(bool on) {
    if (on == isOn_) return;
    SetIsOnWithoutNotify(on);
    size_t bound = onValueChanged.size();
    for (size_t i = 0; i < bound; ++i) {
        std::function<void()> handler = onValueChanged[i];
        if (handler) handler();
    }
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    ShowState();
}

void Toggle::ShowState() {
    if (Node* mark = graphic.get(); mark && mark->activeSelf() != isOn_) mark->SetActive(isOn_);
}

Button* UiInput::pressedButton() const {
    Node* node = pressed_.get();
    return node ? node->Get<Button>() : nullptr;
}

void UiInput::Awake() {
    scene().ui().inputs_.push_back(this);
}

void UiInput::OnDestroy() {
    auto& list = scene().ui().inputs_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void UiInput::Dispatch() {
    const Input& in = input();
    if (in.pointerPressed()) pressed_ = HitTestNode(scene(), in.pointerPosition());
    if (in.pointerReleased()) {
        Node* down = pressed_.get();
        pressed_ = NodeRef();
        if (down && HitTestNode(scene(), in.pointerPosition()) == down) Activate(*down);
    } else if (!in.pointerHeld()) {
        pressed_ = NodeRef();
    }
}

// --- Rich text -------------------------------------------------------------------

namespace {

class RichTextParser {
  public:
    explicit RichTextParser(float baseSize) : base_(baseSize), lines_(1) {}

    std::vector<TextLine> Parse(std::string_view text) {
        size_t i = 0;
        while (i < text.size()) {
            if (text[i] == '\n') {
                lines_.emplace_back();
                ++i;
                continue;
            }
            if (text[i] == '<') {
                size_t close = text.find('>', i);
                if (close != std::string_view::npos && Tag(text.substr(i + 1, close - i - 1))) {
                    i = close + 1;
                    continue;
                }
            }
            size_t end = text.find_first_of("<\n", i + 1);
            if (end == std::string_view::npos) end = text.size();
            AddText(text.substr(i, end - i));
            i = end;
        }
        return std::move(lines_);
    }

  private:
    float size() const { return sizes_.empty() ? base_ : sizes_.back(); }

    void AddText(std::string_view piece) {
        TextLine& line = lines_.back();
        if (!line.empty() && line.back().sprite.empty() && line.back().size == size())
            line.back().text.append(piece);
        else
            line.push_back({std::string(piece), size(), ""});
    }

    // Applies one tag (the text between < and >); false when it is not a tag we know.
    bool Tag(std::string_view tag) {
        if (tag == "br") {
            lines_.emplace_back();
            return true;
        }
        if (tag == "/size") {
            if (sizes_.empty()) return false;
            sizes_.pop_back();
            return true;
        }
        if (auto value = After(tag, "size=")) {
            std::optional<float> n = ParseSize(*value);
            if (!n) return false;
            sizes_.push_back(*n);
            return true;
        }
        if (auto name = After(tag, "sprite="); name && !name->empty()) {
            lines_.back().push_back({"", size(), std::string(*name)});
            return true;
        }
        return false;
    }

    // A size is a plain decimal number ("48", "12.5", ".5"): digits with at most one point.
    static std::optional<float> ParseSize(std::string_view text) {
        size_t points = 0, digits = 0;
        for (char c : text) {
            if (c == '.')
                ++points;
            else if (c >= '0' && c <= '9')
                ++digits;
            else
                return std::nullopt;
        }
        if (digits == 0 || points > 1) return std::nullopt;
        // strtof rounds correctly on every standard library (not all have a floating-point
        // std::from_chars).
        return std::strtof(std::string(text).c_str(), nullptr);
    }

    static std::optional<std::string_view> After(std::string_view tag, std::string_view prefix) {
        if (tag.substr(0, prefix.size()) != prefix || tag.size() == prefix.size())
            return std::nullopt;
        return tag.substr(prefix.size());
    }

    float base_;
    std::vector<float> sizes_;
    std::vector<TextLine> lines_;
};

}  // namespace

std::vector<TextLine> ParseRichText(std::string_view text, float baseSize) {
    return RichTextParser(baseSize).Parse(text);
}

}  // namespace Engine
