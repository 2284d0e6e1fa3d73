/*
 * Writes the camera's look from the stored level and the character's fever. Start sets the sky
 * once; Update then moves a single fever value towards 0 or 1 each frame and derives the tint and
 * the speed lines from it. Without a camera on the same node both do nothing.
 */
#include "game/flow/world_look.h"

#include <array>

#include "engine/camera.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "game/player/player_behavior.h"
#include "game/scene/keys.h"

namespace Project::Game {

using namespace Engine;

WorldLook::Sky WorldLook::SkyOf(int level) {
    static constexpr std::array<Sky, 5> kSkies{{
        {{0.84f, 0.92f, 1, 1}, {0.34f, 0.6f, 0.98f, 1}, {0.5f, 0.7f, 0.9f, 1}, 0.55f},   // morning
        {{1, 0.83f, 0.7f, 1}, {0.5f, 0.46f, 0.9f, 1}, {0.78f, 0.56f, 0.74f, 1}, 0.45f},  // sunset
        {{0.8f, 0.97f, 0.9f, 1}, {0.28f, 0.7f, 0.86f, 1}, {0.42f, 0.74f, 0.66f, 1}, 0.6f},   // mint
        {{0.93f, 0.82f, 0.99f, 1}, {0.34f, 0.34f, 0.8f, 1}, {0.56f, 0.5f, 0.82f, 1}, 0.4f},  // dusk
        {{1, 0.93f, 0.72f, 1}, {0.42f, 0.68f, 0.96f, 1}, {0.8f, 0.68f, 0.5f, 1}, 0.5f},  // golden
    }};
    const int n = static_cast<int>(kSkies.size());
    // The remainder of a negative number is negative in C++, hence the second step: -1 gives -1,
    // then 4, the last sky. Level 7 gives 2.
    return kSkies[static_cast<size_t>(((level % n) + n) % n)];
}

void WorldLook::Start() {
    auto* camera = node().Get<Camera>();
    if (!camera) return;
    const int level =
        runtime().store().HasKey(StoreKey::kLevel) ? runtime().store().GetInt(StoreKey::kLevel) : 0;
    const Sky sky = SkyOf(level);
    // Background and fog share the horizon colour, so that distant things fade into the sky.
    camera->clearColor = sky.horizon;
    camera->fogColor = sky.horizon;
    camera->skyTopColor = sky.top;
    camera->hillColor = sky.hills;
    camera->cloudCover = sky.clouds;
    // The fever look only shows in a picture: where nothing draws, the frames skip it.
    if (!runtime().drawn) SetEnabled(false);
}

void WorldLook::Update() {
    auto* camera = node().Get<Camera>();
    if (!camera) return;
    const Player::PlayerBehavior* player = Player::PlayerBehavior::instance();
    const float goal = player && player->fear ? 1.0f : 0.0f;
    // Closes a share of the remaining gap: about 8% in a frame of 1/60 s. The clamp makes a frame
    // of 0.2 s or longer land on the goal instead of overshooting it.
    fever_ += (goal - fever_) * Clamp01(clock().deltaTime() * 5);
    camera->screenTint = Color{1, 0.5f, 0.16f, 0.2f * fever_};
    camera->speedLines = fever_;
}

}  // namespace Project::Game
