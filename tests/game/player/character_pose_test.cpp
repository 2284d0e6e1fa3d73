// The character's pose: the run cycle follows the ground covered, a paused game holds the
// pose, a hit throws the character back, the last life lays it down, the finish turns it to
// the camera and plays the finish volume's effect; the pose writes no collider and none of
// the scales the game writes; the face and what stands on the head keep their proportions
// under every shape; standing on the menu the character faces the camera. The world's look: a sky
// per level, the fever look easing in and out on game time.
#include "game/player/character_pose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/camera.h"
#include "engine/media.h"
#include "engine/physics.h"
#include "game/base/keys.h"
#include "game/flow/game_manager.h"
#include "game/flow/world_look.h"
#include "game/player/player_behavior.h"
#include "game/player/player_move.h"
#include "game/scene/body_model.h"
#include "game/scene/themes.h"
#include "support/game_fixture.h"

namespace {

using namespace Engine;
using Project::Flow::GameManager;
using Project::Flow::WorldLook;
using Project::Player::CharacterPose;
using Project::Player::PlayerBehavior;
using Project::Player::PlayerMove;

class PoseTest : public testing::Test {
  protected:
    void SetUp() override {
        game.runtime().drawn = true;  // as a window or a page runs it
        game.Load(0);
        game.Frames(2);
        ASSERT_NE(PlayerBehavior::instance(), nullptr);
        pose = PlayerBehavior::instance()->node().Get<CharacterPose>();
        ASSERT_NE(pose, nullptr);
    }
    void Play() {
        GameManager::instance()->IsPlay();
        ASSERT_TRUE(game.FramesUntil([] { return PlayerMove::instance()->isRun; }, 200));
    }
    Node& Part(NodeRef ref) { return *ref.get(); }
    Vec3 Foot() { return Part(pose->footLeft).localPosition(); }
    Animator& animator() { return *PlayerBehavior::instance()->node().Get<Animator>(); }

