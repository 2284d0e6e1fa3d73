#include "game/scene/game_scene.h"

#include "engine/media.h"
#include "engine/physics.h"
#include "engine/ui.h"
#include "game/feedback/list_audio.h"
#include "game/flow/game_manager.h"
#include "game/player/fear.h"
#include "game/player/player_behavior.h"
#include "game/player/player_move.h"
#include "game/scene/content.h"
#include "game/scene/interface.h"
#include "game/scene/sounds.h"
#include "game/track/ground.h"

namespace Project::SceneData {

using namespace Engine;

namespace {

Node& Make(Scene& scene, std::string name, Node* parent = nullptr, Vec3 position = Vec3(0),
           Quat rotation = Identity()) {
    Node& n = scene.CreateNode(std::move(name), parent);
    n.setLocalPosition(position);
    n.setLocalRotation(rotation);
    return n;
}

struct Runner {
    Player::PlayerMove& move;
    Player::PlayerBehavior& behavior;
};

// The runner's root moves; its first child is the character, turned a quarter turn so that
// the character's thickness axis (local z) runs across the track. The character's child 0
// is the body node (turned so its z is up: its scale carries the height factor) and its
// child 1 the animated figure.
Runner MakeRunner(Scene& scene, const Content& content) {
    Node& root = Make(scene, "Player");
    auto& move = root.Add<Player::PlayerMove>();
    Node& character = Make(scene, "Character", &root, Vec3(0), AngleAxis(90, kUp));
    character.setTag("Player");
    auto& behavior = character.Add<Player::PlayerBehavior>();
    auto& box = character.Add<BoxCollider>();
    box.size = Vec3(2, 2, 2);
    box.center = Vec3(0, 1.3f, 0);
    character.Add<Rigidbody>();
    character.Add<Animator>();

    Node& body = Make(scene, "Body", &character, Vec3(0), AngleAxis(-90, kRight));
    Node& model = scene.Instantiate(content.body, body.position(), body.rotation(), &body);
    model.setLocalScale(Vec3(1));
    Node& figure = Make(scene, "Figure", &character);
    auto& skin = figure.Add<SkinnedMeshRenderer>();
    skin.meshSize = Vec3(0.5f, 0.35f, 0.5f);
    skin.meshOffset = Vec3(0, 0.3f, 0);
    skin.SetMaterial(MakeMaterial("figure", content.bodyColor));

    Node& sparkle = Make(scene, "GemSparkle", &character, Vec3(0, 1.5f, 0));
    auto& fx = sparkle.Add<ParticleEffect>();
    fx.playOnAwake = false;
    fx.duration = 0.5f;
    fx.color = Color{0.3f, 0.9f, 1, 1};

    behavior.body = body.ref();
    behavior.gemcollect = &fx;
    behavior.blockbreak = &content.blockBreak;
    return {move, behavior};
}

// The ghost stands 0.3 above the track like the character's collider, scaled by 0.01 so
// that a body model at 100 times (1, sizeZ, sizeY) has the character's size.
Node& MakeGhost(Scene& scene, const Content& content) {
    Node& ghost = Make(scene, "Ghost", nullptr, Vec3(0, 0.3f, 0));
    ghost.setLocalScale(Vec3(0.01f));
    auto& clone = ghost.Add<Player::BodyClone>();
    clone.triggerEmpty = content.triggerEmpty;
    clone.isTrigger = content.isTrigger;
    ghost.Add<BoxCollider>();
    ghost.Add<Rigidbody>();
    Node& model = scene.Instantiate(content.body, &ghost);
    model.setLocalScale(Vec3(100));
    if (auto* mesh = model.GetInChildren<MeshRenderer>()) {
        mesh->SetMaterial(content.materialClone);
        mesh->MaterialInstance(0)->color = content.materialClone->color;
    }
    return ghost;
}

Game::ListAudio& MakeAudio(Scene& scene) {
    Node& node = Make(scene, "Audio");
    auto& audio = node.Add<Game::ListAudio>();
    node.Add<AudioSource>();
    node.Add<AudioSource>();
    node.Add<Game::Virbrate>();
    const Sounds& s = GetSounds();
    audio.changeSize = s.changeSize;
    audio.hit = s.hit;
    audio.gemcollect = s.gemcollect;
    audio.gemui = s.gemui;
    audio.block = s.block;
    audio.blockbreak = s.blockbreak;
    audio.finish = s.finish;
    return audio;
}

}  // namespace

void BuildGameScene(Scene& scene, const GameData& data) {
    const Content& content = GetContent();

    Node& managerNode = Make(scene, "GameManager");
    auto& manager = managerNode.Add<GameManager>();
    manager.levels = &data.levels;

    Runner runner = MakeRunner(scene, content);
    Player::PlayerBehavior& player = runner.behavior;
    player.bodyClone = MakeGhost(scene, content).ref();
    player.materialClone = content.materialClone;
    player.listaudio = &MakeAudio(scene);

    Node& track = Make(scene, "Track");
    auto& ground = track.Add<Game::Ground>();
    ground.listground = content.Segments();
    ground.finishground = &content.finish;
    for (const Template& t : content.blocks) ground.listblocks.push_back(&t);
    for (const Template& t : content.gems) ground.gems.push_back(&t);
    ground.player = &runner.move;

    Node& camera = Make(scene, "Camera", nullptr, Vec3(0, 5.5f, -7.5f), Euler(24, 0, 0));
    player.camTrans = camera.ref();

    Interface ui = BuildInterface(scene);
    manager.levelText = ui.levelText;
    player.btnpause = ui.btnpause;
    player.panel_fail = ui.panel_fail;
    player.healbar = ui.healbar;
    player.healIMG = ui.healIMG;
    ui.feverBar->Add<UI::Fear>();
}

std::vector<SceneDefinition> Scenes(const GameData& data) {
    return {{"game", [&data](Scene& s) { BuildGameScene(s, data); }}};
}

}  // namespace Project::SceneData
