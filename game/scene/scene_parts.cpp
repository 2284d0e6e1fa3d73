#include "game/scene/scene_parts.h"

#include "engine/media.h"
#include "engine/physics.h"
#include "game/base/keys.h"
#include "game/player/character_pose.h"
#include "game/scene/body_model.h"
#include "game/scene/sounds.h"

namespace Project::SceneData {

using namespace Engine;

Node& Make(Scene& scene, std::string name, Node* parent, Vec3 position, Quat rotation) {
    Node& n = scene.CreateNode(std::move(name), parent);
    n.SetLocalPosition(position);
    n.SetLocalRotation(rotation);
    return n;
}

// The runner's root moves; its first child is the character, turned a quarter turn so that
// the character's thickness axis (local z) runs across the track. The character's child 0
// is the body node (turned so its z is up: its scale carries the height factor) and its
// child 1 the animated figure.
RunnerParts MakeRunner(Scene& scene, const Content& content) {
    Node& root = Make(scene, "Player");
    auto& move = root.Add<Player::PlayerMove>();
    Node& character = Make(scene, "Character", &root, Vec3(0), AngleAxis(90, kUp));
    character.SetTag(Base::SceneTag::kPlayer);
    auto& behavior = character.Add<Player::PlayerBehavior>();
    auto& box = character.Add<BoxCollider>();
    box.size = Vec3(2, 2, 2);
    box.center = Vec3(0, 1.3f, 0);
    character.Add<Rigidbody>();
    character.Add<Animator>();

    Node& body = Make(scene, "Body", &character, Vec3(0), AngleAxis(-90, kRight));
    Node& model = scene.Instantiate(content.body, body.position(), body.rotation(), &body);
    model.SetLocalScale(Vec3(1));
    // The figure: arms and legs joined to the body, round hands and shoes at their ends,
    // each a bone that the pose moves. The character faces its local -x; z runs across the
    // track. The limbs are capsules that the pose stretches from joint to end; the hands and
    // arms take the body's colour (slot 0), the shoes their own.
    Node& figure = Make(scene, "Figure", &character);
    auto& skin = figure.Add<SkinnedMeshRenderer>();
    skin.meshSize = Vec3(0.7f, 0.4f, 1.4f);
    skin.meshOffset = Vec3(0, 0.2f, 0);
    skin.SetMaterials({MakeMaterial("figure", content.bodyColor),
                       MakeMaterial("shoe", Color{0.17f, 0.16f, 0.28f, 1})});
    auto bone = [&](const char* name, Vec3 at, MeshShape shape, Vec3 size, Vec3 offset, int slot) {
        Node& n = Make(scene, name, &figure, at);
        skin.bones.push_back({n.ref(), shape, size, offset, slot});
        return n.ref();
    };
    auto& pose = character.Add<Player::CharacterPose>();
    pose.body = body.ref();
    pose.figure = figure.ref();
    const Vec3 limb(0.28f, 0.6f, 0.28f), shoe(0.66f, 0.34f, 0.44f), hand(0.4f);
    pose.legLeft = bone("LegL", Vec3(0, 0.4f, 0.4f), MeshShape::Capsule, limb, Vec3(0), 0);
    pose.legRight = bone("LegR", Vec3(0, 0.4f, -0.4f), MeshShape::Capsule, limb, Vec3(0), 0);
    pose.armLeft = bone("ArmL", Vec3(0, 1.4f, 0.8f), MeshShape::Capsule, limb, Vec3(0), 0);
    pose.armRight = bone("ArmR", Vec3(0, 1.4f, -0.8f), MeshShape::Capsule, limb, Vec3(0), 0);
    pose.footLeft =
        bone("FootL", Vec3(0, 0.17f, 0.46f), MeshShape::Sphere, shoe, Vec3(-0.08f, 0, 0), 1);
    pose.footRight =
        bone("FootR", Vec3(0, 0.17f, -0.46f), MeshShape::Sphere, shoe, Vec3(-0.08f, 0, 0), 1);
    pose.handLeft = bone("HandL", Vec3(0, 1.15f, 1.2f), MeshShape::Sphere, hand, Vec3(0), 0);
    pose.handRight = bone("HandR", Vec3(0, 1.15f, -1.2f), MeshShape::Sphere, hand, Vec3(0), 0);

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
    ghost.SetLocalScale(Vec3(0.01f));
    auto& clone = ghost.Add<Player::BodyClone>();
    clone.triggerEmpty = content.triggerEmpty;
    clone.isTrigger = content.isTrigger;
    ghost.Add<BoxCollider>();
    ghost.Add<Rigidbody>();
    // The body template's own scale (100) gives the model the character's size here.
    Node& model = scene.Instantiate(content.body, &ghost);
    if (auto* mesh = model.GetInChildren<MeshRenderer>()) mesh->SetMaterial(content.materialClone);
    ShowShapeOnly(model);
    return ghost;
}

Feedback::ListAudio& MakeAudio(Scene& scene) {
    Node& node = Make(scene, "Audio");
    auto& audio = node.Add<Feedback::ListAudio>();
    for (int channel = 0; channel < 4; ++channel)  // pitched, plain, cues, music
        node.Add<AudioSource>();
    node.Add<Feedback::Vibration>();
    const Sounds& s = GetSounds();
    audio.changeSize = s.changeSize;
    audio.hit = s.hit;
    audio.gemcollect = s.gemcollect;
    audio.gemui = s.gemui;
    audio.block = s.block;
    audio.blockbreak = s.blockbreak;
    audio.finish = s.finish;
    audio.feverStart = s.feverStart;
    audio.gameOver = s.gameOver;
    audio.fall = s.fall;
    audio.music = s.music;
    return audio;
}

}  // namespace Project::SceneData
