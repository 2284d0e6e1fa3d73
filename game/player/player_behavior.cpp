#include "game/player/player_behavior.h"

#include <string>

#include "engine/log.h"
#include "engine/runtime.h"
#include "game/player/player_move.h"

namespace Project::Player {

using namespace Engine;

void PlayerBehavior::Awake() { instance_ = this; }

void PlayerBehavior::OnDestroy() {
    if (instance_ == this) instance_ = nullptr;
}

void PlayerBehavior::Start() {
    speed = 1920.0f / static_cast<float>(input().screenHeight()) * 2.0f;
    runtime().log.Write(FormatNumber(speed));
}

void PlayerBehavior::Update() {
    Node& self = node();
    if (!gravity) {
        Vec3 p = self.position();
        self.setPosition(Vec3(p.x, 0, p.z));
    }
    if (!isRun_) return;
}

void PlayerBehavior::SetRun() { StartSequence(WaitRun()); }

Sequence PlayerBehavior::WaitRun() {
    co_await WaitSeconds(0.3f);
    Node& runner = *node().parent();
    while (!RotationsEqual(runner.rotation(), Identity())) {
        runner.setRotation(Nlerp(runner.rotation(), Identity(), clock().deltaTime() * 10));
        co_await NextFrame();
    }
    if (Node* cam = camTrans.get()) cam->SetParent(&runner, true);
    isRun_ = true;
    PlayerMove::instance()->isRun = true;
}

}  // namespace Project::Player
