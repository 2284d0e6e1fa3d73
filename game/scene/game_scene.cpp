#include "game/scene/game_scene.h"

#include "engine/physics.h"
#include "engine/ui.h"
#include "game/flow/game_manager.h"
#include "game/player/player_behavior.h"
#include "game/player/player_move.h"
#include "game/scene/content.h"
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
// the character's thickness axis (local z) runs across the track.
Runner MakeRunner(Scene& scene) {
    Node& root = Make(scene, "Player");
    auto& move = root.Add<Player::PlayerMove>();
    Node& character = Make(scene, "Character", &root, Vec3(0), AngleAxis(90, kUp));
    character.setTag("Player");
    auto& behavior = character.Add<Player::PlayerBehavior>();
    auto& box = character.Add<BoxCollider>();
    box.size = Vec3(2, 2, 2);
    box.center = Vec3(0, 1.3f, 0);
    character.Add<Rigidbody>();
    Node& body = Make(scene, "Body", &character);
    Make(scene, "Figure", &character);
    behavior.body = body.ref();
    return {move, behavior};
}

}  // namespace

void BuildGameScene(Scene& scene, const GameData& data) {
    const Content& content = GetContent();

    Node& managerNode = Make(scene, "GameManager");
    auto& manager = managerNode.Add<GameManager>();
    manager.levels = &data.levels;

    Runner runner = MakeRunner(scene);

    Node& track = Make(scene, "Track");
    auto& ground = track.Add<Game::Ground>();
    ground.listground = content.Segments();
    ground.finishground = &content.finish;
    for (const Template& t : content.blocks) ground.listblocks.push_back(&t);
    for (const Template& t : content.gems) ground.gems.push_back(&t);
    ground.player = &runner.move;

    Node& camera = Make(scene, "Camera", nullptr, Vec3(0, 5.5f, -7.5f), Euler(24, 0, 0));
    runner.behavior.camTrans = camera.ref();

    Node& canvas = Make(scene, "Canvas");
    Node& levelText = Make(scene, "LevelText", &canvas);
    manager.levelText = &levelText.Add<Label>();
}

std::vector<SceneDefinition> Scenes(const GameData& data) {
    return {{"game", [&data](Scene& s) { BuildGameScene(s, data); }}};
}

}  // namespace Project::SceneData