    TestSupport::Fixture game{TestSupport::OneLevel(1, 8)};  // the start, then the finish
    CharacterPose* pose = nullptr;
};

TEST_F(PoseTest, TheRunCycleFollowsTheGroundCovered) {
    EXPECT_EQ(pose->state(), CharacterPose::State::Idle);
    Play();
    EXPECT_EQ(pose->state(), CharacterPose::State::Run);
    const float before = pose->phase();
    const Vec3 at = PlayerMove::instance()->node().position();
    game.Frames(30);
    const float covered = glm::length(PlayerMove::instance()->node().position() - at);
    ASSERT_GT(covered, 1);
    EXPECT_NEAR(pose->phase() - before, covered / pose->stride, 0.05f)
        << "one cycle per stride of ground: the cadence is the running speed";

    // A quarter of a cycle later the feet stand elsewhere.
    const Vec3 foot = Foot();
    const float start = pose->phase();
    ASSERT_TRUE(game.FramesUntil([&] { return pose->phase() - start >= 0.25f; }, 120));
    EXPECT_GT(glm::length(Foot() - foot), 0.2f);
}

TEST_F(PoseTest, APausedGameHoldsThePose) {
    Play();
    game.Frames(20);
    game.time().SetTimeScale(0);
    game.Frames(1);
    Node& body = *PlayerBehavior::instance()->body;
    const Vec3 foot = Foot(), hand = Part(pose->handRight).localPosition();
    const Vec3 bodyAt = body.localPosition();
    const Quat bodyTurn = body.localRotation();
    game.Frames(15);
    EXPECT_EQ(Foot(), foot);
    EXPECT_EQ(Part(pose->handRight).localPosition(), hand);
    EXPECT_EQ(body.localPosition(), bodyAt);
    EXPECT_EQ(body.localRotation(), bodyTurn);
}

TEST_F(PoseTest, PosingTouchesNeitherCollidersNorTheGamesScales) {
    Play();
    PlayerBehavior& player = *PlayerBehavior::instance();
    for (int i = 0; i < 40; ++i) {
        game.Frames(1);
        const auto* box = player.node().Get<BoxCollider>();
        EXPECT_EQ(box->size, Vec3(2, 2 * player.sizeY(), 2));
        EXPECT_EQ(player.node().localScale(), Vec3(1, 1, player.sizeZ()));
        EXPECT_EQ(player.body->localScale(), Vec3(1, 1, player.sizeY()));
    }
}

TEST_F(PoseTest, AHitThrowsItBackAndTheLastLifeLaysItDown) {
    Play();
    Node& body = *PlayerBehavior::instance()->body;
    const Quat running = body.localRotation();
    animator().SetTrigger("isFall");  // a hit that leaves lives: the run goes on
    game.Frames(20);
    EXPECT_EQ(pose->state(), CharacterPose::State::Run);
    EXPECT_LT(glm::dot(running, body.localRotation()), 0.99f) << "thrown back";
    game.Frames(60);
    EXPECT_GT(std::abs(glm::dot(running, body.localRotation())), 0.99f) << "and caught itself";

    animator().SetBool("isRun", false);
    animator().SetTrigger("isFall");
    game.Frames(40);
    EXPECT_EQ(pose->state(), CharacterPose::State::Down);
    // Lying down: the body's up axis (its local z) has turned towards the horizontal.
    const Vec3 up = body.rotation() * Vec3(0, 0, 1);
    EXPECT_LT(up.y, 0.3f);
}

TEST_F(PoseTest, AtTheFinishItJumpsThenTurnsToTheCameraAndTheConfettiFly) {
    TestSupport::RemoveBlocks(game.scene());
    Play();
    Node& character = PlayerBehavior::instance()->node();
    ASSERT_TRUE(game.FramesUntil(
        [] { return PlayerBehavior::instance()->ending() == PlayerBehavior::Ending::Finish; },
        3000));
    EXPECT_EQ(pose->state(), CharacterPose::State::Finish);
    game.Frames(20);
    EXPECT_GT(PlayerBehavior::instance()->body->localPosition().y, 0.3f) << "in the air";
    game.Frames(160);
    Node& body = *PlayerBehavior::instance()->body;
    const Vec3 front = body.rotation() * Vec3(-1, 0, 0);
    Vec3 toCamera = Part(pose->camera).position() - character.position();
    toCamera.y = 0;
    EXPECT_GT(glm::dot(glm::normalize(Vec3(front.x, 0, front.z)), glm::normalize(toCamera)), 0.9f)
        << "facing the camera";
    bool confetti = false;
    for (const Node* root : game.scene().roots())
        if (auto* fx = root->GetInChildren<ParticleEffect>();
            fx && fx->plays() > 0 && fx->look == ParticleEffect::Look::Flakes)
            confetti = true;
    EXPECT_TRUE(confetti);
}

// A node's world axes: their lengths are its scale along each, and they are square to one
// another when nothing shears it.
struct Axes {
    Vec3 length, cosines;  // cosines between x and y, y and z, z and x
};
Axes AxesOf(const Node& n) {
    const Mat4& m = n.worldMatrix();
    const Vec3 x(m[0]), y(m[1]), z(m[2]);
    const Vec3 l(glm::length(x), glm::length(y), glm::length(z));
    return {l, Vec3(glm::dot(x, y) / (l.x * l.y), glm::dot(y, z) / (l.y * l.z),
                    glm::dot(z, x) / (l.z * l.x))};
}

// The game's shape scales the body; the face and what stands on the head keep their
// proportions (the same scale on every axis, nothing sheared) and stay on the body: the
// face in front at the top, the hat on top. Shapes from the squashed limit to the stretched
// one, on a body that wears a hat and one that wears an antenna, standing and running.
TEST_F(PoseTest, TheHeadKeepsItsProportionsUnderEveryShape) {
    using Project::Data::BodyLook;
    struct Wearing {
        const char* name;
        MeshShape shape;
        BodyLook::Accessory accessory;
    };
    const Wearing bodies[] = {{"hatted", MeshShape::Capsule, BodyLook::Accessory::Hat},
                              {"antenna", MeshShape::Box, BodyLook::Accessory::Antenna},
                              {"round", MeshShape::Sphere, BodyLook::Accessory::CatEars}};
    const float shapes[] = {0.5f, 0.7f, 1.0f, 1.6f, 2.5f};  // height factors; width is 1 / it
    PlayerBehavior& player = *PlayerBehavior::instance();
    for (const Wearing& w : bodies) {
        BodyLook look;
        look.accessory = w.accessory;
        const Template t = Project::SceneData::BodyTemplate(
            w.name, {w.shape, Vec3(1.8f, 1.8f, 2), Color{1, 0.5f, 0.2f, 1}}, look);
        player.SetBody(t, Color{1, 0.5f, 0.2f, 1});
        game.Frames(2);
        for (float sizeY : shapes) {
            SCOPED_TRACE(std::string(w.name) + " at height factor " + std::to_string(sizeY));
            // Standing in the menu nothing reshapes the character: the shape is set by hand.
            player.node().SetLocalScale(Vec3(1, 1, 1 / sizeY));
            player.body->SetLocalScale(Vec3(1, 1, sizeY));
            game.Frames(90);  // the shape's spring settles
            Node& model = player.body->child(0);
            Node* face = model.FindInChildren("Face");
            Node* extras = model.FindInChildren("Extras");
            ASSERT_TRUE(face && extras);
            for (Node* head : {face, extras}) {
                const Axes a = AxesOf(*head);
                EXPECT_NEAR(a.length.y / a.length.x, 1, 0.01f) << head->name();
                EXPECT_NEAR(a.length.z / a.length.x, 1, 0.01f) << head->name();
                EXPECT_NEAR(glm::length(a.cosines), 0, 0.01f) << head->name() << " sheared";
                EXPECT_GE(a.length.x, 0.5f - 1e-4f);
                EXPECT_LE(a.length.x, 1 + 1e-4f);
            }
            // Riding on the body: the hat at the top of the body, the face below it, both
            // nearer the body's top than its bottom.
            Node& shape = model.child(0);
            const float top = shape.TransformPoint(Vec3(0, 0, 2.3f)).y;
            const float bottom = shape.TransformPoint(Vec3(0, 0, 0.3f)).y;
            EXPECT_NEAR(extras->position().y, top, 0.02f);
            EXPECT_LT(face->position().y, top);
            EXPECT_GT(face->position().y, (top + bottom) / 2);
        }
    }
}

// Standing on the menu, the character turns its face to the camera behind it; once the run
// starts it turns back to face the way.
TEST_F(PoseTest, StandingItFacesTheCameraRunningItFacesTheWay) {
    Node& character = PlayerBehavior::instance()->node();
    auto facing = [&] {
        const Vec3 front = PlayerBehavior::instance()->body->rotation() * Vec3(-1, 0, 0);
        Vec3 toCamera = Part(pose->camera).position() - character.position();
        toCamera.y = 0;
        return glm::dot(glm::normalize(Vec3(front.x, 0, front.z)), glm::normalize(toCamera));
    };
    game.Frames(60);
    EXPECT_GT(facing(), 0.95f) << "on the menu";
    Play();
    game.Frames(30);
    EXPECT_LT(facing(), -0.9f) << "running, its back to the camera";
}

// Headless nothing draws: the pose and the fever look switch themselves off at their start,
// so the frames pay nothing for them, and the sky is still set.
TEST(PoseHeadlessTest, NothingDrawnNothingPosed) {
    TestSupport::Fixture game{TestSupport::OneLevel(1, 8)};
    game.store().SetInt("level", 1);
    game.Load(0);
    game.Frames(2);
    auto* pose = PlayerBehavior::instance()->node().Get<CharacterPose>();
    ASSERT_NE(pose, nullptr);
    EXPECT_FALSE(pose->enabled());
    const Vec3 foot = pose->footLeft->localPosition();
    GameManager::instance()->IsPlay();
    ASSERT_TRUE(game.FramesUntil([] { return PlayerMove::instance()->isRun; }, 200));
    game.Frames(30);
    EXPECT_EQ(pose->phase(), 0);
    EXPECT_EQ(pose->footLeft->localPosition(), foot);
    Camera* camera = nullptr;
    for (const Node* root : game.scene().roots())
        if (!camera) camera = root->GetInChildren<Camera>();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->clearColor, Project::SceneData::ThemeOfLevel(1).sky.horizon);
    EXPECT_FALSE(camera->node().Get<WorldLook>()->enabled());
}

