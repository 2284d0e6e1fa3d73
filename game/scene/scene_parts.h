// Parts that the game's scenes share: the runner with the character, the ghost and the sound
// player, built the same way in the main game scene and in the endless scene. Internal to
// game/scene.
#pragma once

#include <string>

#include "engine/scene.h"
#include "game/feedback/list_audio.h"
#include "game/player/player_behavior.h"
#include "game/player/player_move.h"
#include "game/scene/content.h"

namespace Project::SceneData {

/// A new node named `name` under `parent` (null: a root) at a local position and rotation.
Engine::Node& Make(Engine::Scene& scene, std::string name, Engine::Node* parent = nullptr,
                   Engine::Vec3 position = Engine::Vec3(0),
                   Engine::Quat rotation = Engine::Identity());

/// The runner's path follower and the character on it.
struct RunnerParts {
    Player::PlayerMove& move;
    Player::PlayerBehavior& behavior;
};

/// The runner "Player" at the origin facing +z, with the character as its child 0 (collider,
/// physics body, animator, the pose, body node with the first body model, animated figure
/// with its feet and hands, gem effect). The pose turns to `camera` at the finish.
RunnerParts MakeRunner(Engine::Scene& scene, const Content& content);

/// The ghost "Ghost": BodyClone, its collider and body, and a ghost copy of the first body.
Engine::Node& MakeGhost(Engine::Scene& scene, const Content& content);

/// The sound player "Audio" with its clips and the vibration switch.
Feedback::ListAudio& MakeAudio(Engine::Scene& scene);

}  // namespace Project::SceneData
