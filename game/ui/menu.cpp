#include "game/ui/menu.h"

#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "game/flow/game_manager.h"

namespace Project::Ui {

using namespace Engine;

// --- ButtonPlay --------------------------------------------------------------------

void ButtonPlay::Start() {
    if (node().childCount() == 0) return;  // the layout needs the image as child 0
    Node& image = node().child(0);
    ImageRect_ = image.Get<RectNode>();
    child0posY_ = image.localPosition().y;
}

// Height v from the curve, width 1 / v; at v = 1 the image stands at its rest height c, and
// it rises towards 1.5 c as v drops towards 0. The curve time wraps only once it is past 1,
// so a time of exactly 1 is shown for one frame.
void ButtonPlay::Update() {
    if (stopUpdate_) return;
    RectNode* rect = ImageRect_.get();
    if (!rect) return;
    time_ += clock().deltaTime() * 0.5f;
    float v = sizeYchild0.Evaluate(time_);
    float c = child0posY_;
    Node& image = rect->node();
    image.SetLocalPosition(Vec3(0, 1.5f * c - 0.5f * c * v, 0));
    Vec3 scale(1 / v, v, 1);
    image.SetLocalScale(scale);
    if (image.childCount() > 0)
        for (Node* counter : image.child(0).children())
            counter->SetLocalScale(Vec3(2) - scale);
    if (time_ > 1) time_ = 0;
}

void ButtonPlay::OnButtonClick() {
    if (Flow::GameManager* manager = Flow::GameManager::instance()) manager->IsPlay();
    if (Button* button = node().Get<Button>()) button->SetEnabled(false);
    stopUpdate_ = true;
    if (Node* menu = panelMenu.get()) menu->SetActive(false);
    for (Node* child : node().children())
        scene().Destroy(*child);
    scene().Destroy(node(), 1);
}

// --- PauseMenu ---------------------------------------------------------------------

void PauseMenu::OnButtonPause() {
    if (clock().timeScale() < 1) return;
    clock().SetTimeScale(0);
    if (ControlUIPanel* p = panel()) p->OnButtonOpen();
}

void PauseMenu::OnButtonResume() {
    if (ControlUIPanel* p = panel()) p->OnButtonClose();
    clock().SetTimeScale(1);
}

// --- BackForAndroid ----------------------------------------------------------------

void BackForAndroid::Update() {
    const Input& in = runtime().input;
    if (in.platform() != Platform::Android || !in.backHeld()) return;
    for (const Ref<ControlUIPanel>& ref : uipanels)
        if (ControlUIPanel* p = ref.get(); p && p->isOpen()) p->OnButtonClose();
}

// --- ObjectRotZ --------------------------------------------------------------------

// World rotation times R equals the parent's rotation times (local times R), so turning the
// local rotation on the right turns the node about its own back axis.
void ObjectRotZ::Update() {
    Node& n = node();
    n.SetLocalRotation(n.localRotation() * AngleAxis(kStep, Vec3(0, 0, -1)));
}

}  // namespace Project::Ui