TEST(WorldLookTest, EachBandOfLevelsHasASkyAndFeverEasesInOnGameTime) {
    using Project::SceneData::ThemeOfLevel;
    EXPECT_EQ(ThemeOfLevel(0).sky.horizon, ThemeOfLevel(4).sky.horizon) << "one band";
    EXPECT_NE(ThemeOfLevel(4).sky.horizon, ThemeOfLevel(5).sky.horizon) << "the next band";
    EXPECT_NE(ThemeOfLevel(0).sky.top, ThemeOfLevel(19).sky.top) << "the last level's own";
    EXPECT_EQ(ThemeOfLevel(19).sky.top, ThemeOfLevel(400).sky.top) << "past the catalogue";

    TestSupport::Fixture game;
    game.runtime().drawn = true;
    game.store().SetInt(Project::Base::StoreKey::kLevel, 1);
    game.Load(0);
    game.Frames(2);
    Camera* camera = nullptr;
    for (const Node* root : game.scene().roots())
        if (!camera) camera = root->GetInChildren<Camera>();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->clearColor, ThemeOfLevel(1).sky.horizon);
    EXPECT_GT(camera->hillColor.a, 0);

    EXPECT_EQ(camera->speedLines, 0);
    PlayerBehavior::instance()->fever = true;
    game.Frames(30);
    EXPECT_GT(camera->speedLines, 0.9f);
    EXPECT_GT(camera->screenTint.a, 0.1f);
    PlayerBehavior::instance()->fever = false;
    game.time().SetTimeScale(0);
    game.Frames(10);
    EXPECT_GT(camera->speedLines, 0.9f) << "held while paused";
    game.time().SetTimeScale(1);
    game.Frames(60);
    EXPECT_LT(camera->speedLines, 0.05f);
}

}  // namespace
