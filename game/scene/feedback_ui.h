// The pieces of a run's feedback in the scene: a full-screen flash and a slow-motion vignette
// over the 3D world and under the HUD, the fever banner over the HUD, a line of what the run
// earned on the game-over and fail cards, the sparks of a hit, and the RunFeedback that
// drives them. Internal to game/scene.
//
// Node tree added under the interface's canvas:
//   Flash          (first child: under everything) a plain image, inactive at rest
//   Vignette       (second child) a soft dark frame, inactive at rest
//   FeverBanner    right after the HUD: inactive and empty until fever writes "FEVER!"
//   PanelOver > OverLine, PanelFail > FailWindow > FailLine   inactive until their card opens
// and a root "Feedback" with the RunFeedback and its child "HitSparks". The score's board
// gets a ScoreDodge.
//
// Sprites named here: "vignette".
#pragma once

#include "engine/node.h"
#include "engine/scene.h"
#include "game/feedback/run_feedback.h"
#include "game/scene/interface.h"

namespace Project::SceneData {

/// Builds the feedback of the scene's run over `ui`; `camera` carries the 3D camera and
/// `rig` the node that follows the character with it (the camera itself where none does);
/// `ghost` is the character's ghost.
Feedback::RunFeedback& BuildFeedback(Engine::Scene& scene, const Interface& ui,
                                     Engine::Node& camera, Engine::Node& rig,
                                     Engine::NodeRef ghost);

/// Keeps the run's score (`ui.score`'s node) clear of the next opening that `camera` shows.
void KeepScoreClear(Engine::Scene& scene, const Interface& ui, Engine::Node& camera);

}  // namespace Project::SceneData
