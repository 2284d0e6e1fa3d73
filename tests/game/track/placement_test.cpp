// Tests of block and gem placement on a small track: how many blocks stand on each segment
// and in which slots, the gem odds, where blocks and gems stand and how they are turned,
// the finish's block, and the list of upcoming blocks that the ghost's target walks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/scene.h"
#include "game/base/keys.h"
#include "game/player/player_behavior.h"
#include "game/player/player_move.h"
#include "game/track/ground.h"
#include "support/game_fixture.h"

namespace {

using namespace Engine;
using Project::Player::PlayerBehavior;
using Project::Player::PlayerMove;
using Project::Track::Ground;

constexpr int kSlotsChild = 2, kGemsChild = 3;

// Turns that make the three rotations of a slot differ: the segment's world rotation, the
// slot container's and the slot's own. A placement that mixes them up lands elsewhere.
constexpr float kAnchorTurn = 30, kContainerTurn = 20, kSlotTurn = -35;

// A segment of the standard layout: anchor (turned, so that later segments are turned),
// three markers, a turned slot container with `slots` turned slots 3 units apart, and the
// gem container.
Template Segment(std::string name, int slots) {
    return {name, {}, [slots](Node& root) {
                Scene& s = root.scene();
                Node& anchor = s.CreateNode("anchor", &root);
                anchor.SetLocalPosition(Vec3(0, 0, 24));
                anchor.SetLocalRotation(AngleAxis(kAnchorTurn, kUp));
                Node& points = s.CreateNode("waypoints", &root);
                for (int i = 1; i <= 3; ++i)
                    s.CreateNode("P", &points).SetLocalPosition(Vec3(0, 0, 8.0f * i));
                Node& container = s.CreateNode("slots", &root);
                container.SetLocalPosition(Vec3(1, 0, 2));
                container.SetLocalRotation(AngleAxis(kContainerTurn, kUp));
                for (int i = 0; i < slots; ++i) {
                    Node& slot = s.CreateNode("slot" + std::to_string(i), &container);
                    slot.SetLocalPosition(Vec3(0, 0, 3.0f * static_cast<float>(i)));
                    slot.SetLocalRotation(AngleAxis(kSlotTurn, kUp));
                }
                s.CreateNode("gems", &root);
            }};
}

// Templates with poses of their own, which placement composes into what it places.
const Template kBlock{"block", {Vec3(0), AngleAxis(12, kRight), Vec3(1)}, [](Node& n) {
                          n.SetTag(Project::Base::SceneTag::kBlock);
                      }};
const Template kGem{"gem", {Vec3(0.5f, 1, 0.25f), AngleAxis(40, kUp), Vec3(1)}, [](Node& n) {
                        n.SetTag(Project::Base::SceneTag::kGem);
                    }};

struct TrackSpec {
    int slots = 4;
    int finishSlots = 3;
    int length = 6;  // the start segment and five regular segments
    int minblocks = 0;
    int maxblocks = 1;
    float gemPercent = 0;
};

class PlacementTest : public ::testing::Test {
  protected:
    std::vector<Template> segments;
    Template finish;
    std::unique_ptr<TestSupport::Fixture> f;

    // Builds the track of `layout` with `seed`; no frame has run yet.
    Ground& Build(const TrackSpec& layout, uint64_t seed) {
        f.reset();
        segments = {Segment("t0", layout.slots), Segment("t1", layout.slots),
                    Segment("t2", layout.slots)};
        finish = Segment("finish", layout.finishSlots);
        f = std::make_unique<TestSupport::Fixture>(
            [this, layout](Scene& s) {
                Node& runner = s.CreateNode("Player");
                auto& move = runner.Add<PlayerMove>();
                s.CreateNode("Character", &runner).Add<PlayerBehavior>();
                auto& g = s.CreateNode("Track").Add<Ground>();
                for (const Template& t : segments)
                    g.listground.push_back(&t);
                g.finishground = &finish;
                g.listblocks = {&kBlock};
                g.gems = {&kGem};
                g.player = &move;
                g.lengthGround = layout.length;
                g.minblocks = layout.minblocks;
                g.maxblocks = layout.maxblocks;
                g.gemPercent = layout.gemPercent;
            },
            seed);
        f->Load();
        Ground& g = *Ground::instance();
        g.Instantiate();
        EXPECT_FALSE(f->runtime().dataError()) << *f->runtime().dataError();
        return g;
    }

