/*
 * Builds small tracks from hand-made segment templates and checks what Ground makes of them:
 * segment order and joints, waypoint angles, pruning, refusal of bad data and the speed pulses. A
 * test edits `track`, then calls Build, which loads a fresh scene through BuildMini and runs
 * Instantiate. Results are read from the children of Ground's node and from PlayerMove's `listpos`
 * and speed. Ground and the player objects are reached through their static instances, so they
 * belong to the latest Build. Timed tests advance the fixture by whole frames, mostly of 0.02 s.
 */
#include "game/track/ground.h"

#include <gtest/gtest.h>

#include "engine/physics.h"
#include "game/base/keys.h"
#include "game/player/player_behavior.h"
#include "game/player/player_move.h"
#include "game/scene/content.h"
#include "support/game_fixture.h"

namespace {

using namespace Engine;
using Project::Player::PlayerBehavior;
using Project::Player::PlayerMove;
using Project::Track::Ground;

// A segment template of the standard layout: markers with the given names every 2 units,
// `slots` block slots, 2 units long per marker.
Template Segment(std::string name, std::vector<std::string> markers, int slots = 3) {
    return {name, {}, [markers, slots](Node& root) {
                Scene& s = root.scene();
                // Three markers give a length of 6: they stand at z 2, 4 and 6, so the last one
                // coincides with the anchor where the next segment begins.
                float length = 2.0f * static_cast<float>(markers.size());
                s.CreateNode("anchor", &root).SetLocalPosition(Vec3(0, 0, length));
                Node& points = s.CreateNode("waypoints", &root);
                for (size_t i = 0; i < markers.size(); ++i)
                    s.CreateNode(markers[i], &points).SetLocalPosition(Vec3(0, 0, 2.0f * (i + 1)));
                Node& slotNode = s.CreateNode("slots", &root);
                for (int i = 0; i < slots; ++i)
                    s.CreateNode("slot", &slotNode).SetLocalPosition(Vec3(0, 0, 1.0f + i));
                s.CreateNode("gems", &root);
            }};
}

const Template kBlock{"block", {}, [](Node& n) { n.SetTag(Project::Base::SceneTag::kBlock); }};
const Template kGem{"gem", {Vec3(0, 1, 0), Identity(), Vec3(1)}, [](Node& n) {
                        n.SetTag(Project::Base::SceneTag::kGem);
                    }};

// Ground receives pointers to these templates, not copies, so a MiniTrack has to outlive the scene
// built from it, and its vectors must not change while that scene is in use.
struct MiniTrack {
    std::vector<Template> segments;
    std::vector<Template> rails;
    bool railGround = false;
    Template finish = Segment("finish", {"F1", "F2", "F3"});
    int length = 3;
    float speed = 8;
};

// A runner with its character, and a track root whose Ground uses `t`'s templates. The
// track is built by the test calling Instantiate.
void BuildMini(Scene& s, const MiniTrack& t) {
    Node& runner = s.CreateNode("Player");
    auto& move = runner.Add<PlayerMove>();
    s.CreateNode("Character", &runner).Add<PlayerBehavior>();
    auto& g = s.CreateNode("Track").Add<Ground>();
    for (const Template& seg : t.segments)
        g.listground.push_back(&seg);
    for (const Template& seg : t.rails)
        g.listrails.push_back(&seg);
    g.railGround = t.railGround;
    g.finishground = &t.finish;
    g.listblocks = {&kBlock};
    g.gems = {&kGem};
    g.player = &move;
    g.lengthGround = t.length;
    move.Speed(t.speed);
}

// Three segment templates are the fewest Ground accepts, as RefusesTooFewTemplatesOrNoLength
// shows.
MiniTrack Plain(int length = 3, float speed = 8) {
    MiniTrack t;
    for (const char* n : {"t0", "t1", "t2"})
        t.segments.push_back(Segment(n, {"P1", "P2", "P3"}));
    t.length = length;
    t.speed = speed;
    return t;
}

class GroundTest : public ::testing::Test {
  protected:
    // Declared before `f` so that it is destroyed after it: the scene inside the fixture points
    // into these templates.
    MiniTrack track = Plain();
    std::unique_ptr<TestSupport::Fixture> f;

