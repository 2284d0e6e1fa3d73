/*
 * Blends the camera between a rest pose, captured once in Start, and the shop pose, using one
 * progress value that Update steps towards 0 or 1.
 */
#include "game/customize/shop_stage.h"

#include <algorithm>

#include "engine/runtime.h"
#include "engine/time.h"

namespace Project::Customize {

using namespace Engine;

void ShopStage::Start() {
    if (!runtime().drawn) {
        SetEnabled(false);
        return;
    }
    if (Node* v = view.get()) {
        restPosition_ = v->localPosition();
        restRotation_ = v->localRotation();
    }
}

void ShopStage::Update() {
    Node* v = view.get();
    if (!v) return;
    const bool open = window.get() && window.get()->activeInHierarchy();
    const float goal = open ? 1.0f : 0.0f;
    // Only nodes found active are recorded, so one that was already off stays off when the window
    // closes.
    if (open && hidden_.empty())
        for (const NodeRef& ref : hide)
            if (Node* n = ref.get(); n && n->activeSelf()) {
                n->SetActive(false);
                hidden_.push_back(ref);
            }
    if (!open) {
        for (const NodeRef& ref : hidden_)
            if (Node* n = ref.get()) n->SetActive(true);
        hidden_.clear();
    }
    if (share_ == goal) return;  // at rest the camera is the game's alone
    // Eased on the unscaled clock, so the move takes the same time at any frame rate.
    const float step = std::min(clock().unscaledDeltaTime(), 0.1f) * 4;
    // Clamping lands exactly on 0 or 1, which the equality test above needs to end the move.
    share_ = goal > share_ ? std::min(goal, share_ + step) : std::max(goal, share_ - step);
    // Smoothstep: a share of 0.25 gives 0.15625, so the move starts and ends gently.
    const float t = share_ * share_ * (3 - 2 * share_);
    v->SetLocalPosition(Lerp(restPosition_, shopPosition, t));
    v->SetLocalRotation(Nlerp(restRotation_, shopRotation, t));
}

}  // namespace Project::Customize
