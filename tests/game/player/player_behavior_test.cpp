/*
 * Drives the running character through simulated frames in the game scene and checks the drag, the
 * ghost, the body swap and the end by falling. The fixture loads the scene, plays until the run
 * has started and then feeds one pointer event per frame, so a test controls both the input and
 * the frame length. Expected drags are computed from the fixture's own dt and speed, which must
 * therefore match the frames being run and the screen height. Game objects are reached through
 * their instance() accessors, and a new Load replaces them, so references have to be fetched again
 * afterwards.
 */
#include "game/player/player_behavior.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/media.h"
#include "engine/physics.h"
#include "engine/ui.h"
#include "game/base/keys.h"
#include "game/feedback/list_audio.h"
#include "game/flow/game_manager.h"
#include "game/player/fever_meter.h"
#include "game/player/player_move.h"
#include "game/scene/body_model.h"
#include "game/scene/content.h"
#include "game/scene/sounds.h"
#include "game/scoring/score.h"
#include "game/track/ground.h"
#include "support/game_fixture.h"

namespace {

using namespace Engine;
using Project::Feedback::ListAudio;
using Project::Flow::GameManager;
using Project::Player::BodyClone;
using Project::Player::FeverMeter;
using Project::Player::PlayerBehavior;
using Project::Player::PlayerMove;
using Project::Scoring::Score;
using Project::Track::Ground;
namespace SceneData = Project::SceneData;

// A spot in the middle of the screen with no control under it.
constexpr Vec2 kFinger{540, 960};

// The change of sizeY in one held frame, multiplied in the order the game uses.
float DragStep(float fromY, float toY, float dt, float speed) {
    // The two sign changes cancel, so moving to a larger y makes the shape taller. 100 pixels at
    // 1/60 s and speed 2 give 100 / 60 * 2 * 0.07 = 0.2333. The order of the factors matters
    // because the callers compare with EXPECT_FLOAT_EQ, which leaves little room for different
    // rounding.
    return (fromY - toY) * dt * speed * -0.01f * 7;
}

void ExpectNear(Vec3 actual, Vec3 expected, const std::string& what, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// An unknown name records a failure without stopping the test, and the first template is returned
// because a reference needs an object to refer to. The list of blocks must therefore not be empty.
const Template& BlockTemplate(std::string_view name) {
    for (const Template& t : SceneData::GetContent().blocks)
        if (t.name == name) return t;
    ADD_FAILURE() << "no block template " << name;
    return SceneData::GetContent().blocks.front();
}

// Compares name and colour instead of the pointer, so a renderer holding its own copy of a
// material still matches. A renderer without a material gives false, but the expected material
// must not be null.
bool Shows(const MeshRenderer& mesh, const MaterialRef& material) {
    const MaterialRef& m = mesh.material();
    return m && m->name == material->name && m->color == material->color;
}

// Works on the whole recorded history, so it also finds triggers that are no longer set. Entries
// with a false value are left out, which keeps the clearing of a trigger from counting as a second
// firing.
int Triggers(const Animator& a, const std::string& name) {
    return static_cast<int>(std::count_if(a.history().begin(), a.history().end(), [&](auto& e) {
        return e.kind == AnimatorEvent::Trigger && e.name == name && e.value;
    }));
}

// The real game scene with a helper for each kind of input frame.
class PlayerBehaviorTest : public ::testing::Test {
  protected:
    // Null until Load runs; the helpers below dereference it without a check, so every test starts
    // with Load or StartRun.
    std::unique_ptr<TestSupport::Fixture> f;
    // Frame length in seconds for all the helpers. Tests that depend on physics or on exact
    // waiting times set it before loading, and the drag formula reads it too.
    float dt = 1.0f / 60;
    float speed = 2;

    // Loads the game scene on a screen `height` pixels high and runs its first frame.
    void Load(int height = 1920) {
        f = std::make_unique<TestSupport::Fixture>();
        // The screen has to be set before the scene loads, because the character takes its
        // sensitivity from the height at start-up. The width keeps a 9:16 ratio: 1920 gives 1080
        // and 1280 gives 720.
        f->runtime().input.SetScreen(height * 9 / 16, height);
        // Mirrors the sensitivity the game works out for itself: 2 at a height of 1920, 3 at 1280.
        // If the two differ, DragTo misses its target and the expected drags are wrong.
        speed = 1920.0f / static_cast<float>(height) * 2;
        f->Load();
        f->Frames(1, dt);
    }
    // Presses play and runs until the character runs.
    void Play() {
        GameManager::instance()->IsPlay();
        // 200 frames leave ample room for the 0.3 s wait and the straightening before the run. A
        // failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(f->FramesUntil([] { return PlayerBehavior::instance()->isRun(); }, 200, dt));
    }
    void StartRun(int height = 1920) {
        Load(height);
        Play();
    }
    // Keeps the runner where it is, away from the blocks of the track.
    void Freeze() { PlayerMove::instance()->isRun = false; }

    PlayerBehavior& pb() { return *PlayerBehavior::instance(); }
    Node& Ghost() { return *pb().bodyClone; }
    MeshRenderer& GhostMesh() { return *Ghost().child(0).GetInChildren<MeshRenderer>(); }
    BodyClone& Clone() { return *Ghost().Get<BodyClone>(); }
    AudioSource& FirstChannel() { return *ListAudio::instance()->firstChannel(); }

    // Press, Move and Release each run exactly one frame with one event. A pointer that was
    // pressed stays down through later Hold frames until Release, which is how a test keeps a
    // finger resting on the screen.
    void Press(Vec2 p) {
        f->runner().Frame(dt, [p](Input& in) { in.PointerDown(p); });
    }
    void Move(Vec2 p) {
        f->runner().Frame(dt, [p](Input& in) { in.PointerMove(p); });
    }
    void Release(Vec2 p) {
        f->runner().Frame(dt, [p](Input& in) { in.PointerUp(p); });
    }
    void Hold(int frames = 1) { f->Frames(frames, dt); }

    // One press, one move that brings sizeY to `target`, one release.
    void DragTo(float target) {
        // The drag formula solved for the pixel distance. From 1 to 0.55 at dt 0.02 and speed 2 it
        // is -0.45 / 0.0028, about -161 pixels. The target must lie within 0.5 to 2.5, since the
        // size is clamped there and the check below would fail.
        float dy = (target - pb().sizeY()) / (dt * speed * 0.07f);
        Vec2 to = kFinger + Vec2(0, dy);
        Press(kFinger);
        Move(to);
        Release(to);
        ASSERT_NEAR(pb().sizeY(), target, 1e-4f);
    }

    // A copy of the block template `name` standing in its own slot at `at`.
    Node& CopyBlock(std::string_view name, Vec3 at) {
        // The ghost takes its rotation from the parent of its target, so a copied block needs a
        // parent of its own. Reusing a slot of the track would bring in that slot's place and
        // turn.
        Node& slot = f->scene().CreateNode("testSlot");
        slot.SetPosition(at);
        return f->scene().Instantiate(BlockTemplate(name), at, slot.rotation(), &slot);
    }

    // Collider, character, body and ghost model all in the shape of the current sizeY.
    void ExpectShape(const std::string& when) {
        float y = pb().sizeY(), z = pb().sizeZ();
        auto* col = pb().node().Get<BoxCollider>();
        ASSERT_NE(col, nullptr);
        ExpectNear(col->size, Vec3(2, 2 * y, 2), "collider size " + when);
        EXPECT_NEAR(col->center.y, y + 0.3f, 1e-5f) << "collider centre " << when;
        ExpectNear(pb().node().localScale(), Vec3(1, 1, z), "character scale " + when);
        ExpectNear(pb().body->localScale(), Vec3(1, 1, y), "body scale " + when);
        ExpectNear(Ghost().child(0).localScale(), Vec3(1, z, y) * 100.0f,
                   "ghost model scale " + when, 1e-3f);
    }
};

// --- Start-up and the drag ------------------------------------------------------------

TEST(PlayerBehaviorStartTest, SensitivityComesFromTheScreenHeightAndIsLoggedOnce) {
    struct Case {
        int height;
        const char* logged;
    } cases[] = {{1920, "2"}, {1280, "3"}, {2400, "1.6"}};
    for (auto c : cases) {
        // Only the character: nothing else writes to the log.
        TestSupport::Fixture f([](Scene& s) {
            Node& runner = s.CreateNode("Player");
            runner.Add<PlayerMove>();
            s.CreateNode("Character", &runner).Add<PlayerBehavior>();
        });
        f.runtime().input.SetScreen(1080, c.height);
        f.Load();
        // Five frames rather than one, so that a value logged again on a later frame would show up
        // as extra lines. The expected text is 3840 divided by the height: 3840 / 2400 = 1.6.
        f.Frames(5);
        EXPECT_EQ(f.runtime().log.Lines(), std::vector<std::string>{c.logged})
            << "screen height " << c.height;
    }
}

TEST_F(PlayerBehaviorTest, StartFillsTheHealthBarWithOneIconPerLife) {
    Load();
    Node& bar = *pb().healbar;
    EXPECT_EQ(bar.childCount(), 3);
    EXPECT_EQ(pb().HP(), 3);
    EXPECT_EQ(f->runtime().haptics.count(), 0) << "the start-up write of the lives is silent";
}

// One press and one move of `move` pixels: the change is the pixel movement times the
// real frame time times the sensitivity times 0.07, whatever the time scale.
TEST_F(PlayerBehaviorTest, OneHeldFrameAddsTheMovementTimesTheUnscaledDelta) {
    struct Case {
        int height;
        float timeScale, dt, move;
    } cases[] = {
        {1920, 1, 1.0f / 60, 100}, {1920, 1, 1.0f / 30, 100}, {1920, 0, 1.0f / 60, 100},
        {1920, 0.1f, 0.05f, -50},  {1280, 1, 1.0f / 60, 100},
    };
    for (auto c : cases) {
        SCOPED_TRACE("height " + std::to_string(c.height) + " scale " +
                     std::to_string(c.timeScale) + " dt " + std::to_string(c.dt));
        // Every case starts up with the same frame length, since the previous round may have left
        // another one behind.
        dt = 1.0f / 60;
        StartRun(c.height);
        Freeze();
        // Set only after the run has begun: the wait before the run uses game time, so at scale 0
        // it would never end. The drag must still move the shape at that scale.
        f->time().SetTimeScale(c.timeScale);
        dt = c.dt;
        // The press frame must take the press position as its reference. Measured from the origin
        // instead, 960 pixels would push the size straight to the upper limit.
        Press(kFinger);
        EXPECT_EQ(pb().sizeY(), 1.0f) << "the press frame measures from the press itself";
        Vec2 to = kFinger + Vec2(0, c.move);
        Move(to);
        // For the first case this is 1 + 0.2333 = 1.2333. The slow-motion case moves down: -50 *
        // 0.05 * 2 * 0.07 = -0.35, so 0.65, with sizeZ at 1 / 0.65, about 1.54.
        float expected = 1 + DragStep(kFinger.y, to.y, c.dt, speed);
        EXPECT_FLOAT_EQ(pb().sizeY(), expected);
        EXPECT_FLOAT_EQ(pb().sizeZ(), 1 / expected);
        // The finger rests where it is, so each further frame measures no movement. Had the
        // reference stayed at the press point, the same step would be added again on all three
        // frames.
        Hold(3);
        EXPECT_FLOAT_EQ(pb().sizeY(), expected) << "the reference follows the pointer";
        ExpectShape("after the drag");
    }
}

TEST_F(PlayerBehaviorTest, PressAndReleaseWithoutMovementOnlyPlaysTheSoundAtTheRelease) {
    StartRun();
    Freeze();
    // The count is taken after the start of the run and compared as a difference, so sounds played
    // earlier do not matter.
    int plays = FirstChannel().plays();
    Press(kFinger);
    Hold(10);
    EXPECT_EQ(FirstChannel().plays(), plays);
    Release(kFinger);
    EXPECT_EQ(pb().sizeY(), 1.0f);
    EXPECT_EQ(pb().sizeZ(), 1.0f);
    ASSERT_EQ(FirstChannel().plays(), plays + 1);
    EXPECT_EQ(FirstChannel().playingClip(), SceneData::GetSounds().changeSize);
    EXPECT_GE(FirstChannel().playingPitch(), 0.9f);
    EXPECT_LE(FirstChannel().playingPitch(), 1.1f);
    Hold(10);
    EXPECT_EQ(FirstChannel().plays(), plays + 1);
}

// Up in big steps to the top, then down to the bottom; every held frame keeps the product
// at 1 and the whole shape in step.
TEST_F(PlayerBehaviorTest, DragSaturatesAtBothEndsAndKeepsTheShapeInStep) {
    StartRun();
    Freeze();
    auto* col = pb().node().Get<BoxCollider>();
    // Odd values on purpose: the drag may rewrite only the y of the centre. The 9 has to be
    // replaced by sizeY + 0.3, while x and z must come through unchanged.
    col->center = Vec3(0.25f, 9, -0.5f);
    // Starting 700 pixels below the middle puts the four upward moves at y 660, 1060, 1460 and
    // 1860, all within the screen height.
    float y = kFinger.y - 700;
    Press(Vec2(kFinger.x, y));
    float expected = 1;
    const float moves[] = {400, 400, 400, 400, -400, -400, -400, -400, -400, -400};
    for (float move : moves) {
        float from = y;
        y += move;
        Move(Vec2(kFinger.x, y));
        // One move of 400 pixels is worth 0.9333. Going up, the size runs 1.9333, then 2.5 instead
        // of 2.8667; going down, 1.5667, 0.6333, then 0.5. The clamp is applied at each step, so
        // movement beyond a limit is lost and turning back takes effect at once.
        expected = Clamp(expected + DragStep(from, y, dt, speed), 0.5f, 2.5f);
        EXPECT_FLOAT_EQ(pb().sizeY(), expected) << "after moving to " << y;
        EXPECT_FLOAT_EQ(pb().sizeY() * pb().sizeZ(), 1.0f);
        ExpectShape("at y " + std::to_string(y));
        EXPECT_EQ(col->center.x, 0.25f);
        EXPECT_EQ(col->center.z, -0.5f);
        // From y 1460 on, the size has been at its limit for at least one move, so the exact
        // bounds can be checked without the formula.
        if (move > 0 && y > kFinger.y + 200) {
            EXPECT_EQ(pb().sizeY(), 2.5f);
            EXPECT_FLOAT_EQ(pb().sizeZ(), 0.4f);
        }
    }
    EXPECT_EQ(pb().sizeY(), 0.5f);
    EXPECT_FLOAT_EQ(pb().sizeZ(), 2.0f);
    Release(Vec2(kFinger.x, y));
}

// Pointer activity before the run leaves the shape and the reference point alone; a pointer
// still held when the run starts is measured from (0, 0, 0) in the first running frame.
TEST_F(PlayerBehaviorTest, PointerHeldIntoTheRunJumpsFromTheOrigin) {
    struct Case {
        // Held at 200, the first running frame adds 200 / 60 * 2 * 0.07 = 0.4667. Held at 900 it
        // would add 2.1 and reach 3.1, so the clamp gives 2.5.
        float heldAt, expected;
    } cases[] = {{200, 1 + DragStep(0, 200, 1.0f / 60, 2)}, {900, 2.5f}};
    for (auto c : cases) {
        SCOPED_TRACE("held at y " + std::to_string(c.heldAt));
        Load();
        Press(kFinger);
        Move(kFinger + Vec2(0, 300));
        Release(kFinger + Vec2(0, 300));
        Press(Vec2(kFinger.x, c.heldAt));
        EXPECT_EQ(pb().sizeY(), 1.0f);
        EXPECT_EQ(FirstChannel().plays(), 0) << "no shape sound outside a run";
        GameManager::instance()->IsPlay();
        ASSERT_TRUE(f->FramesUntil([this] { return pb().isRun(); }, 200, dt));  // still held
        Freeze();
        // The frame on which isRun() turns true has not yet applied the pointer; the jump comes
        // with the next frame, run by Hold below.
        EXPECT_EQ(pb().sizeY(), 1.0f);
        Hold();
        EXPECT_FLOAT_EQ(pb().sizeY(), c.expected);
        EXPECT_FLOAT_EQ(pb().sizeZ(), 1 / c.expected);
    }
}

// --- Starting the run ---------------------------------------------------------------------

// SetRun waits 0.3 s of game time, then eases the runner's heading back to straight ahead
// by frame delta x 10 per frame, attaches the camera and lets the runner go.
TEST_F(PlayerBehaviorTest, SettlingWaitsThenStraightensTheRunnerAndAttachesTheCamera) {
    for (float turn : {0.0f, 90.0f}) {
        SCOPED_TRACE("runner turned by " + std::to_string(turn));
        dt = 0.02f;
        Load();
        Node& character = pb().node();
        Node& runner = *character.parent();
        // Moves the character below its parent to show that a single frame brings the height back
        // to 0 even before play is pressed.
        character.SetPosition(Vec3(0, -3, 0));
        Hold();
        EXPECT_EQ(character.position().y, 0.0f) << "pinned before the run too";
        runner.SetRotation(AngleAxis(turn, kUp));
        Node& camera = *f->scene().Find("Camera");
        // Copied before play because the camera gets a new parent later. Attaching it must keep
        // its world position and rotation, not its local ones.
        const Vec3 cameraAt = camera.position();
        const Quat cameraTurn = camera.rotation();
        GameManager::instance()->IsPlay();
        EXPECT_TRUE(character.Get<Animator>()->GetBool("isRun"));
        Hold(14);  // 0.28 s
        EXPECT_FALSE(pb().isRun());
        EXPECT_TRUE(RotationsEqual(runner.rotation(), AngleAxis(turn, kUp))) << "still waiting";
        Hold();  // 0.3 s: the wait is over
        if (turn == 0) {
            EXPECT_TRUE(pb().isRun()) << "already straight: no frames of easing";
        } else {
            EXPECT_FALSE(pb().isRun());
            // The first easing step falls in the very frame that ends the wait. With dt 0.02 the
            // factor is 0.2, so one fifth of the way is blended towards straight ahead.
            EXPECT_TRUE(RotationsEqual(runner.rotation(),
                                       Nlerp(AngleAxis(turn, kUp), Identity(), dt * 10)));
            EXPECT_NE(camera.parent(), &runner);
            ASSERT_TRUE(f->FramesUntil([this] { return pb().isRun(); }, 300, dt));
            EXPECT_TRUE(RotationsEqual(runner.rotation(), Identity()));
        }
        EXPECT_TRUE(PlayerMove::instance()->isRun);
        EXPECT_EQ(camera.parent(), &runner);
        ExpectNear(camera.position(), cameraAt, "the camera keeps its place when attached");
        EXPECT_TRUE(RotationsEqual(camera.rotation(), cameraTurn));
    }
}

// --- The ghost ----------------------------------------------------------------------------

TEST_F(PlayerBehaviorTest, GhostStandsAtTheTargetTurnedLikeItsParentAtItsOwnHeight) {
    StartRun();
    Freeze();
    Hold();
    Node* first = Ground::instance()->tempblocks.front().get();
    // The target is set by the game here, without the test choosing one: at the start of a run it
    // is the first entry of the block list.
    ASSERT_EQ(pb().currentTarget().get(), first);
    EXPECT_NEAR(Ghost().position().x, first->position().x, 1e-4f);
    EXPECT_NEAR(Ghost().position().z, first->position().z, 1e-4f);
    EXPECT_NEAR(Ghost().position().y, 0.3f, 1e-5f);

    Node& slot = f->scene().CreateNode("slot");
    slot.SetPosition(Vec3(3, 0, 40));
    // The slot is turned by 30 degrees and the target by another 45, so the check can tell the
    // parent's rotation from the target's own. The target's height of 5 must not reach the ghost
    // either.
    slot.SetRotation(AngleAxis(30, kUp));
    Node& target = f->scene().CreateNode("target", &slot);
    target.SetLocalPosition(Vec3(1, 5, 2));
    target.SetLocalRotation(AngleAxis(45, kUp));
    pb().currentTarget(target.ref());
    Hold();
    Vec3 t = target.position();
    ExpectNear(Ghost().position(), Vec3(t.x, 0.3f, t.z), "ghost at the target");
    EXPECT_TRUE(RotationsEqual(Ghost().rotation(), slot.rotation()));

    // Raised by hand from 0.3 to 1.7. Following a new target must set only x and z, so the extra
    // height has to survive the next frame.
    Ghost().SetPosition(Ghost().position() + Vec3(0, 1.4f, 0));
    pb().currentTarget(Ground::instance()->tempblocks.back());
    Hold();
    t = pb().currentTarget()->position();
    ExpectNear(Ghost().position(), Vec3(t.x, 1.7f, t.z), "the ghost keeps its height");
}

// The ghost shows isTrigger while its shape touches a block and triggerEmpty once it is
// free, following both the shape (too tall for the crawl block, too wide for the slit) and
// the target; objects that are not blocks leave it alone.
TEST_F(PlayerBehaviorTest, GhostMaterialShowsWhetherTheShapeFitsTheTarget) {
    dt = 0.02f;  // one physics step per frame
    StartRun();
    Freeze();
    const SceneData::Content& content = SceneData::GetContent();
    struct Case {
        const char* block;
        float fits;
    } cases[] = {{"blockCrawl", 0.55f}, {"blockSlit", 1.8f}};
    // Each copy stands 100 units further along x, at 1100 and 1200, which keeps the ghost clear of
    // the previous case and of the track.
    float x = 1000;
    for (auto c : cases) {
        SCOPED_TRACE(c.block);
        pb().currentTarget(CopyBlock(c.block, Vec3(x += 100, 0, 0)).ref());
        // Three frames leave time for the ghost to move to the new target and for the physics
        // steps to report the contact.
        Hold(3);
        EXPECT_TRUE(Shows(GhostMesh(), content.isTrigger)) << "the neutral shape touches";
        DragTo(c.fits);
        Hold(3);
        EXPECT_TRUE(Shows(GhostMesh(), content.triggerEmpty)) << "reshaped, it fits";
        // Back to the neutral size, so that the material is seen to change in both directions and
        // not just once.
        DragTo(1.0f);
        Hold(3);
        EXPECT_TRUE(Shows(GhostMesh(), content.isTrigger)) << "neutral again";
    }

    Node& free = f->scene().CreateNode("nothing here");
    free.SetPosition(Vec3(2000, 0, 0));
    pb().currentTarget(free.ref());
    Hold(3);
    EXPECT_TRUE(Shows(GhostMesh(), content.triggerEmpty)) << "away from every block";

    Node& pillar = f->scene().CreateNode("pillar");
    // A solid box from height 0 to 6 surrounds the ghost, so there is certainly contact. Only its
    // tag and name set it apart from a block.
    pillar.SetTag("wall");
    pillar.SetPosition(Vec3(3000, 0, 0));
    auto& box = pillar.Add<BoxCollider>();
    box.size = Vec3(6, 6, 6);
    box.center = Vec3(0, 3, 0);
    pb().currentTarget(pillar.ref());
    Hold(3);
    EXPECT_TRUE(Shows(GhostMesh(), content.triggerEmpty)) << "only blocks count";

    // A pillar inside a block: the ghost touches both; the pillar going away ends only its
    // own contact, and the block is still touched.
    Node& crawl = CopyBlock("blockCrawl", Vec3(4000, 0, 0));
    pillar.SetPosition(crawl.position());
    pb().currentTarget(crawl.ref());
    Hold(3);
    ASSERT_TRUE(Shows(GhostMesh(), content.isTrigger));
    pillar.SetActive(false);
    Hold(3);
    EXPECT_TRUE(Shows(GhostMesh(), content.isTrigger)) << "the end of a pillar contact";
    // Moves the ghost to a fresh block without a pillar, so one block contact ends and another
    // begins before the reset is tried.
    pb().currentTarget(CopyBlock("blockCrawl", Vec3(5000, 0, 0)).ref());
    Hold(3);
    ASSERT_TRUE(Shows(GhostMesh(), content.isTrigger));
    // No frame runs between the reset and the check: the ghost still stands in the block, and the
    // reset has to show at once.
    Clone().ResetColorMesh();
    EXPECT_TRUE(Shows(GhostMesh(), content.triggerEmpty));
}

TEST_F(PlayerBehaviorTest, GhostHidesForGoodOnceTheTargetIsGone) {
    enum class Way { ListUsedUp, TargetDestroyed };
    for (Way way : {Way::ListUsedUp, Way::TargetDestroyed}) {
        SCOPED_TRACE(way == Way::ListUsedUp ? "list used up" : "target destroyed");
        StartRun();
        Freeze();
        Hold();
        ASSERT_TRUE(Ghost().activeSelf());
        if (way == Way::ListUsedUp) {
            Ground& g = *Ground::instance();
            // Takes blocks off the list until none is left, so no next target remains. The other
            // way keeps the list and removes only the node being followed.
            while (!g.tempblocks.empty())
                g.SetNextBlock();
        } else {
            f->scene().Destroy(*pb().currentTarget());
        }
        // A destroyed node goes away at the end of a frame, so a second frame is needed for the
        // ghost to notice that its target is gone.
        Hold(2);
        EXPECT_FALSE(Ghost().activeSelf());
        Node& later = CopyBlock("blockWindow", Vec3(1000, 0, 0));
        pb().currentTarget(later.ref());
        Hold(10);
        EXPECT_FALSE(Ghost().activeSelf()) << "a target set later does not bring it back";
    }
}

// --- SetBody --------------------------------------------------------------------------------

TEST_F(PlayerBehaviorTest, SetBodyReplacesBothModelsAndColoursGhostAndFigure) {
    static const Color kModelColor{0.1f, 0.8f, 0.2f, 1};
    static const Color kNewColor{0.9f, 0.1f, 0.6f, 1};
    // Authored at three times the size: the copy under the body node is set to unit scale.
    static const Template kNewBody = [] {
        Template t =
            SceneData::BodyTemplate("body2", {MeshShape::Box, Vec3(1.6f, 1.6f, 2), kModelColor});
        t.pose.scale = Vec3(3);
        return t;
    }();
    const SceneData::Content& content = SceneData::GetContent();
    const Color cloneColor = content.materialClone->color;

    dt = 0.02f;
    StartRun();
    Freeze();
    // Reshaping first makes the swap harder to get right: the new models must take over sizeY 1.5
    // instead of starting at the neutral shape.
    DragTo(1.5f);
    Node& body = *pb().body;
    Node& ghost = Ghost();
    // A NodeRef turns false once its node is destroyed, which a plain pointer could not show. The
    // checks after the next frame depend on that.
    NodeRef oldBody = &body.child(0), oldGhost = &ghost.child(0);

    pb().SetBody(kNewBody, kNewColor);
    ASSERT_EQ(body.childCount(), 2) << "the old model stays until the end of the frame";
    ASSERT_EQ(ghost.childCount(), 2);
    EXPECT_EQ(&body.child(0), oldBody.get());
    NodeRef newBody = &body.child(1), newGhost = &ghost.child(1);
    Hold();
    EXPECT_FALSE(oldBody);
    EXPECT_FALSE(oldGhost);
    ASSERT_EQ(body.childCount(), 1);
    ASSERT_EQ(ghost.childCount(), 1);
    EXPECT_EQ(&body.child(0), newBody.get());
    EXPECT_EQ(&ghost.child(0), newGhost.get());
    // ExpectShape reads child 0 of the ghost, which is the new model only after the old one has
    // gone. One more frame runs before the shape is checked.
    Hold();
    ExpectShape("with the new body");

    ExpectNear(newBody->localScale(), Vec3(1), "body model scale");
    ExpectNear(newBody->position(), body.position(), "body model position");
    EXPECT_TRUE(RotationsEqual(newBody->rotation(), body.rotation()));
    // The ghost's copy keeps the placement from the template, while the copy under the body node
    // was moved to that node's own position and rotation.
    ExpectNear(newGhost->localPosition(), kNewBody.pose.position, "ghost model placement");
    EXPECT_TRUE(RotationsEqual(newGhost->localRotation(), kNewBody.pose.rotation));

    auto* ghostMesh = newGhost->GetInChildren<MeshRenderer>();
    ASSERT_NE(ghostMesh, nullptr);
    EXPECT_EQ(ghostMesh->material()->name, content.materialClone->name);
    EXPECT_EQ(ghostMesh->material()->color, kNewColor);
    for (const Node* part : ghostMesh->node().children())
        EXPECT_FALSE(part->activeSelf())
            << "the ghost shows the body's shape alone: " << part->name();
    // The colour was put on the ghost's renderer alone. Writing it into the content's material
    // would carry over to everything else that uses it.
    EXPECT_EQ(content.materialClone->color, cloneColor) << "the shared material keeps its colour";
    auto* figure = pb().node().child(1).Get<SkinnedMeshRenderer>();
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->material()->color, kNewColor);
    auto* bodyMesh = newBody->GetInChildren<MeshRenderer>();
    ASSERT_NE(bodyMesh, nullptr);
    EXPECT_EQ(bodyMesh->material()->color, kModelColor) << "the body model keeps its own colours";

    pb().currentTarget(CopyBlock("blockCrawl", Vec3(1000, 0, 0)).ref());
    Hold(3);
    EXPECT_TRUE(Shows(*ghostMesh, content.isTrigger)) << "the touch replaces the new colour";
}

// --- Falling off ------------------------------------------------------------------------------

// Pinned to height 0 while gravity is off; a "gravity" volume off the track lets it fall,
// and below -1 the run ends once, with the fail panel and nothing else.
TEST_F(PlayerBehaviorTest, FallingOffTheTrackEndsTheRunOnceWithTheFailPanel) {
    for (bool fever : {false, true}) {
        SCOPED_TRACE(fever ? "in fever" : "running");
        dt = 0.02f;
        StartRun();
        Node& character = pb().node();
        // Pushed far below the limit of -1 while gravity is off: the height must be put back
        // before the fall check can end the run.
        character.SetPosition(character.position() + Vec3(0, -5, 0));
        Hold();
        EXPECT_EQ(character.position().y, 0.0f) << "pinned while gravity is off";
        ASSERT_EQ(pb().ending(), PlayerBehavior::Ending::None);

        float feverSpeed = 0;
        if (fever) {
            FeverMeter& meter = *FeverMeter::instance();
            // Raised one at a time through the setter, as single gains would be; the seventh is
            // enough to have the fever running.
            for (int i = 0; i < 7; ++i)
                meter.feverStack(meter.feverStack() + 1);
            ASSERT_TRUE(pb().fever);
            feverSpeed = PlayerMove::instance()->Speed();
        }
        // Moves the parent, because the character is its child and follows sideways. Nothing is
        // frozen here, so the ending itself must clear the run flags checked below.
        character.parent()->SetPosition(Vec3(200, 0, 0));
        Node& volume = f->scene().CreateNode("GravitySwitch");
        volume.SetTag(Project::Base::SceneTag::kGravity);
        volume.SetPosition(Vec3(200, 0, 0));
        auto& box = volume.Add<BoxCollider>();
        box.isTrigger = true;
        box.size = Vec3(8, 8, 8);
        // The volume reaches from -2 to 6 in height, so the character is inside it at height 0 and
        // still inside when it passes -1.
        box.center = Vec3(0, 2, 0);

        int vibrations = f->runtime().haptics.count();
        ASSERT_TRUE(f->FramesUntil([this] { return pb().ending() != PlayerBehavior::Ending::None; },
                                   200, dt));
        EXPECT_EQ(pb().ending(), PlayerBehavior::Ending::Fall);
        EXPECT_LT(character.position().y, -1);
        EXPECT_FALSE(pb().isRun());
        EXPECT_FALSE(PlayerMove::instance()->isRun);
        EXPECT_FALSE(Ground::instance()->isRun);
        EXPECT_TRUE(pb().panel_fail->activeSelf());
        EXPECT_FALSE(Score::instance()->node().activeSelf());
        EXPECT_FALSE(FeverMeter::instance()->node().activeSelf());
        EXPECT_FALSE(pb().btnpause->activeSelf());
        EXPECT_FALSE(Ghost().activeSelf());
        // A fall costs no life: the count, the icons and the vibration counter must all stay as
        // they were before it.
        EXPECT_EQ(pb().HP(), 3);
        for (Node* icon : pb().healbar->children())
            EXPECT_TRUE(icon->child(0).activeSelf());
        EXPECT_EQ(f->runtime().haptics.count(), vibrations);
        // The panel shown when a run is lost in another way stays hidden, and no best score is
        // stored.
        EXPECT_FALSE(f->scene().Find("PanelOver")->activeSelf());
        EXPECT_FALSE(f->store().HasKey(Project::Base::StoreKey::kHighscore));
        auto& animator = *character.Get<Animator>();
        EXPECT_FALSE(animator.GetBool("isRun"));
        EXPECT_TRUE(animator.IsTriggerSet("isFall"));
        const auto& history = animator.history();
        // The order counts as well as the values: the running flag is cleared first and the fall
        // trigger comes last, with nothing recorded after it.
        ASSERT_GE(history.size(), 2u);
        EXPECT_EQ(history[history.size() - 2],
                  (AnimatorEvent{"isRun", AnimatorEvent::Bool, false}));
        EXPECT_EQ(history.back(), (AnimatorEvent{"isFall", AnimatorEvent::Trigger, true}));

        Hold(250);  // 5 s: the character keeps falling
        EXPECT_EQ(Triggers(animator, "isFall"), 1) << "the fall-off runs once";
        EXPECT_EQ(pb().ending(), PlayerBehavior::Ending::Fall);
        float sizeY = pb().sizeY();
        int plays = FirstChannel().plays();
        // A full press, move and release after the end, which would change the size and play a
        // sound during a run.
        Press(kFinger);
        Move(kFinger + Vec2(0, 300));
        Release(kFinger + Vec2(0, 300));
        EXPECT_EQ(pb().sizeY(), sizeY) << "no drag after the end";
        EXPECT_EQ(FirstChannel().plays(), plays);
        if (fever) {
            // The meter's node went off with its fever sequence: the fever never ends.
            EXPECT_TRUE(pb().fever);
            EXPECT_FLOAT_EQ(PlayerMove::instance()->Speed(), feverSpeed);
            EXPECT_FLOAT_EQ(f->time().timeScale(), 1);
        }
    }
}

}  // namespace
