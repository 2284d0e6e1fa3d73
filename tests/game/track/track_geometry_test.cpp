// The authored track content: segments keep the standard layout and the runner stays on
// the floor through any sequence of segments.
#include <gtest/gtest.h>

#include "engine/physics.h"
#include "game/flow/game_manager.h"
#include "game/player/player_move.h"
#include "game/scene/content.h"
#include "game/track/ground.h"
#include "support/game_fixture.h"

namespace {

using namespace Engine;
using Project::Flow::GameManager;
using Project::Player::PlayerMove;
using Project::Track::Ground;

// True when the point's ground projection lies on some floor tile of the track.
bool OnFloor(const Node& track, Vec3 p) {
    // The point is taken at height 0 and moved into each tile's local space, so turned tiles of a
    // curve need no special case and the box size compares directly. The box is taken as centred
    // on its tile, and the 1e-3 margin keeps a point on a seam between two tiles from falling
    // through both tests.
    for (Node* segment : track.children()) {
        Node* floor = segment->FindChild("floor");
        if (!floor) continue;
        for (Node* tile : floor->children()) {
            auto* box = tile->Get<BoxCollider>();
            Vec3 local = Vec3(glm::inverse(tile->worldMatrix()) * Vec4(p.x, 0, p.z, 1));
            if (std::abs(local.x) <= box->size.x / 2 + 1e-3f &&
                std::abs(local.z) <= box->size.z / 2 + 1e-3f)
                return true;
        }
    }
    return false;
}

// The parts of a segment are found by child index, so their order is part of the layout: anchor,
// three markers, slots, then a node that starts empty.
TEST(TrackContentTest, EverySegmentHasTheLayoutThreeMarkersAndSlots) {
    const auto& c = Project::SceneData::GetContent();
    auto templates = c.Segments();
    templates.push_back(&c.rails);
    templates.push_back(&c.finish);
    MemorySettingsStore store;
    EmbeddedAssets assets(nullptr);
    Runtime rt(store, assets);
    Scene scene(rt);
    for (const Template* t : templates) {
        // No frame is run, so the children are checked as the template builds them. The count is
        // asserted first because the lines below index up to child 3.
        Node& n = scene.Instantiate(*t);
        ASSERT_GE(n.childCount(), 4) << t->name;
        EXPECT_EQ(n.child(0).name(), "anchor");
        EXPECT_EQ(n.child(1).childCount(), 3) << t->name;
        EXPECT_GE(n.child(2).childCount(), 1) << t->name;
        EXPECT_EQ(n.child(3).childCount(), 0) << t->name;
    }
}

TEST(TrackContentTest, CurvesTurnTheAnchorByTheSumOfTheirMarkers) {
    const auto& c = Project::SceneData::GetContent();
    MemorySettingsStore store;
    EmbeddedAssets assets(nullptr);
    Runtime rt(store, assets);
    Scene scene(rt);
    struct Case {
        const Template* t;
        float heading;
    } cases[] = {{&c.curveRight, 90},
                 {&c.curveLeft, -90},
                 {&c.straightLong, 0},
                 {&c.start, 0},
                 {&c.rails, 0}};
    // A marker whose name starts with neither R nor L repeats the turn of the one before it, which
    // is why angle lives outside the inner loop. One R followed by two such markers gives 30 + 30
    // + 30 = 90, and with no R or L at all the sum stays 0.
    for (auto k : cases) {
        Node& n = scene.Instantiate(*k.t);
        float sum = 0, angle = 0;
        for (Node* m : n.child(1).children()) {
            if (m->name()[0] == 'R') angle = 30;
            if (m->name()[0] == 'L') angle = -30;
            sum += angle;
        }
        EXPECT_FLOAT_EQ(sum, k.heading) << k.t->name;
        // The anchor's heading has to match the marker sum, so a changed marker name needs a
        // matching change to the anchor's rotation.
        EXPECT_NEAR(HeadingDegrees(n.child(0).rotation()), k.heading, 1e-3) << k.t->name;
        EXPECT_TRUE(PositionsEqual(n.child(0).position(), n.child(1).child(2).position()))
            << k.t->name << ": the last marker sits on the anchor";
    }
}

// Each seed gets a fresh fixture and a full run, with the floor checked after every frame. A
// failed ASSERT ends the whole test, so later seeds are not tried.
TEST(TrackContentTest, RunnerStaysOnTheTrackOverManySeeds) {
    for (uint64_t seed = 1; seed <= 30; ++seed) {
        TestSupport::Fixture f(TestSupport::OneLevel(30, 15), seed);
        f.Load();
        f.Frames(1);
        // Called for its effect, with any result ignored. It comes after the first frame.
        GameManager::instance()->IsPlay();
        PlayerMove& m = *PlayerMove::instance();
        // Only the path matters here: the character passes through the blocks.
        m.node().child(0).Get<BoxCollider>()->SetEnabled(false);
        const Node& track = Ground::instance()->node();
        int frames = 0;
        // The run is over when the waypoint list is empty. The cap of 20000 frames, about 667
        // seconds of game time, stops a stuck runner from looping forever, and the check after the
        // loop then reports it.
        while (!m.listpos.empty() && frames < 20000) {
            f.Frames(1, 1.0f / 30);
            ++frames;
            // The track's children are read anew each time, so a segment removed while the runner
            // is still on it fails here as well.
            ASSERT_TRUE(OnFloor(track, m.node().position()))
                << "seed " << seed << " frame " << frames << " at " << m.node().position().x << ", "
                << m.node().position().z;
        }
        EXPECT_TRUE(m.listpos.empty()) << "seed " << seed << ": the run reached its last waypoint";
        // Segments are expected in running order, which makes the last child the finish.
        const Node& finish = track.child(track.childCount() - 1);
        EXPECT_EQ(finish.name(), "finish");
        EXPECT_NEAR(HeadingDegrees(m.targetRotation), HeadingDegrees(finish.rotation()), 1e-2)
            << "seed " << seed;
        // Counted once the run has ended, so segments left as children of the track along the way
        // would push it over the bound.
        EXPECT_LE(track.childCount(), 5) << "segments behind the runner were pruned";
    }
}

}  // namespace
