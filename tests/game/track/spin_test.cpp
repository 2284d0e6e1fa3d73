// The gem's spin: only the drawn mesh turns, on game time, and only where something draws.
#include "game/track/spin.h"

#include <gtest/gtest.h>

#include "engine/media.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "tests/support/game_fixture.h"

namespace {

using namespace Engine;

// Thirty of these steps add up to half a second of game time, which is where the expected 46
// degrees come from.
constexpr float kFrame = 1.0f / 60;

// The collider shares the node with the mesh, so turning the node itself would turn the collider
// too. The off-origin position makes an unwanted move show up.
void BuildSpinningGem(Scene& s) {
    Node& gem = s.CreateNode("Gem");
    gem.SetLocalPosition(Vec3(1, 2, 3));
    gem.Add<BoxCollider>();
    gem.Add<MeshRenderer>();
    gem.Add<Project::Track::Spin>();
}

// Keeps the mesh's own rotation apart from the node's, so a test can tell which of the two turned.
struct Spun {
    Quat mesh, node;
    Vec3 position;
};

Spun Look(TestSupport::Fixture& f) {
    Node& gem = *f.scene().Find("Gem");
    return {gem.Get<MeshRenderer>()->meshRotation, gem.rotation(), gem.position()};
}

TEST(SpinTest, TurnsTheDrawnMeshOnGameTimeAndLeavesTheNodeAlone) {
    TestSupport::Fixture f{BuildSpinningGem};
    f.runtime().drawn = true;
    f.Load();
    f.Frames(30, kFrame);
    const Spun half = Look(f);
    // 92 degrees a second: about 46 in half a second, about the up axis alone.
    const Vec3 side = half.mesh * Vec3(1, 0, 0);
    EXPECT_NEAR(side.y, 0, 1e-5f);
    // For a turn about the up axis, x is the cosine of the angle, so acos gives its size but not
    // its direction. The 2 degree tolerance leaves room for one frame more or less, at 92 / 60 =
    // 1.53 degrees each.
    EXPECT_NEAR(glm::degrees(std::acos(side.x)), 46, 2);
    EXPECT_TRUE(RotationsEqual(half.node, Identity())) << "the node and its collider stay put";
    EXPECT_EQ(half.position, Vec3(1, 2, 3));

    // Frames keep running at scale 0 but game time stands still, so a spin driven by real time or
    // by frame count would fail here.
    f.time().SetTimeScale(0);
    f.Frames(30, kFrame);
    EXPECT_TRUE(RotationsEqual(Look(f).mesh, half.mesh)) << "a paused game holds the turn";
}

// The drawn flag is left as the fixture sets it, and Spin is expected to end up disabled with the
// mesh unturned.
TEST(SpinTest, WhereNothingDrawsItDoesNothing) {
    TestSupport::Fixture f{BuildSpinningGem};
    f.Load();
    f.Frames(30, kFrame);
    EXPECT_FALSE(f.scene().Find("Gem")->Get<Project::Track::Spin>()->enabled());
    EXPECT_TRUE(RotationsEqual(Look(f).mesh, Identity()));
}

}  // namespace
