// The cards of a shared run, built into the game scene only when whoever runs the game asks
// for them (the runtime's host text ShareCards::kCards), so that a scene without them is
// the same node for node as before.
//
// Node tree added (names are unique):
//   PanelFinish, OverShade, PanelFail   each gets BtnShare* (caption "Share") and ShareNote*
//   Canvas
//     ChallengeCard      backdrop over the menu (inactive): ChallengeWindow > ChallengeTitle,
//                        ChallengeText, BtnRace
//     ResultCard         window over the end panels (inactive): ResultTitle, ResultCell<r><c>
//                        (5 rows of 3), ResultMargin, BtnShareBack, BtnResultClose
#pragma once

#include "engine/scene.h"

namespace Project::SceneData {

/// Builds the cards when the runtime's host asks for them; nothing otherwise.
void BuildShareCards(Engine::Scene& scene, Engine::Node& canvas);

}  // namespace Project::SceneData
