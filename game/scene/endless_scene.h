// The endless scene (build index kEndlessScene): the game scene's character, ghost, sound,
// camera and interface, without the game manager and the track. The character stands at the
// origin facing +z on a long floor while the scroller's plane carries blocks and gems
// towards it. A start button on the canvas starts the run; the pause button pauses it; the
// pause panel and the end panels each have a "Menu" button back to the main game.
//
// Node tree (roots, in order; names are unique):
//   Player        the runner; its PlayerMove is switched off, so it never moves on its own;
//                 the character carries EndlessBump
//   Ghost, Audio  as in the game scene
//   Plane         EndlessRun and PlaneScroll; child 0 Blocks (the block container)
//   Floor         a long static floor tile under the character and the blocks' path
//   Camera
//   Canvas        the game's interface, with BtnMenuOver beside BtnRestart, BtnMenuFail
//                 beside BtnRetry, then BtnEndlessPlay and PanelPause (PauseWindow:
//                 BtnResume and BtnMenuPause) placed before TopBar
#pragma once

#include "engine/scene.h"
#include "game/scene/game_scene.h"

namespace Project::SceneData {

/// Name of the endless scene's start button.
inline constexpr const char* kEndlessPlayButton = "BtnEndlessPlay";
/// Names of the endless scene's buttons back to the main game: on the pause panel, the
/// game-over panel and the fail panel.
inline constexpr const char* kEndlessMenuFromPause = "BtnMenuPause";
inline constexpr const char* kEndlessMenuFromOver = "BtnMenuOver";
inline constexpr const char* kEndlessMenuFromFail = "BtnMenuFail";

/// The block templates of the endless scene: the game's blocks without their "stack" volume,
/// because the scroller itself scores each block that slides past (with the volume every
/// block would score twice). Static storage.
const std::vector<Engine::Template>& EndlessBlocks();

/// Fills `scene` with the endless scene.
void BuildEndlessScene(Engine::Scene& scene, const GameData& data);

}  // namespace Project::SceneData
