// The start menu, the settings panel and the pause panel of the game scene, authored on the
// 1080 x 1920 reference canvas, and the back key that closes the pop-ups.
//
// Node tree under the interface's canvas, placed right after the HUD so that the menu covers
// the HUD (the pause button takes no taps until the play button has hidden the menu) and the
// end panels drawn later stay above all of it:
//   PanelMenu                   start menu: full-screen tinted backdrop that takes taps
//     MenuTitle                 the game's name; MenuSpinLeft, MenuSpinRight spin beside it
//     PlayHalo                  spinning burst behind the play button
//     BtnPlay                   Button, ButtonPlay (no picture of its own)
//       PlayImage               child 0: the squashing picture
//         PlayContent           child 0: its children are counter-scaled
//           PlayText            "PLAY"
//     BtnSettings               opens PanelSettings
//     BtnEndless                loads the endless scene
//   PanelSettings               ControlUIPanel, GameSetting (active, draws nothing itself)
//     SettingsShade             backdrop (inactive)
//     SettingsWindow            (inactive) SettingsTitle, SoundLabel, ToggleSound,
//                               HapticLabel, ToggleHaptic, BtnSettingsClose
//   PanelPause                  PauseMenu, ControlUIPanel (active, draws nothing itself)
//     PauseShade                backdrop (inactive)
//     PauseWindow               (inactive) PauseTitle, BtnResume, BtnMenuPause (back to the
//                               start menu)
//   BackKey                     BackForAndroid over the settings panel (the game scene adds
//                               the shop to its list)
//
// A toggle's child 0 is its knob, shown while the toggle is on.
//
// Sprites named here, beyond the interface's: "sunburst", "settings".
#pragma once

#include "engine/node.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/scene/interface.h"
#include "game/ui/control_ui_panel.h"
#include "game/ui/game_setting.h"
#include "game/ui/menu.h"

namespace Project::SceneData {

/// What the menu builder made, for the scene and for tests.
struct MenuRefs {
    Engine::NodeRef panelMenu;
    Engine::Ref<Ui::ButtonPlay> play;
    Engine::Ref<Engine::Button> btnSettings;
    Engine::Ref<Engine::Button> btnEndless;
    Engine::Ref<Ui::ControlUIPanel> settingsPanel;
    Engine::Ref<Ui::GameSetting> gameSetting;
    Engine::Ref<Engine::Toggle> toggleSound;
    Engine::Ref<Engine::Toggle> toggleHaptic;
    Engine::Ref<Ui::PauseMenu> pause;
    Engine::Ref<Ui::ControlUIPanel> pausePanel;
    Engine::Ref<Engine::Button> btnResume;
    Engine::Ref<Ui::BackForAndroid> backKey;
};

/// Builds the menu, settings and pause panels under `ui.canvas` and binds the HUD's pause
/// button to the pause panel.
MenuRefs BuildMenu(Engine::Scene& scene, const Interface& ui);

/// The pause panel alone, for a scene without the start menu.
struct PauseRefs {
    Engine::Ref<Ui::PauseMenu> pause;
    Engine::Ref<Ui::ControlUIPanel> panel;
    Engine::Ref<Engine::Button> btnResume;
    /// PauseWindow, which holds PauseTitle and BtnResume.
    Engine::NodeRef window;
};

/// Builds "PanelPause" (as in the menu's tree) under `ui.canvas`, right after the HUD, and
/// binds the HUD's pause button to it.
PauseRefs BuildPausePanel(Engine::Scene& scene, const Interface& ui);

/// The pause panel's way back to the start menu in the game scene.
inline constexpr const char* kPauseMenu = "BtnMenuPause";

/// The way back to the main game's start menu: a "Menu" button beside the window's own
/// button (`beside`), the two sharing the window's bottom row, the window's own on the left.
/// It banks the gems picked up so far, as the end panels' buttons do, and loads the main
/// game, which opens on its start menu.
void AddMenuButton(Engine::Scene& scene, Engine::Node& window, const char* beside, const char* name,
                   Scoring::Gem& gem);

/// The play button's idle height factor: 1 -> 1.12 -> 0.9 -> 1 over curve time 0..1, flat at
/// every key, so it stays within [0.9, 1.12] and never reaches 0.
Engine::Curve PlayIdle();

}  // namespace Project::SceneData
