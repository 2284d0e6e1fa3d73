/*
 * Start saves the controls' scales and zeroes them if the menu is showing; Update polls the menu
 * and restores them once, pairing by index.
 */
#include "game/ui/in_run_controls.h"

namespace Project::Ui {

using namespace Engine;

void InRunControls::Start() {
    Node* m = menu.get();
    if (!m || !m->activeInHierarchy()) return;
    hidden_ = true;
    scales_.clear();
    for (const NodeRef& control : controls) {
        Node* n = control.get();
        // A missing control still takes a slot, keeping later indices aligned.
        scales_.push_back(n ? n->localScale() : Vec3(1));
        if (n) n->SetLocalScale(Vec3(0));
    }
}

void InRunControls::Update() {
    if (!hidden_) return;
    if (Node* m = menu.get(); m && m->activeInHierarchy()) return;
    hidden_ = false;
    for (size_t i = 0; i < controls.size() && i < scales_.size(); ++i)
        if (Node* n = controls[i].get()) n->SetLocalScale(scales_[i]);
}

}  // namespace Project::Ui