    static Node& Seg(Ground& g, int i) { return g.node().child(i); }
    static int SegmentCount(Ground& g) { return g.node().childCount(); }
    static Node& FinishSeg(Ground& g) { return Seg(g, SegmentCount(g) - 1); }

    // Indices of the slots of `seg` that hold a block.
    static std::vector<int> Taken(const Node& seg) {
        std::vector<int> out;
        const Node& slots = seg.child(kSlotsChild);
        for (int i = 0; i < slots.childCount(); ++i) {
            EXPECT_LE(slots.child(i).childCount(), 1) << "a slot holds at most one block";
            if (slots.child(i).childCount() > 0) out.push_back(i);
        }
        return out;
    }
    static int Gems(const Node& seg) { return seg.child(kGemsChild).childCount(); }

    // Every placed block, segment by segment in track order, by slot within a segment.
    static std::vector<Node*> BlocksInTrackOrder(Ground& g) {
        std::vector<Node*> out;
        for (int i = 0; i < SegmentCount(g); ++i)
            for (int s : Taken(Seg(g, i)))
                out.push_back(&Seg(g, i).child(kSlotsChild).child(s).child(0));
        return out;
    }
};

std::string Join(const std::vector<int>& v) {
    std::string out;
    for (int x : v)
        out += (out.empty() ? "" : ",") + std::to_string(x);
    return out;
}

// Defaults draw no count at all, yet every run tries its start slot, so each regular
// segment after the first gets exactly one block; the start slot is drawn from all slots.
// With maxblocks 0 the start range reaches one past the last slot and is clamped back, in
// the log as well.
TEST_F(PlacementTest, OneBlockPerRegularSegmentInAnySlotAtDefaultsAndMaxblocksZero) {
    for (int maxblocks : {1, 0}) {
        SCOPED_TRACE("maxblocks " + std::to_string(maxblocks));
        TrackSpec layout;  // minblocks 0, four slots
        layout.maxblocks = maxblocks;
        std::map<int, int> slotCount;
        int runs = 0;
        for (uint64_t seed = 1; seed <= 150; ++seed) {
            Ground& g = Build(layout, seed);
            ASSERT_EQ(SegmentCount(g), layout.length + 1);
            EXPECT_TRUE(Taken(Seg(g, 0)).empty()) << "the start segment stays free, seed " << seed;
            std::vector<std::string> starts;
            for (int i = 1; i < SegmentCount(g) - 1; ++i) {
                std::vector<int> taken = Taken(Seg(g, i));
                ASSERT_EQ(taken.size(), 1u) << "segment " << i << ", seed " << seed;
                ++slotCount[taken[0]];
                ++runs;
                starts.push_back(std::to_string(taken[0]));
            }
            EXPECT_EQ(f->runtime().log.Lines(), starts)
                << "the log holds each segment's start slot, seed " << seed;
        }
        for (int s = 0; s < layout.slots; ++s)
            EXPECT_GT(slotCount[s], runs / layout.slots / 2)
                << "slot " << s << " is drawn as start";
    }
}

// minblocks 2, maxblocks 4 on five slots: the start keeps a run of up to three inside the
// segment (start 0 or 1), and the run covers 2 or 3 consecutive slots.
TEST_F(PlacementTest, RunsOfTwoOrThreeConsecutiveBlocksFromStartZeroOrOne) {
    TrackSpec layout;
    layout.slots = 5;
    layout.minblocks = 2;
    layout.maxblocks = 4;
    std::set<std::string> seen;  // "start/count"
    for (uint64_t seed = 1; seed <= 60; ++seed) {
        Ground& g = Build(layout, seed);
        const auto& log = f->runtime().log.Lines();
        ASSERT_EQ(log.size(), static_cast<size_t>(layout.length - 1));
        for (int i = 1; i < SegmentCount(g) - 1; ++i) {
            std::vector<int> taken = Taken(Seg(g, i));
            ASSERT_FALSE(taken.empty());
            int start = taken.front();
            int count = static_cast<int>(taken.size());
            EXPECT_TRUE(start == 0 || start == 1) << Join(taken) << ", seed " << seed;
            EXPECT_TRUE(count == 2 || count == 3) << Join(taken) << ", seed " << seed;
            EXPECT_EQ(taken.back() - start + 1, count) << "consecutive: " << Join(taken);
            EXPECT_EQ(log[static_cast<size_t>(i - 1)], std::to_string(start));
            seen.insert(std::to_string(start) + "/" + std::to_string(count));
        }
    }
    EXPECT_EQ(seen, (std::set<std::string>{"0/2", "0/3", "1/2", "1/3"}));
}

// With fewer slots than a run may need, the start is 0 and the run ends at the last slot:
// the calls beyond it land on that slot, which is then taken, and place nothing.
TEST_F(PlacementTest, ShortSegmentsStartAtZeroAndClampTheRunAtTheLastSlot) {
    struct Case {
        int slots, minblocks, maxblocks;
        std::vector<int> taken;
    } cases[] = {
        {2, 3, 4, {0, 1}},
        {3, 3, 4, {0, 1, 2}},
        {1, 2, 5, {0}},
    };
    for (const Case& c : cases) {
        TrackSpec layout;
        layout.slots = c.slots;
        layout.minblocks = c.minblocks;
        layout.maxblocks = c.maxblocks;
        for (uint64_t seed = 1; seed <= 10; ++seed) {
            Ground& g = Build(layout, seed);
            SCOPED_TRACE(std::to_string(c.slots) + " slots, blocks [" +
                         std::to_string(c.minblocks) + ", " + std::to_string(c.maxblocks) +
                         "), seed " + std::to_string(seed));
            for (const std::string& line : f->runtime().log.Lines())
                EXPECT_EQ(line, "0");
            for (int i = 1; i < SegmentCount(g) - 1; ++i)
                EXPECT_EQ(Taken(Seg(g, i)), c.taken);
            EXPECT_EQ(g.tempblocks.size(), BlocksInTrackOrder(g).size())
                << "no block is listed twice";
        }
    }
}

// gemPercent 0 never beats the draw from [0, 100); 100 always does. The finish gets its one
// gem either way, and the start segment none.
TEST_F(PlacementTest, GemOddsAtZeroAndHundredPercent) {
    struct Case {
        float percent;
        int least, most;
    } cases[] = {{0, 0, 0}, {100, 3, 6}};
    for (const Case& c : cases) {
        TrackSpec layout;
        layout.gemPercent = c.percent;
        std::set<int> counts;
        for (uint64_t seed = 1; seed <= 60; ++seed) {
            Ground& g = Build(layout, seed);
            SCOPED_TRACE("gemPercent " + std::to_string(c.percent) + ", seed " +
                         std::to_string(seed));
            EXPECT_EQ(Gems(Seg(g, 0)), 0) << "start segment";
            for (int i = 1; i < SegmentCount(g) - 1; ++i) {
                int n = Gems(Seg(g, i));
                EXPECT_GE(n, c.least) << "segment " << i;
                EXPECT_LE(n, c.most) << "segment " << i;
                counts.insert(n);
            }
            EXPECT_EQ(Gems(FinishSeg(g)), 1) << "finish";
        }
        EXPECT_EQ(static_cast<int>(counts.size()), c.most - c.least + 1)
            << "every count in the range occurs";
    }
}

// A gem lies at a whole -5..-2 or +1..+4 units along its slot's forward axis, moved by the
// template's offset turned by segment x slot rotation, and turned by segment x slot x
// template rotation. The slot container's own turn keeps the two slot rotations apart.
TEST_F(PlacementTest, GemsLieOffTheSlotAlongItsForwardAxisPlusTheTurnedOffset) {
    TrackSpec layout;
    layout.gemPercent = 100;
    std::set<int> offsets;
    int gems = 0;
    for (uint64_t seed = 1; seed <= 25; ++seed) {
        Ground& g = Build(layout, seed);
        for (int i = 0; i < SegmentCount(g); ++i) {
            Node& seg = Seg(g, i);
            Node& slots = seg.child(kSlotsChild);
            for (Node* gem : seg.child(kGemsChild).children()) {
                ++gems;
                bool found = false;
                for (Node* slot : slots.children()) {
                    Quat turn = seg.rotation() * slot->localRotation();
                    Vec3 v = gem->position() - turn * kGem.pose.position - slot->position();
                    Vec3 forward = slot->forward();
                    float z = glm::dot(v, forward);
                    float zi = std::round(z);
                    bool onAxis = glm::length(v - forward * z) < 1e-3f;
                    bool whole = std::abs(z - zi) < 1e-3f;
                    bool inRange = (zi >= -5 && zi <= -2) || (zi >= 1 && zi <= 4);
                    bool turned =
                        std::abs(glm::dot(gem->rotation(), turn * kGem.pose.rotation)) > 0.99999f;
                    if (onAxis && whole && inRange && turned) {
                        found = true;
                        offsets.insert(static_cast<int>(zi));
                        break;
                    }
                }
                EXPECT_TRUE(found)
                    << "gem at " << gem->position().x << ", " << gem->position().y << ", "
                    << gem->position().z << " in segment " << i << ", seed " << seed;
            }
        }
    }
    EXPECT_GT(gems, 100);
    EXPECT_EQ(offsets, (std::set<int>{-5, -4, -3, -2, 1, 2, 3, 4}));
}

// A block stands within half a unit before or behind its slot along the slot's forward
// axis, as the slot's child, turned by segment x slot x template rotation.
TEST_F(PlacementTest, BlocksStandNearTheirSlotTurnedBySegmentSlotAndTemplate) {
    TrackSpec layout;
    layout.slots = 5;
    layout.minblocks = 2;
    layout.maxblocks = 4;
    float lowest = 1, highest = -1;
    for (uint64_t seed = 1; seed <= 25; ++seed) {
        Ground& g = Build(layout, seed);
        for (int i = 0; i < SegmentCount(g); ++i) {
            Node& seg = Seg(g, i);
            for (int s : Taken(seg)) {
                Node& slot = seg.child(kSlotsChild).child(s);
                Node& block = slot.child(0);
                Vec3 v = block.position() - slot.position();
                float along = glm::dot(v, slot.forward());
                EXPECT_LE(std::abs(along), 0.5f + 1e-4f) << "segment " << i << " slot " << s;
                EXPECT_LT(glm::length(v - slot.forward() * along), 1e-3f)
                    << "only along the slot's forward axis";
                Quat expected = seg.rotation() * slot.localRotation() * kBlock.pose.rotation;
                EXPECT_GT(std::abs(glm::dot(block.rotation(), expected)), 0.99999f)
                    << "segment " << i << " slot " << s << ", seed " << seed;
                lowest = std::min(lowest, along);
                highest = std::max(highest, along);
            }
        }
    }
    EXPECT_LT(lowest, -0.3f) << "blocks are shifted back as well as forth";
    EXPECT_GT(highest, 0.3f);
}

// The finish draws r from [minblocks, maxblocks] (upper bound included) and stands a block
// in its slot 0 when r is 1 or more: even odds at the defaults, never or always otherwise.
TEST_F(PlacementTest, FinishBlockStandsInSlotZeroWithTheDrawnOdds) {
    struct Case {
        int minblocks, maxblocks;
        int leastWith, mostWith;  // of 120 seeds
    } cases[] = {{0, 1, 40, 80}, {0, 0, 0, 0}, {1, 1, 120, 120}};
    for (const Case& c : cases) {
        TrackSpec layout;
        layout.minblocks = c.minblocks;
        layout.maxblocks = c.maxblocks;
        int with = 0;
        for (uint64_t seed = 1; seed <= 120; ++seed) {
            Ground& g = Build(layout, seed);
            std::vector<int> taken = Taken(FinishSeg(g));
            if (taken.empty()) continue;
            ++with;
            if (taken != std::vector<int>{0}) {
                ADD_FAILURE() << "finish block in slots " << Join(taken) << ", seed " << seed;
                continue;
            }
            ASSERT_FALSE(g.tempblocks.empty());
            EXPECT_EQ(g.tempblocks.back().get(), &FinishSeg(g).child(kSlotsChild).child(0).child(0))
                << "the finish's block is listed last";
        }
        EXPECT_GE(with, c.leastWith) << "blocks [" << c.minblocks << ", " << c.maxblocks << "]";
        EXPECT_LE(with, c.mostWith) << "blocks [" << c.minblocks << ", " << c.maxblocks << "]";
    }
}

// The list of upcoming blocks is in placement order (segment by segment, slot by slot, the
// finish's block last) and its first block is the ghost's target after the build.
TEST_F(PlacementTest, UpcomingBlocksAreListedInPlacementOrderAndTheFirstIsTheTarget) {
    TrackSpec layout;
    layout.slots = 5;
    layout.minblocks = 2;
    layout.maxblocks = 4;
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        Ground& g = Build(layout, seed);
        std::vector<Node*> expected = BlocksInTrackOrder(g);
        std::vector<Node*> listed;
        for (const NodeRef& ref : g.tempblocks)
            listed.push_back(ref.get());
        EXPECT_EQ(listed, expected) << "seed " << seed;
        ASSERT_FALSE(listed.empty());
        EXPECT_EQ(PlayerBehavior::instance()->currentTarget().get(), listed.front());
        EXPECT_EQ(listed.front()->parent()->parent()->parent(), &Seg(g, 1))
            << "the first block stands on segment 1";
    }
}

