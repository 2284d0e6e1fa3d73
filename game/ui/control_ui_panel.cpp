#include "game/ui/control_ui_panel.h"

#include <cmath>

#include "engine/time.h"

namespace Project::Ui {

using namespace Engine;

namespace {

bool SameVec2(Vec2 a, Vec2 b) {
    Vec2 d = a - b;
    return glm::dot(d, d) < 1e-10f;
}

bool StretchedAlongBottom(const RectNode& rect) {
    return SameVec2(rect.anchorMin, Vec2(0, 0)) && SameVec2(rect.anchorMax, Vec2(1, 0));
}

}  // namespace

void ControlUIPanel::Start() {
    if (!isLockBottom) return;
    std::vector<Vec2> captured;
    captured.reserve(panels.size());
    for (const Ref<RectNode>& panel : panels) {
        RectNode* rect = panel.get();
        captured.push_back(rect ? Vec2(rect->node().localPosition().y, rect->anchoredPosition().y)
                                : Vec2(0, 0));
    }
    panelsYdefault_ = std::move(captured);
}

void ControlUIPanel::OnButtonOpen() {
    if (Button* b = btnopen.get()) b->interactable = false;
    if (Button* b = btnclose.get()) b->interactable = true;
    if (Node* black = panelblack.get()) black->SetActive(true);
    StartSequence(openAnimUI());
}

void ControlUIPanel::OnButtonClose() {
    isOpen_ = false;
    if (Button* b = btnclose.get()) b->interactable = false;
    if (Node* black = panelblack.get()) black->SetActive(false);
    StartSequence(closeAnimUI());
}

// The end test looks at the clock alone: with speed 2 the curves are read past curve time 1
// for the second half of the animation, and the step that carries the clock to 1 still
// writes the scales; the panel counts as open one frame later.
//
// When an opening and a closing overlap, the one that carries the shared clock to 1 may be
// the older one, whose write would then be the last: a close tapped during the growth would
// leave the panel at full size with its backdrop gone and its close button off. So the
// latest sequence writes its final scales once more as it ends. Alone, it rewrites the
// values of its previous step, which changes nothing.
Sequence ControlUIPanel::openAnimUI() {
    const int self = ++started_;
    time_ = 0;
    for (const Ref<RectNode>& panel : panels) {
        if (RectNode* rect = panel.get()) {
            rect->node().SetLocalScale(Vec3(0));
            rect->node().SetActive(true);
        }
    }
    for (;;) {
        if (time_ >= 1) {
            isOpen_ = true;
            if (self == started_) ApplyCurves(time_ * speed);
            co_return;
        }
        time_ += clock().unscaledDeltaTime();
        ApplyCurves(time_ * speed);
        co_await NextFrame();
    }
}

// The panels stay active: a closed panel is invisible because the curves give scale 0 there.
Sequence ControlUIPanel::closeAnimUI() {
    const int self = ++started_;
    time_ = 0;
    for (;;) {
        if (time_ >= 1) {
            if (self == started_) ApplyCurves(1 - time_ * speed);
            if (Button* b = btnopen.get()) b->interactable = true;
            co_return;
        }
        time_ += clock().unscaledDeltaTime();
        ApplyCurves(1 - time_ * speed);
        co_await NextFrame();
    }
}

void ControlUIPanel::ApplyCurves(float curveTime) {
    if (isLockBottom) PanelLockBottom(Clamp01(sizeY.Evaluate(curveTime)));
    Vec3 scale(sizeX.Evaluate(curveTime), sizeY.Evaluate(curveTime), sizeZ.Evaluate(curveTime));
    for (const Ref<RectNode>& panel : panels)
        if (RectNode* rect = panel.get()) rect->node().SetLocalScale(scale);
}

// A bottom-stretched panel's pivot rests A * valueY above its parent's bottom edge, where A
// is its captured anchored y: on the edge at 0 and at its designed place at 1. The anchored
// position is written first, then the local position, which is what stands.
void ControlUIPanel::PanelLockBottom(float valueY) {
    if (!panelsYdefault_) return;  // opened before its start hook captured the heights
    const std::vector<Vec2>& defaults = *panelsYdefault_;
    for (size_t i = 0; i < panels.size() && i < defaults.size(); ++i) {
        RectNode* rect = panels[i].get();
        if (!rect || !StretchedAlongBottom(*rect)) continue;
        float L = defaults[i].x;
        float A = defaults[i].y;
        rect->SetAnchoredPosition(Vec2(rect->anchoredPosition().x, A * valueY));
        // A panel whose pivot was captured at its parent's pivot height (local y 0) would
        // divide by zero below; it keeps the anchored position just written instead, which
        // is where the formula puts every panel that lies below its parent's pivot.
        if (L == 0) continue;
        Node& n = rect->node();
        Vec3 local = n.localPosition();
        n.SetLocalPosition(Vec3(local.x, A * valueY + (std::abs(A / L) + 1) * L, local.z));
    }
}

}  // namespace Project::Ui
