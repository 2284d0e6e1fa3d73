/*
 * Start reads the stored level once and paints its sky on the camera of the same node. Update then
 * eases fever_ towards 1 or 0 after the player's fever flag, and that one value drives both the
 * tint and the speed streaks. Without a camera neither does anything.
 */
#include "game/flow/world_look.h"

#include <algorithm>

#include "engine/camera.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "game/base/keys.h"
#include "game/player/player_behavior.h"

namespace Project::Flow {

using namespace Engine;

const WorldLook::Sky* WorldLook::SkyOf(int level) const {
    if (skies.empty()) return nullptr;
    // With 5 levels per sky, level 12 falls in band 2; if there are only two skies, index 1 is
    // used.
    const int band = std::max(level, 0) / std::max(levelsPerSky, 1);
    return &skies[static_cast<size_t>(std::min(band, static_cast<int>(skies.size()) - 1))];
}

void WorldLook::Start() {
    auto* camera = node().Get<Camera>();
    if (!camera) return;
    const int level = runtime().store().HasKey(Base::StoreKey::kLevel)
                          ? runtime().store().GetInt(Base::StoreKey::kLevel)
                          : 0;
    if (const Sky* sky = SkyOf(level)) {
        camera->clearColor = sky->horizon;
        camera->fogColor = sky->horizon;
        camera->skyTopColor = sky->top;
        camera->hillColor = sky->hills;
        camera->cloudCover = sky->clouds;
    }
    // The fever look only shows in a picture: where nothing draws, the frames skip it.
    if (!runtime().drawn) SetEnabled(false);
}

void WorldLook::Update() {
    auto* camera = node().Get<Camera>();
    if (!camera) return;
    const Player::PlayerBehavior* player = Player::PlayerBehavior::instance();
    const float goal = player && player->fever ? 1.0f : 0.0f;
    // A 0.02 s frame closes a tenth of the gap; the clamp keeps frames over 0.2 s from
    // overshooting.
    fever_ += (goal - fever_) * Clamp01(clock().deltaTime() * 5);
    camera->screenTint = Color{1, 0.5f, 0.16f, 0.2f * fever_};
    camera->speedLines = fever_;
}

}  // namespace Project::Flow
