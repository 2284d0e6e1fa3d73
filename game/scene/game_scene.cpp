#include "game/scene/game_scene.h"

#include "engine/camera.h"
#include "engine/ui.h"
#include "game/base/keys.h"
#include "game/customize/shop_stage.h"
#include "game/feedback/list_audio.h"
#include "game/flow/game_manager.h"
#include "game/flow/scenery.h"
#include "game/flow/world_look.h"
#include "game/player/character_pose.h"
#include "game/player/fever_meter.h"
#include "game/player/player_behavior.h"
#include "game/player/player_move.h"
#include "game/scene/content.h"
#include "game/scene/endless_scene.h"
#include "game/scene/feedback_ui.h"
#include "game/scene/interface.h"
#include "game/scene/menu_ui.h"
#include "game/scene/scene_parts.h"
#include "game/scene/share_ui.h"
#include "game/scene/shop_ui.h"
#include "game/scene/themes.h"
#include "game/track/ground.h"
#include "game/ui/in_run_controls.h"

namespace Project::SceneData {

using namespace Engine;

void BuildGameScene(Scene& scene, const GameData& data) {
    const Content& content = GetContent();

    Node& managerNode = Make(scene, "GameManager");
    auto& manager = managerNode.Add<Flow::GameManager>();
    manager.levels = &data.levels;

    RunnerParts runner = MakeRunner(scene, content);
    Player::PlayerBehavior& player = runner.behavior;
    player.bodyClone = MakeGhost(scene, content).ref();
    player.materialClone = content.materialClone;
    player.listaudio = &MakeAudio(scene);

    Node& track = Make(scene, "Track");
    auto& ground = track.Add<Track::Ground>();
    ground.listground = content.Segments();
    ground.listrails = {&content.rails};
    ground.finishground = &content.finish;
    for (const Template& t : content.blocks)
        ground.listblocks.push_back(&t);
    for (const Template& t : content.gems)
        ground.gems.push_back(&t);
    ground.player = &runner.move;

    // The camera hangs on a pivot at the character's middle: the run's camera follows the
    // pivot, and at the finish the pivot's turn swings the camera round the character.
    Node& pivot = Make(scene, "Camera", nullptr, Vec3(0, 1.5f, 0));
    Node& camera = Make(scene, "View", &pivot, Vec3(0, 4, -7.5f), Euler(24, 0, 0));
    camera.Add<Camera>();
    camera.Add<Flow::WorldLook>().skies = LevelSkies();
    // The world round the track in the theme of the stored level: props on the segments
    // (dressed once the track is built) and the land far below, which follows the camera.
    const int level = scene.runtime().store().HasKey(Base::StoreKey::kLevel)
                          ? scene.runtime().store().GetInt(Base::StoreKey::kLevel)
                          : 0;
    auto& scenery = track.Add<Flow::Scenery>();
    scenery.track = track.ref();
    scenery.runningFloor = content.runningFloor;
    scenery.runningKerb = content.runningKerb;
    scenery.start = content.startMarks;
    DressTrack(scenery, level);
    AddGroundBelow(pivot, ThemeOfLevel(level), kGroundBelow + pivot.localPosition().y);
    if (auto* pose = runner.behavior.node().Get<Player::CharacterPose>())
        pose->camera = camera.ref();
    // The sun turns with the camera, so the side the player sees is lit on every heading.
    Make(scene, "Sun", &camera, Vec3(0), Euler(26, 30, 0)).Add<DirectionalLight>();
    player.camTrans = pivot.ref();

    Interface ui = BuildInterface(scene);
    MenuRefs menu = BuildMenu(scene, ui);
    ShopRefs shop = BuildShop(scene, ui, data.bodies);
    // While the shop is open, the equipped body turns round in front of the camera.
    if (auto* pose = runner.behavior.node().Get<Player::CharacterPose>(); pose && shop.panel)
        pose->showcase = shop.panel->ref();
    if (shop.control) {
        // The camera drops and comes nearer, so the character shows above the shop's window.
        auto& stage = shop.control->node().Add<Customize::ShopStage>();
        stage.window = shop.panel ? shop.panel->ref() : NodeRef();
        stage.view = camera.ref();
        stage.shopPosition = Vec3(0, 1.3f, -7.8f);
        stage.shopRotation = Euler(29, 0, 0);
        if (Node* canvas = ui.canvas.get())
            if (Node* menuPanel = canvas->FindChild("PanelMenu"))
                for (const char* name : {"MenuTitle", "MenuSpinLeft", "MenuSpinRight"})
                    if (Node* n = menuPanel->FindChild(name)) stage.hide.push_back(n->ref());
    }
    // The back key closes the panels a player opens from the menu: settings and shop.
    if (Ui::BackForAndroid* back = menu.backKey.get()) back->uipanels.push_back(shop.control);
    manager.levelText = ui.levelText;
    player.btnpause = ui.btnpause;
    player.panel_fail = ui.panel_fail;
    player.healbar = ui.healbar;
    player.healIMG = ui.healIMG;
    ui.feverBar->Add<Player::FeverMeter>();
    BuildFeedback(scene, ui, camera, pivot, player.bodyClone);
    KeepScoreClear(scene, ui, camera);
    if (Node* hud = ui.btnpause ? ui.btnpause->parent() : nullptr) {
        auto& controls = hud->Add<Ui::InRunControls>();
        controls.menu = menu.panelMenu;
        controls.controls = {ui.btnpause, ui.healbar, ui.feverBar, ui.score->node().ref()};
    }
    if (Node* canvas = ui.canvas.get()) BuildShareCards(scene, *canvas);
}

std::vector<SceneDefinition> Scenes(const GameData& data) {
    // Each builder holds data by reference and reads it when it runs, so the caller must keep it
    // alive. Keep the order in step with the scene build indices.
    return {{"game", [&data](Scene& s) { BuildGameScene(s, data); }},
            {"endless", [&data](Scene& s) { BuildEndlessScene(s, data); }}};
}

}  // namespace Project::SceneData
