/*
 * Turns the stored level number into a built track and a set running speed when the scene starts,
 * then leaves the runner waiting until IsPlay. Start needs the catalogue pointer and the Ground
 * and PlayerMove instances to be in place already, as it uses them unchecked.
 */
#include "game/flow/game_manager.h"

#include <string>

#include "engine/runtime.h"
#include "game/base/keys.h"
#include "game/player/player_behavior.h"
#include "game/player/player_move.h"
#include "game/track/ground.h"

namespace Project::Flow {

using Player::PlayerBehavior;
using Player::PlayerMove;
using Track::Ground;

void GameManager::Awake() {
    instance_ = this;
}

void GameManager::OnDestroy() {
    // A newer manager may have taken the slot already; it must not be cleared then.
    if (instance_ == this) instance_ = nullptr;
}

void GameManager::Start() {
    auto& store = runtime().store();
    clock().SetTimeScale(1);
    if (!store.HasKey(Base::StoreKey::kLevel)) store.SetInt(Base::StoreKey::kLevel, 0);
    int level = store.GetInt(Base::StoreKey::kLevel);
    runtime().log.Write(std::to_string(level));
    LoadLevel(levels->GetLevel(level));
    if (Engine::Label* label = levelText.get()) label->text = "Level " + std::to_string(level);
}

// The speed goes first: the track build takes it as the base speed of the speed pulse.
void GameManager::LoadLevel(const Data::Level& level) {
    // Every track setting has to be written before Instantiate, which builds from them.
    Ground& ground = *Ground::instance();
    ground.lengthGround = level.lengthGround;
    ground.minblocks = level.minBlocks;
    ground.maxblocks = level.maxBlocks;
    ground.gemPercent = static_cast<float>(level.gemPercent);
    ground.railGround = level.railGround;
    PlayerMove::instance()->Speed(level.playerSpeed + 0.5f);
    ground.Instantiate();
}

void GameManager::IsPlay() {
    PlayerBehavior::instance()->SetRun();
    Ground::instance()->isRun = true;
}

void GameManager::IsStop() {
    PlayerMove::instance()->isRun = false;
    Ground::instance()->isRun = false;
}

void SceneRestart::OnRestartScene() {
    // The new scene's Start reads the store again, so a level number changed during the run takes
    // effect here.
    runtime().LoadScene(runtime().activeSceneIndex());
}

}  // namespace Project::Flow
