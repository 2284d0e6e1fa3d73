// The rails stretch as a player meets it: a level whose one regular segment is the rails,
// played through taps and drags. The physics alone decides: a shape wide enough to reach
// across the gap rides on both rails to the finish, a thinner one drops through and the
// run ends with the fail panel and its "Retry".
#include "game/track/rail_gap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "engine/physics.h"
#include "engine/ui.h"
#include "game/player/player_behavior.h"
#include "game/player/player_move.h"
#include "game/scene/content.h"
#include "game/track/block_opening.h"
#include "game/track/ground.h"
#include "platform/frame_driver.h"
#include "support/game_fixture.h"

namespace {

using namespace Engine;
using Kind = Platform::InputEvent::Kind;
using Project::Player::PlayerBehavior;
using Project::SceneData::GetContent;
using Project::Track::BlockOpening;
using Project::Track::Ground;
using Project::Track::RailGap;
using Ending = PlayerBehavior::Ending;

constexpr float kDt = 1.0f / 60;
// The drag starts once the run is on (play is tapped in frame 2, the settling takes 0.3 s).
constexpr long kDragFrom = 60;
constexpr float kStep = 20;  // pixels per frame

struct RailsCase {
    const char* name;
    float dragPixels;  // up (positive) stretches, down squashes
    Ending ending;
};

// Start, rails, finish: with only two templates after the start (1 and 2 under the curve
// rule) the one regular segment is always the rails. The only block is the low wide one,
// which every squashed shape fits.
class RailsTest : public ::testing::TestWithParam<RailsCase> {
  protected:
    TestSupport::Fixture f{TestSupport::OneLevel(2, 5)};
    std::ostringstream tapErrors;
    Platform::FrameDriver headless{f.runner(), kDt, tapErrors};

