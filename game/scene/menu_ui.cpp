#include "game/scene/menu_ui.h"

#include <optional>

#include <string>
#include <utility>

#include "engine/runtime.h"
#include "game/scene/game_scene.h"
#include "game/scene/ui_parts.h"

namespace Project::SceneData {

using namespace Engine;

namespace {

// The start menu's faint blue backdrop: light enough that the runner standing in the
// middle of the screen shows in its own colours.
constexpr Color kMenuTint{0.25f, 0.62f, 1, 0.12f};
// The play button stands below the runner, which faces the player from the middle of the
// screen, with the menu's other buttons in two rows under it.
constexpr Vec2 kPlayAt{0, -500};

// Spins a star of `size` at `position` of `parent` (not a tap target).
void MakeSpinner(Scene& scene, std::string name, Node& parent, const Placement& p,
                 std::string sprite, Color color) {
    Node& node = MakeRect(scene, std::move(name), parent, p);
    AddImage(node, std::move(sprite), color);
    node.Add<Ui::ObjectRotZ>();
}

// The play button: the node carries the button and ButtonPlay and has no picture of its
// own, so that only the squashing picture shows. The picture stands on the button's bottom
// edge (its pivot there), so it squashes down onto that edge and stretches up from it.
Ui::ButtonPlay& MakePlayButton(Scene& scene, Node& menu) {
    constexpr Vec2 kSize{440, 220};
    Node& node = MakeRect(scene, "BtnPlay", menu, At(kCentre, kPlayAt, kSize));
    node.Add<Button>();
    auto& play = node.Add<Ui::ButtonPlay>();
    play.panelMenu = &menu;
    play.sizeYchild0 = PlayIdle();

    Node& image = MakeRect(scene, "PlayImage", node,
                           At(kCentre, Vec2(0, -kSize.y / 2), kSize, Vec2(0.5f, 0)));
    AddImage(image, "button_round", kMint, true);
    Node& content = MakeRect(scene, "PlayContent", image, Fill());
    MakeLabel(scene, "PlayText", content, Fill(), "PLAY", 110, kWhite);
    return play;
}

struct Menu {
    Node* panel;
    Ui::ButtonPlay* play;
    Button* settings;
    Button* endless;
};

Menu BuildStartMenu(Scene& scene, Node& canvas) {
    Node& panel = MakeRect(scene, "PanelMenu", canvas, Fill());
    AddImage(panel, "white", kMenuTint, true);
    MakeLabel(scene, "MenuTitle", panel, At(kTop, Vec2(0, -520), Vec2(900, 380)),
              "<size=170>Squash</size><br><size=150>Dash</size>", 150, kInk);
    MakeSpinner(scene, "MenuSpinLeft", panel, At(kTop, Vec2(-400, -420), Vec2(120, 120)), "star",
                kGold);
    MakeSpinner(scene, "MenuSpinRight", panel, At(kTop, Vec2(400, -620), Vec2(90, 90)), "star",
                kCoral);
    MakeSpinner(scene, "PlayHalo", panel, At(kCentre, kPlayAt, Vec2(520, 520)), "sunburst",
                Color{1, 1, 1, 0.4f});
    Ui::ButtonPlay& play = MakePlayButton(scene, panel);
    Button& settings =
        MakeButton(scene, "BtnSettings", panel, At(kBottom, Vec2(-210, 265), Vec2(380, 130)), kSky,
                   "Settings", 68);
    Button& endless =
        MakeButton(scene, "BtnEndless", panel, At(kBottom, Vec2(210, 265), Vec2(380, 130)), kCoral,
                   "Endless", 68);
    return {&panel, &play, &settings, &endless};
}

// A switch: a track that takes the taps, with its knob (child 0, the toggle's graphic) shown
// while it is on. Both switches start on.
Toggle& MakeSwitch(Scene& scene, const std::string& name, Node& parent, Vec2 position) {
    Node& node = MakeRect(scene, name, parent, At(kCentre, position, Vec2(200, 100)));
    AddImage(node, "bar_round", kSlot, true);
    auto& toggle = node.Add<Toggle>();
    Node& knob = MakeRect(scene, name + "Knob", node,
                          At(Vec2(1, 0.5f), Vec2(-8, 0), Vec2(84, 84), Vec2(1, 0.5f)));
    AddImage(knob, "bar_round", kMint);
    toggle.graphic = &knob;
    return toggle;
}

struct Settings {
    Ui::ControlUIPanel* panel;
    Ui::GameSetting* setting;
    Toggle* sound;
    Toggle* haptic;
};

// GameSetting sits on the host, which stays active from the scene's load on, so its start
// hook applies the stored switches before the first frame's play.
Settings BuildSettings(Scene& scene, Node& canvas, Button& open) {
    Node& host = MakeRect(scene, "PanelSettings", canvas, Fill());
    Node& shade = MakeShade(scene, "SettingsShade", host, Visibility::kHidden);
    Node& window =
        MakeWindow(scene, "SettingsWindow", host, Vec2(0), Vec2(820, 900), Visibility::kHidden);
    MakeLabel(scene, "SettingsTitle", window, At(kTop, Vec2(0, -130), Vec2(700, 140)), "Settings",
              100, kInk);
    MakeLabel(scene, "SoundLabel", window, At(kCentre, Vec2(-130, 110), Vec2(420, 110)), "Sound",
              76, kInk, TextAlign::Left);
    Toggle& sound = MakeSwitch(scene, "ToggleSound", window, Vec2(230, 110));
    MakeLabel(scene, "HapticLabel", window, At(kCentre, Vec2(-130, -60), Vec2(420, 110)),
              "Vibration", 76, kInk, TextAlign::Left);
    Toggle& haptic = MakeSwitch(scene, "ToggleHaptic", window, Vec2(230, -60));
    Button& close = MakeButton(scene, "BtnSettingsClose", window,
                               At(kBottom, Vec2(0, 150), Vec2(460, 150)), kMint, "Close", 72);

    auto& panel = host.Add<Ui::ControlUIPanel>();
    SetUpPopup(panel, window, shade);
    panel.btnopen = &open;
    panel.btnclose = &close;
    open.onClick.push_back(Bind(panel, &Ui::ControlUIPanel::OnButtonOpen));
    close.onClick.push_back(Bind(panel, &Ui::ControlUIPanel::OnButtonClose));

    auto& setting = host.Add<Ui::GameSetting>();
    setting.sound = &sound;
    setting.haptic = &haptic;
    sound.onValueChanged.push_back(Bind(setting, &Ui::GameSetting::OnChangeSoundValue));
    haptic.onValueChanged.push_back(Bind(setting, &Ui::GameSetting::OnChangeHapticValue));
    return {&panel, &setting, &sound, &haptic};
}

struct Pause {
    Ui::PauseMenu* pause;
    Ui::ControlUIPanel* panel;
    Button* resume;
    Node* window;
};

// The HUD's pause button is the panel's open button: it takes no clicks from the start of a
// pause until the panel has closed again.
Pause BuildPause(Scene& scene, Node& canvas, Button* pauseButton) {
    Node& host = MakeRect(scene, "PanelPause", canvas, Fill());
    Node& shade = MakeShade(scene, "PauseShade", host, Visibility::kHidden);
    Node& window =
        MakeWindow(scene, "PauseWindow", host, Vec2(0), Vec2(760, 640), Visibility::kHidden);
    MakeLabel(scene, "PauseTitle", window, At(kTop, Vec2(0, -150), Vec2(660, 160)), "Paused", 110,
              kInk);
    Button& resume = MakeButton(scene, "BtnResume", window,
                                At(kBottom, Vec2(0, 150), Vec2(460, 160)), kMint, "Resume", 80);

    auto& panel = host.Add<Ui::ControlUIPanel>();
    SetUpPopup(panel, window, shade);
    panel.btnopen = pauseButton;
    panel.btnclose = &resume;
    auto& pause = host.Add<Ui::PauseMenu>();
    resume.onClick.push_back(Bind(pause, &Ui::PauseMenu::OnButtonResume));
    if (pauseButton) pauseButton->onClick.push_back(Bind(pause, &Ui::PauseMenu::OnButtonPause));
    return {&pause, &panel, &resume, &window};
}

Button* PauseButton(const Interface& ui) {
    Node* node = ui.btnpause.get();
    return node ? node->Get<Button>() : nullptr;
}

// The menu layer goes right after the HUD; without a HUD, before the last child (TopBar).
int MenuLayer(const Interface& ui, const Node& canvas) {
    if (Node* pause = ui.btnpause.get();
        pause && pause->parent() && pause->parent()->parent() == &canvas)
        return pause->parent()->siblingIndex() + 1;
    return canvas.childCount() > 0 ? canvas.childCount() - 1 : 0;
}

}  // namespace

// Halves the width of the window's own button `beside`, moves it to the left and puts the
// new button on the right of the same row.
void AddMenuButton(Scene& scene, Node& window, const char* beside, const char* name,
                   Scoring::Gem& gem) {
    Node* own = window.FindChild(beside);
    std::optional<Placement> half = own ? SplitButtonRow(window, *own) : std::nullopt;
    if (!half) return;
    Button& menu = MakeButton(scene, name, window, *half, kCoral, "Menu", kHalfRowCaption);
    menu.onClick.push_back(Bind(gem, &Scoring::Gem::OnOverPanel));
    menu.onClick.push_back([&runtime = scene.runtime()] { runtime.LoadScene(kGameScene); });
}

Curve PlayIdle() {
    return Curve({{0, 1, 0, 0}, {0.3f, 1.12f, 0, 0}, {0.7f, 0.9f, 0, 0}, {1, 1, 0, 0}});
}

MenuRefs BuildMenu(Scene& scene, const Interface& ui) {
    Node* canvasNode = ui.canvas.get();
    if (!canvasNode) return {};
    Node& canvas = *canvasNode;
    int layer = MenuLayer(ui, canvas);

    scene.BeginBuild();
    Menu menu = BuildStartMenu(scene, canvas);
    Settings settings = BuildSettings(scene, canvas, *menu.settings);
    Pause pause = BuildPause(scene, canvas, PauseButton(ui));
    Node& back = scene.CreateNode("BackKey", &canvas);
    auto& backKey = back.Add<Ui::BackForAndroid>();
    // The pause panel is left to its resume button: closed by the back key it would leave
    // the clock at 0, and pausing (hence resuming) is refused while paused.
    backKey.uipanels = {settings.panel};

    menu.play->node().Get<Button>()->onClick.push_back(
        Bind(*menu.play, &Ui::ButtonPlay::OnButtonClick));
    menu.endless->onClick.push_back(
        [&runtime = scene.runtime()] { runtime.LoadScene(kEndlessScene); });
    for (Node* n : {menu.panel, &settings.panel->node(), &pause.panel->node(), &back})
        n->SetSiblingIndex(layer++);
    if (Scoring::Gem* gem = ui.gem.get())
        AddMenuButton(scene, *pause.window, "BtnResume", kPauseMenu, *gem);
    scene.EndBuild();

    MenuRefs out;
    out.panelMenu = menu.panel;
    out.play = menu.play;
    out.btnSettings = menu.settings;
    out.btnEndless = menu.endless;
    out.settingsPanel = settings.panel;
    out.gameSetting = settings.setting;
    out.toggleSound = settings.sound;
    out.toggleHaptic = settings.haptic;
    out.pause = pause.pause;
    out.pausePanel = pause.panel;
    out.btnResume = pause.resume;
    out.backKey = &backKey;
    return out;
}

PauseRefs BuildPausePanel(Scene& scene, const Interface& ui) {
    Node* canvas = ui.canvas.get();
    if (!canvas) return {};
    int layer = MenuLayer(ui, *canvas);
    scene.BeginBuild();
    Pause pause = BuildPause(scene, *canvas, PauseButton(ui));
    pause.panel->node().SetSiblingIndex(layer);
    scene.EndBuild();
    return {pause.pause, pause.panel, pause.resume, pause.window};
}

}  // namespace Project::SceneData