    // Replaces the previous fixture, so references from an earlier Build must not be used
    // afterwards. Changes to `track` have to be made before the call.
    Ground& Build(uint64_t seed = 1) {
        f = std::make_unique<TestSupport::Fixture>([this](Scene& s) { BuildMini(s, track); }, seed);
        f->Load();
        Ground::instance()->Instantiate();
        return *Ground::instance();
    }
    std::vector<float> Angles() {
        std::vector<float> out;
        for (auto& p : PlayerMove::instance()->listpos)
            out.push_back(p->rot);
        return out;
    }
};

TEST_F(GroundTest, MarkerNamesSetTheAnglesAndOtherNamesRepeatThePrevious) {
    // t1 and t2 carry the same markers, so the expected angles don't depend on which of them is
    // drawn.
    track.segments = {Segment("t0", {"P"}), Segment("t1", {"R", "P", "L", "Q"}),
                      Segment("t2", {"R", "P", "L", "Q"})};
    track.finish = Segment("finish", {"x", "r", "Lz", "l"});
    track.length = 2;
    Build();
    // The first four values come from R, P, L, Q: R sets 30, P repeats it, L sets -30, Q repeats
    // that. The finish starts again from 0, so "x" gives 0 rather than -30. Lower-case "r" and "l"
    // only repeat, while "Lz" counts as L.
    std::vector<float> expected{30, 30, -30, -30, 0, 0, -30, -30};
    EXPECT_EQ(Angles(), expected);
}

TEST_F(GroundTest, LengthOneIsTheStartSegmentFollowedByTheFinish) {
    track.length = 1;
    Ground& g = Build();
    ASSERT_EQ(g.node().childCount(), 2);
    EXPECT_EQ(g.node().child(0).name(), "t0");
    EXPECT_EQ(g.node().child(0).position(), Vec3(0, 0, -10));
    EXPECT_EQ(g.node().child(1).name(), "finish");
    EXPECT_EQ(PlayerMove::instance()->listpos.size(), 3u) << "only the finish's markers";
    // The start segment stands at z -10, its anchor 6 further on, and the finish's first marker 2
    // beyond that: z -2.
    EXPECT_EQ(PlayerMove::instance()->listpos.front()->pos, Vec3(0, 0, -10 + 6 + 2));
}

TEST_F(GroundTest, SegmentsFollowTheAnchorOfTheSegmentBefore) {
    track.length = 4;
    Ground& g = Build();
    for (int i = 1; i < g.node().childCount(); ++i) {
        Node& prev = g.node().child(i - 1);
        EXPECT_TRUE(PositionsEqual(g.node().child(i).position(), prev.child(0).position()));
        EXPECT_EQ(g.node().child(i).parent(), &g.node());
    }
}

// With three templates the draw is forced: no template twice in a row and the curves 1
// and 2 alternate, so after the first draw the whole sequence follows.
TEST_F(GroundTest, DrawNeverRepeatsATemplateAndAlternatesTheCurves) {
    track.length = 12;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        Ground& g = Build(seed);
        std::vector<std::string> names;
        // Skips the start segment and the finish, which are not drawn; length 12 leaves 11 names.
        for (int i = 1; i < g.node().childCount() - 1; ++i)
            names.push_back(g.node().child(i).name());
        std::string lastCurve;
        for (size_t i = 0; i < names.size(); ++i) {
            if (i > 0) {
                EXPECT_NE(names[i], names[i - 1]) << "seed " << seed;
            }
            // A t0 between two curves doesn't clear `lastCurve`: t1, t0, t2 is allowed, t1, t0, t1
            // is not.
            if (names[i] != "t0") {
                EXPECT_NE(names[i], lastCurve) << "seed " << seed << " at " << i;
                lastCurve = names[i];
            }
        }
    }
}

// The rail segments join the draw on levels with rails only, and follow its rules there:
// never twice in a row.
TEST_F(GroundTest, RailSegmentsAreDrawnOnlyOnLevelsWithRails) {
    track.segments.push_back(Segment("t3", {"P1", "P2", "P3"}));
    track.rails = {Segment("rails", {"P1", "P2", "P3"})};
    track.length = 12;
    for (bool rails : {false, true}) {
        // The rail template is handed to Ground in both passes; this flag alone decides whether it
        // may be drawn.
        track.railGround = rails;
        int drawn = 0;
        for (uint64_t seed = 1; seed <= 30; ++seed) {
            Ground& g = Build(seed);
            std::string previous;
            for (int i = 1; i < g.node().childCount() - 1; ++i) {
                const std::string& name = g.node().child(i).name();
                drawn += name == "rails";
                if (name == "rails") {
                    EXPECT_NE(previous, "rails") << "seed " << seed;
                }
                previous = name;
            }
        }
        // 30 seeds with 11 draws each make 330 segments, so a quarter would be about 82. The bound
        // of 41 is half of that, which leaves room for chance.
        if (rails)
            EXPECT_GT(drawn, 30 * 11 / 8) << "about one segment in four is the rails";
        else
            EXPECT_EQ(drawn, 0);
    }
}