    void SetUp() override {
        f.Load();
        Ground& ground = *Ground::instance();
        const auto& content = GetContent();
        ground.listground = {&content.start, &content.rails, &content.rails};
        ground.listblocks = {&content.blocks.front()};
        ASSERT_EQ(content.blocks.front().name, "blockSquash");
    }
    void Taps(std::vector<std::pair<long, const char*>> taps) {
        headless.AddProducer([taps](long frame, std::vector<Platform::InputEvent>& out) {
            for (auto& [at, name] : taps)
                if (frame == at) out.push_back({frame, Kind::Tap, {}, name, false});
        });
    }
    // A finger put down in the middle of the screen and moved by `pixels` (in steps), then
    // lifted.
    void Drag(float pixels) {
        headless.AddProducer([pixels](long frame, std::vector<Platform::InputEvent>& out) {
            const long steps = static_cast<long>(std::ceil(std::abs(pixels) / kStep));
            const float step = steps ? pixels / static_cast<float>(steps) : 0.0f;
            const long k = frame - kDragFrom;
            const Vec2 p(540, 960 + step * static_cast<float>(std::min(k, steps)));
            if (k == 0) out.push_back({frame, Kind::PointerDown, p, {}, false});
            if (k > 0 && k <= steps) out.push_back({frame, Kind::PointerMove, p, {}, false});
            if (k == steps + 1) out.push_back({frame, Kind::PointerUp, p, {}, false});
        });
    }
    PlayerBehavior& player() { return *PlayerBehavior::instance(); }
    const RailGap& gap() {
        const RailGap* g = Ground::instance()->node().child(1).GetInChildren<RailGap>();
        EXPECT_TRUE(g) << "the regular segment is the rails";
        return *g;
    }
    // How far the character is along the split, and how far from the middle of the gap.
    Vec3 OnRails() {
        const Node& n = gap().node();
        return glm::inverse(n.rotation()) * (player().node().position() - n.position());
    }
    Node& Named(const char* name) {
        Node* n = f.scene().Find(name);
        EXPECT_TRUE(n) << name;
        return *n;
    }
};

TEST_P(RailsTest, TheShapeDecidesWhoRidesAndWhoFalls) {
    const RailsCase& c = GetParam();
    Taps({{2, "BtnPlay"}});
    Drag(c.dragPixels);
    headless.Step();  // the first frame builds the track
    const float split = gap().length;
    bool rodeOverTheGap = false, heldByGravityOff = false;
    for (int i = 0; i < 60 * 40 && player().ending() == Ending::None; ++i) {
        headless.Step();
        Vec3 at = OnRails();
        if (at.z > 1 && at.z < split - 1 && std::abs(at.x) < 0.1f) {
            // Over the middle of the gap: gravity is on, so only the rails can hold it up.
            heldByGravityOff |= !player().node().Get<Rigidbody>()->useGravity;
            rodeOverTheGap |= std::abs(player().node().position().y) < 1e-4f;
        }
    }
    EXPECT_EQ(tapErrors.str(), "");
    EXPECT_FALSE(heldByGravityOff) << "the first volume switched gravity on";
    ASSERT_EQ(player().ending(), c.ending) << "sizeY " << player().sizeY();
    EXPECT_EQ(player().HP(), 3);
    const bool rides = player().sizeY() <= gap().maxSizeY;
    EXPECT_EQ(rides, c.ending == Ending::Finish) << "sizeY " << player().sizeY();

    if (c.ending == Ending::Finish) {
        EXPECT_TRUE(rodeOverTheGap) << "it stood on the rails over the gap";
        EXPECT_FALSE(player().node().Get<Rigidbody>()->useGravity)
            << "the second volume switched gravity off again";
        EXPECT_FALSE(Named("PanelFail").activeSelf());
        return;
    }
    // It dropped through the gap, not off an edge of the track.
    Vec3 at = OnRails();
    EXPECT_LT(player().node().position().y, -1);
    EXPECT_LT(std::abs(at.x), Project::SceneData::kRailGap / 2);
    EXPECT_GT(at.z, 0);
    EXPECT_LT(at.z, split);
    EXPECT_TRUE(Named("PanelFail").activeInHierarchy());
    Node& retry = Named("BtnRetry");
    EXPECT_TRUE(retry.activeInHierarchy());
    EXPECT_TRUE(retry.Get<Button>()->clickable());
    EXPECT_EQ(retry.child(0).Get<Label>()->text, "Retry");
    EXPECT_FALSE(Named("PanelFinish").activeSelf());

    // "Retry" starts the level again, once its card has come in after the drop.
    for (int i = 0; i < 60; ++i)
        headless.Step();
    const int loads = f.runner().loads();
    Taps({{headless.frames() + 2, "BtnRetry"}});
    for (int i = 0; i < 5; ++i)
        headless.Step();
    EXPECT_EQ(tapErrors.str(), "");
    EXPECT_EQ(f.runner().loads(), loads + 1);
    EXPECT_EQ(player().ending(), Ending::None);
}

// 20 pixels of drag change the height factor by 20 x (1/60) x 2 x 0.07 = 0.0467; the rails
// hold shapes up to 2 / 2.5 = 0.8.
INSTANTIATE_TEST_SUITE_P(Rails, RailsTest,
                         ::testing::Values(RailsCase{"stretchedThin", 800, Ending::Fall},
                                           RailsCase{"neutral", 0, Ending::Fall},
                                           RailsCase{"aLittleSquashed", -60, Ending::Fall},
                                           RailsCase{"squashedEnough", -140, Ending::Finish},
                                           RailsCase{"squashedFlat", -400, Ending::Finish}),
                         [](const auto& info) { return std::string(info.param.name); });

// What the stretch shows and declares: a gap between two rails, a gravity volume before it
// and one after it, the one block slot after it, and arrows before it.
TEST(RailsContent, TheSegmentDeclaresItsGapAndItsVolumes) {
    TestSupport::Fixture f([](Scene& s) { s.Instantiate(GetContent().rails); });
    f.Load();
    f.Frames(1);
    Node& root = *f.scene().roots()[0];
    const RailGap* gap = root.GetInChildren<RailGap>();
    ASSERT_TRUE(gap);
    const float start = gap->node().position().z, end = start + gap->length;
    EXPECT_FLOAT_EQ(gap->maxSizeY, 2 / Project::SceneData::kRailGap);

    std::vector<float> volumes;
    for (Node* child : root.children())
        if (child->tag() == "gravity") volumes.push_back(child->position().z);
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_LT(volumes[0], start);
    EXPECT_GT(volumes[1], end);

    // Down the middle of the gap there is no ground; across the track at the same place,
    // there is ground only at the sides.
    auto groundAt = [&](float x, float z) {
        for (Collider* c : f.scene().physics().colliders()) {
            Vec3 lo, hi;
            c->worldBounds(lo, hi);
            if (c->isGround && x > lo.x && x < hi.x && z > lo.z && z < hi.z) return true;
        }
        return false;
    };
    for (float z = start + 0.1f; z < end; z += 1)
        EXPECT_FALSE(groundAt(0, z) || groundAt(1.2f, z) || groundAt(-1.2f, z)) << z;
    for (float z = start + 0.1f; z < end; z += 1)
        EXPECT_TRUE(groundAt(2.5f, z) && groundAt(-2.5f, z));
    EXPECT_TRUE(groundAt(0, start - 0.5f) && groundAt(0, end + 0.5f));

    Node& slots = root.child(2);
    ASSERT_EQ(slots.childCount(), 1);
    EXPECT_GT(slots.child(0).position().z, volumes[1] + 5) << "room to reshape after the rails";
}

}  // namespace
