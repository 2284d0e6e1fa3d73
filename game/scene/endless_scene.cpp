#include "game/scene/endless_scene.h"

#include <string>

#include "engine/camera.h"
#include "engine/media.h"
#include "engine/physics.h"
#include "engine/ui.h"
#include "game/base/keys.h"
#include "game/flow/scenery.h"
#include "game/flow/world_look.h"
#include "game/player/fever_meter.h"
#include "game/scene/content.h"
#include "game/scene/feedback_ui.h"
#include "game/scene/interface.h"
#include "game/scene/menu_ui.h"
#include "game/scene/scene_parts.h"
#include "game/scene/themes.h"
#include "game/scene/ui_parts.h"
#include "game/track/plane_scroll.h"
#include "game/ui/game_setting.h"

namespace Project::SceneData {

using namespace Engine;

namespace {

// The floor runs from behind the camera to past the far end where blocks appear.
constexpr float kFloorBack = -30, kFloorFront = 510;
constexpr float kFloorThickness = 0.5f;

MaterialRef FlatMaterial(const char* name, Color color) {
    MaterialRef m = MakeMaterial(name, color);
    m->outline = false;  // the kerbs draw the floor's edges
    return m;
}

void AddBoxMesh(Node& node, Vec3 centre, Vec3 size, const MaterialRef& material) {
    auto& mesh = node.Add<MeshRenderer>();
    mesh.shape = MeshShape::Box;
    mesh.meshOffset = centre;
    mesh.meshSize = size;
    mesh.SetMaterial(material);
}

// The floor in the colours of the main game's track, with kerbs along both edges and a
// darker underside, so the endless mode reads as the same world. The floor lies still (the
// blocks come to the runner), so its top and kerbs are plain: bands that stood still under
// a running character would say it is standing.
Node& BuildFloor(Scene& scene) {
    static const MaterialRef top = FlatMaterial("floor", Color{0.97f, 0.9f, 0.96f, 1});
    static const MaterialRef kerb = FlatMaterial("kerb", Color{1, 0.3f, 0.4f, 1});
    static const MaterialRef under = FlatMaterial("under", Color{0.55f, 0.45f, 0.75f, 1});
    constexpr float kKerbWidth = 0.32f, kKerbHeight = 0.12f;
    float length = kFloorFront - kFloorBack;
    Node& floor = Make(scene, "Floor", nullptr, Vec3(0, 0, (kFloorBack + kFloorFront) / 2));
    floor.SetTag(Base::SceneTag::kGround);
    Vec3 centre(0, -kFloorThickness / 2, 0), size(kTrackWidth, kFloorThickness, length);
    auto& box = floor.Add<BoxCollider>();
    box.center = centre;
    box.size = size;
    box.isGround = true;
    AddBoxMesh(floor, centre, size, top);
    AddBoxMesh(Make(scene, "under", &floor), Vec3(0, -kFloorThickness - 0.4f, 0),
               Vec3(kTrackWidth - 0.6f, 0.8f, length - 0.2f), under);
    for (float x : {-(kTrackWidth - kKerbWidth) / 2, (kTrackWidth - kKerbWidth) / 2})
        AddBoxMesh(Make(scene, "kerb", &floor), Vec3(x, kKerbHeight / 2 - 0.02f, 0),
                   Vec3(kKerbWidth, kKerbHeight, length), kerb);
    return floor;
}

// The plane at the origin facing +z with its block container as child 0. The run control
// comes first so that each physics step it can stop the scroller before the scroller runs.
Track::EndlessRun& BuildPlane(Scene& scene, const Content& content) {
    Node& plane = Make(scene, "Plane");
    auto& run = plane.Add<Track::EndlessRun>();
    auto& scroll = plane.Add<Track::PlaneScroll>();
    Make(scene, "Blocks", &plane);
    for (const Template& t : EndlessBlocks())
        scroll.listblocks.push_back(&t);
    scroll.gem = &content.gems.front();
    return run;
}

// A large button low in the middle of the screen, drawn below the gem counter (before
// TopBar) so that the count-up's flying gems still show above it.
void BuildStartButton(Scene& scene, Node& canvas, Track::EndlessRun& run) {
    Node& node = Make(scene, kEndlessPlayButton, &canvas);
    auto& rect = node.Add<RectNode>();
    rect.SetAnchors(Vec2(0.5f, 0), Vec2(0.5f, 0));
    rect.sizeDelta = Vec2(620, 200);
    rect.SetAnchoredPosition(Vec2(0, 420));
    auto& image = node.Add<Image>();
    image.sprite = "button_round";
    image.color = Color{0.20f, 0.78f, 0.52f, 1};
    auto& button = node.Add<Button>();
    button.onClick.push_back([ref = Ref<Track::EndlessRun>(&run)] {
        if (Track::EndlessRun* r = ref.get()) r->OnButtonPlay();
    });

    Node& caption = Make(scene, std::string(kEndlessPlayButton) + "Text", &node);
    auto& captionRect = caption.Add<RectNode>();
    captionRect.SetAnchors(Vec2(0), Vec2(1));
    captionRect.sizeDelta = Vec2(0);
    captionRect.SetAnchoredPosition(Vec2(0));
    auto& label = caption.Add<Label>();
    label.text = "Play";
    label.fontSize = 80;
    label.color = Color{1, 1, 1, 1};

    if (Node* top = canvas.FindChild("TopBar")) node.SetSiblingIndex(top->siblingIndex());
    run.startButton = node.ref();
}

// Strips the "stack" volume from a block copy; everything else of the block stays.
Template WithoutStackVolume(const Template& block) {
    return {block.name, block.pose, [build = block.build](Node& root) {
                if (build) build(root);
                if (Node* stack = root.FindChild("stack")) stack->SetActive(false);
            }};
}

}  // namespace

const std::vector<Template>& EndlessBlocks() {
    static const std::vector<Template> blocks = [] {
        std::vector<Template> out;
        for (const Template& t : GetContent().blocks)
            out.push_back(WithoutStackVolume(t));
        return out;
    }();
    return blocks;
}

namespace {

// The endless mode has no settings panel of its own, but the player's stored choice of sound
// and vibration must hold here too: the same GameSetting, with toggles nobody sees.
void ApplyStoredSettings(Scene& scene) {
    Node& host = Make(scene, "Settings");
    auto& setting = host.Add<Ui::GameSetting>();
    auto& sound = Make(scene, "ToggleSound", &host).Add<Toggle>();
    auto& haptic = Make(scene, "ToggleHaptic", &host).Add<Toggle>();
    setting.sound = &sound;
    setting.haptic = &haptic;
    sound.onValueChanged.push_back([&setting] { setting.OnChangeSoundValue(); });
    haptic.onValueChanged.push_back([&setting] { setting.OnChangeHapticValue(); });
}

// The pause panel, drawn over everything but the gem counter, and a way back to the main
// game from it and from the end panels.
void BuildPauseAndWayBack(Scene& scene, const Interface& ui) {
    Scoring::Gem* gem = ui.gem.get();
    Node* over = ui.panel_over.get();
    Node* fail = ui.panel_fail.get();
    if (!gem || !over || !fail) return;
    PauseRefs pause = BuildPausePanel(scene, ui);
    // Over the start button too, which the pause button can be tapped before.
    Node* canvas = ui.canvas.get();
    Node* top = canvas ? canvas->FindChild("TopBar") : nullptr;
    if (Ui::ControlUIPanel* panel = pause.panel.get(); panel && top) {
        panel->node().SetSiblingIndex(canvas->childCount());
        top->SetSiblingIndex(canvas->childCount());
    }
    scene.BeginBuild();
    if (Node* window = pause.window.get())
        AddMenuButton(scene, *window, "BtnResume", kEndlessMenuFromPause, *gem);
    AddMenuButton(scene, *over, "BtnRestart", kEndlessMenuFromOver, *gem);
    if (Node* window = fail->FindChild("FailWindow"))
        AddMenuButton(scene, *window, "BtnRetry", kEndlessMenuFromFail, *gem);
    scene.EndBuild();
}

}  // namespace

void BuildEndlessScene(Scene& scene, const GameData& /*data*/) {
    const Content& content = GetContent();

    RunnerParts runner = MakeRunner(scene, content);
    runner.move.SetEnabled(false);  // the character stands; the plane moves
    Player::PlayerBehavior& player = runner.behavior;
    player.node().Add<Track::EndlessBump>();
    player.bodyClone = MakeGhost(scene, content).ref();
    player.materialClone = content.materialClone;
    player.listaudio = &MakeAudio(scene);

    Track::EndlessRun& run = BuildPlane(scene, content);
    Node& floor = BuildFloor(scene);
    // The endless mode's own world: candy props sliding past with the plane's travel, sugar
    // mountains far off and pink land below.
    auto& scenery = floor.Add<Flow::Scenery>();
    scenery.scroller = run.node().ref();
    DressEndless(scenery, floor, floor.localPosition().z);
    AddGroundBelow(floor, EndlessTheme(), kGroundBelow);

    // The game scene's camera: behind and above the character, looking down the floor.
    Node& camera = Make(scene, "Camera", nullptr, Vec3(0, 5.5f, -7.5f), Euler(24, 0, 0));
    camera.Add<Camera>();
    camera.Add<Flow::WorldLook>().skies = {EndlessTheme().sky};
    // The sun turns with the camera, so the side the player sees is lit on every heading.
    Make(scene, "Sun", &camera, Vec3(0), Euler(26, 30, 0)).Add<DirectionalLight>();
    player.camTrans = camera.ref();

    Interface ui = BuildInterface(scene);
    if (Label* level = ui.levelText.get()) level->text = "Endless";
    player.btnpause = ui.btnpause;
    player.panel_fail = ui.panel_fail;
    player.healbar = ui.healbar;
    player.healIMG = ui.healIMG;
    ui.feverBar->Add<Player::FeverMeter>();
    BuildStartButton(scene, *ui.canvas, run);
    BuildPauseAndWayBack(scene, ui);
    ApplyStoredSettings(scene);
    BuildFeedback(scene, ui, camera, camera, player.bodyClone);
    KeepScoreClear(scene, ui, camera);
}

}  // namespace Project::SceneData