TEST_F(GroundTest, RefusesTooFewTemplatesOrNoLength) {
    struct Case {
        int templates, length;
        const char* fault;
    } cases[] = {{2, 3, "at least 3"}, {3, 0, "lengthGround is 0"}};
    for (auto c : cases) {
        track = Plain(c.length);
        track.segments.resize(static_cast<size_t>(c.templates));
        Ground& g = Build();
        // Has to be fatal, since the next check dereferences the error.
        ASSERT_TRUE(f->runtime().dataError()) << c.fault;
        EXPECT_NE(f->runtime().dataError()->find(c.fault), std::string::npos)
            << *f->runtime().dataError();
        EXPECT_EQ(g.node().childCount(), 0);
    }
}

TEST_F(GroundTest, PrunesTheOldestSegmentOncePerFrame) {
    track.length = 10;  // 11 segments, 30 waypoints: threshold 14
    Ground& g = Build();
    f->Frames(1);
    EXPECT_EQ(g.node().childCount(), 11);
    auto& list = PlayerMove::instance()->listpos;
    // Stands in for a runner who has passed ten waypoints. The 11 segments were within the
    // threshold of 14 but exceed 10, so one goes; the remaining 10 no longer exceed it, and the
    // later frames remove nothing.
    list.erase(list.begin(), list.begin() + 10);  // 20 left: threshold 10
    Node* oldest = &g.node().child(0);
    f->Frames(1, 0.1f);  // five physics steps, one segment
    EXPECT_EQ(g.node().childCount(), 10);
    EXPECT_NE(&g.node().child(0), oldest);
    f->Frames(3, 0.1f);
    EXPECT_EQ(g.node().childCount(), 10);
}

struct PulseCase {
    float seconds, speed;
};

TEST_F(GroundTest, SpeedPulseTimeline) {
    Ground& g = Build();
    g.isRun = true;
    PlayerMove& m = *PlayerMove::instance();
    // Samples lie 0.1 s either side of each change: the speed rises by 3 at 3 s, drops back at 6
    // s, rises again at 11 s and drops at 14 s.
    PulseCase cases[] = {{2.9f, 8},  {3.1f, 11},  {5.9f, 11},  {6.1f, 8},
                         {10.9f, 8}, {11.1f, 11}, {13.9f, 11}, {14.1f, 8}};
    float t = 0;
    for (auto c : cases) {
        // Adding 0.5 rounds to the nearest frame count; a quotient just under 10 would otherwise
        // be cut to 9.
        f->Frames(static_cast<int>((c.seconds - t) / 0.02f + 0.5f), 0.02f);
        t = c.seconds;
        EXPECT_FLOAT_EQ(m.Speed(), c.speed) << "at " << c.seconds << " s";
    }
}

TEST_F(GroundTest, PulseUndoesTheClampExactlyAndStopsWithIsRun) {
    // A pulse adds 3, but 49 + 3 is capped at 50, so only 1 was really added. Taking off the full
    // 3 at the end would leave 47 instead of 49.
    track.speed = 49;
    Ground& g = Build();
    g.isRun = true;
    PlayerMove& m = *PlayerMove::instance();
    f->Frames(155, 0.02f);
    EXPECT_FLOAT_EQ(m.Speed(), 50);
    g.isRun = false;  // what IsStop does: the raised speed stays, the clock freezes
    f->Frames(400, 0.02f);
    EXPECT_FLOAT_EQ(m.Speed(), 50);
    g.isRun = true;
    // The 400 frames without `isRun` don't count, so the pulse clock goes from 3.1 s to 6.1 s,
    // just past the end of the pulse.
    f->Frames(150, 0.02f);
    EXPECT_FLOAT_EQ(m.Speed(), 49);
}

TEST_F(GroundTest, FeverFreezesThePulseAndResetRestoresTheBase) {
    Ground& g = Build();
    g.isRun = true;
    PlayerMove& m = *PlayerMove::instance();
    f->Frames(200, 0.02f);  // 4 s: inside the first pulse
    ASSERT_FLOAT_EQ(m.Speed(), 11);
    PlayerBehavior::instance()->fever = true;
    g.ResetPlayerSpeed();
    EXPECT_FLOAT_EQ(m.Speed(), 8);
    f->Frames(500, 0.02f);
    EXPECT_FLOAT_EQ(m.Speed(), 8) << "no pulse during fever";
    PlayerBehavior::instance()->fever = false;
    // The 3 s wait is counted afresh once fever ends: 145 frames are 2.9 s, still at base speed,
    // and ten more reach 3.1 s.
    f->Frames(145, 0.02f);
    EXPECT_FLOAT_EQ(m.Speed(), 8);
    f->Frames(10, 0.02f);
    EXPECT_FLOAT_EQ(m.Speed(), 11) << "the next pulse comes 3 s after the fever";
}

}  // namespace
