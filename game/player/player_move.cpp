#include "game/player/player_move.h"

#include <algorithm>

#include "engine/time.h"

namespace Project::Player {

using namespace Engine;

void PointTarget::hadMove(bool value) {
    hadmove = value;
    PlayerMove* move = PlayerMove::instance();
    move->targetRotation = move->targetRotation * AngleAxis(rot, kUp);
}

// The runner reaches its waypoints in order, so the reached ones lead the list; dropping them
// from the front keeps a long track's list from being walked at every waypoint.
void PlayerMove::DropReached() {
    while (!listpos.empty() && listpos.front()->hadMove())
        listpos.pop_front();
}

void PlayerMove::Awake() {
    instance_ = this;
}

void PlayerMove::OnDestroy() {
    if (instance_ == this) instance_ = nullptr;
}

void PlayerMove::Start() {
    targetRotation = Identity();
}

PointTarget* PlayerMove::FindPos() const {
    for (auto& p : listpos)
        if (!p->hadMove()) return p.get();
    return nullptr;
}

void PlayerMove::Update() {
    if (!isRun) return;
    Node& self = node();
    float dt = clock().deltaTime();
    PointTarget* target = FindPos();

    if (!RotationsEqual(self.rotation(), targetRotation))
        self.SetRotation(Nlerp(self.rotation(), targetRotation, Speed() * 0.45f * dt));

    if (!target) {
        self.Translate(self.forward() * Speed() * dt);
        return;
    }
    // Landing on a waypoint takes this frame; marking it reached takes the next.
    if (Distance(self.position(), target->pos) > 0)
        self.SetPosition(MoveTowards(self.position(), target->pos, dt * Speed()));
    else {
        target->hadMove(true);
        DropReached();
    }
}

Sequence PlayerMove::PlayerMoveBack() {
    isRun = false;
    float elapsed = 0;
    do {
        if (clock().timeScale() > 0) {
            float dt = clock().deltaTime();
            node().Translate(-node().forward() * 3.0f * dt);
            elapsed += dt;
        }
        co_await NextFrame();
    } while (elapsed < 1);
    isRun = true;
    clock().SetTimeScale(0.1f);
    co_await WaitRealtime(1.5f);
    clock().SetTimeScale(1);
}

}  // namespace Project::Player