// Each call drops the block just passed and targets the next one, also when that one was
// destroyed meanwhile; past the last block the target is empty, and a call on an empty
// list keeps it empty.
TEST_F(PlacementTest, SetNextBlockWalksTheListAndEndsWithNoTarget) {
    TrackSpec layout;
    layout.length = 3;
    layout.minblocks = 2;
    layout.maxblocks = 3;  // two blocks on each of the two regular segments
    Ground& g = Build(layout, 7);
    std::vector<NodeRef> order(g.tempblocks.begin(), g.tempblocks.end());
    ASSERT_GE(order.size(), 4u);
    PlayerBehavior& player = *PlayerBehavior::instance();

    f->scene().Destroy(*order[2]);  // e.g. smashed in fever before the runner got past block 1
    f->Frames(1);
    ASSERT_FALSE(order[2]);

    for (size_t i = 1; i < order.size(); ++i) {
        g.SetNextBlock();
        EXPECT_EQ(g.tempblocks.size(), order.size() - i);
        EXPECT_TRUE(player.currentTarget() == order[i]) << "after " << i << " calls";
    }
    EXPECT_EQ(player.currentTarget().get(), order.back().get()) << "the last block";
    g.SetNextBlock();
    EXPECT_TRUE(g.tempblocks.empty());
    EXPECT_FALSE(player.currentTarget());
    g.SetNextBlock();  // more "stack" volumes than blocks
    EXPECT_TRUE(g.tempblocks.empty());
    EXPECT_FALSE(player.currentTarget());
}

}  // namespace
