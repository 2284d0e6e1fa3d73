// The interface of the game scene, authored on the 1080 x 1920 reference canvas: the HUD
// (pause button, level line, fever bar, score, best score, lives), the game-over, fail and
// finish panels, and the gem counter, drawn last so that the flying gems and the count-up
// show above the finish panel.
//
// Node tree (names are unique; tests and tap drivers find nodes by them):
//   Canvas                      Canvas, UiInput
//     HUD
//       BtnPause                button (the pause handler is bound by the scene)
//       LevelText               "Level N"
//       FeverBar                track; child 0 FeverFill: white, empty (the fever meter's bar)
//       ScoreBoard              Score and the game-over ControlUIPanel; the bounce scales it
//         ScoreText
//       HighScore               the best-score line
//       HealthBar               empty: the character copies one healIMG per life into it
//     OverShade                 game-over backdrop (inactive)
//     PanelOver                 game-over window (inactive): BonusOver, BtnRestart
//     PanelFail                 fall-off panel (inactive): FailWindow > FailText, BtnRetry
//     PanelFinish               finish panel (inactive): FinishWindow > FinishTitle,
//                               LevelFinishText, Stars > Star0..2, BonusFinish, BtnNext
//     OverText                  the end panels' headline, over both windows: empty until the
//                               game over ("Game Over!!!", it pops in with that window) or the
//                               finish ("Score: N") writes it
//     TopBar
//       GemCounter              Gem; child 0 GemText, child 1 GemIcon (where the icons land)
//
// The game-over restart and the fall-off retry also bank the run's gems (Gem::OnOverPanel)
// before the scene reloads, so gems picked up in a lost run are kept.
//
// Sprites named here, for the renderer: "white" (plain), "panel_round", "button_round",
// "bar_round", "pause", "heart", "star", "gem".
#pragma once

#include "engine/curve.h"
#include "engine/node.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/scoring/gem.h"
#include "game/scoring/score.h"

namespace Project::SceneData {

/// What the rest of the scene wires to the interface.
struct Interface {
    Engine::NodeRef canvas;
    Engine::NodeRef btnpause;
    Engine::NodeRef panel_fail;
    Engine::NodeRef panel_finish;
    Engine::NodeRef panel_over;
    /// Holds the health icons; empty until the character fills it.
    Engine::NodeRef healbar;
    /// One health icon; child 0 shows the life. Static storage.
    const Engine::Template* healIMG = nullptr;
    /// The flying gem icon of the count-up. Static storage.
    const Engine::Template* gemimg = nullptr;
    /// The fever bar; child 0 is its fill image.
    Engine::NodeRef feverBar;
    Engine::Ref<Engine::Label> levelText;
    Engine::Ref<Scoring::Score> score;
    Engine::Ref<Scoring::Gem> gem;
};

/// Builds the interface under a new root "Canvas" of `scene`.
Interface BuildInterface(Engine::Scene& scene);

/// The pop-in of panels and stars: 0 at curve time 0, 1.1 at 0.6, 1 from 1 on.
Engine::Curve PanelPop();
/// The score's height bounce: 1 at curve times 0 and 1, 1.35 at 0.35.
Engine::Curve ScoreBounce();
/// The gem counter's bounce: 1 at curve times 0 and 1, 1.25 at 0.4.
Engine::Curve GemBounce();

}  // namespace Project::SceneData
