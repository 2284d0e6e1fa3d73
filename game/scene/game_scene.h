// The game's scenes, by build index, and the data assets they are built with.
#pragma once

#include <vector>

#include "engine/runner.h"
#include "game/data/body.h"
#include "game/data/level.h"

namespace Project::SceneData {

/// Data assets loaded (and validated) before any scene is built.
struct GameData {
    Data::LevelAble levels;
    Data::BodyCatalogue bodies;
};

/// Build index of the main game scene.
inline constexpr int kGameScene = 0;
/// Build index of the endless scene: blocks slide towards a standing character.
inline constexpr int kEndlessScene = 1;

/// Every scene of the game in build-index order. `data` must outlive the runner.
std::vector<Engine::SceneDefinition> Scenes(const GameData& data);

/// Fills `scene` with the main game scene: manager, track root, runner and character,
/// camera and interface.
void BuildGameScene(Engine::Scene& scene, const GameData& data);

}  // namespace Project::SceneData
