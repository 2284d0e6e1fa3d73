// Tests of the endless scroller: the start, the fast and normal phases with their spawns,
// the removal of passed blocks with the score and the ghost's target, the gem bursts, the
// freeze, bad scene data; and the endless scene itself, played through the input layer.
#include "game/track/plane_scroll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <vector>

#include "app/autopilot.h"
#include "game/base/keys.h"
#include "game/flow/game_manager.h"
#include "game/player/player_behavior.h"
#include "game/scene/endless_scene.h"
#include "game/scene/game_scene.h"
#include "game/scoring/gem.h"
#include "game/scoring/score.h"
#include "game/track/ground.h"
#include "game/ui/control_ui_panel.h"
#include "platform/frame_driver.h"
#include "support/game_fixture.h"

namespace {

using namespace Engine;
using Project::Player::PlayerBehavior;
using Project::Scoring::Score;
using Project::Track::EndlessRun;
using Project::Track::PlaneScroll;

// One physics step per frame: every frame of the unit tests is exactly one step.
constexpr float kStep = 0.02f;

const Template kBlock{"block", {}, [](Node& n) { n.SetTag(Project::Base::SceneTag::kBlock); }};
const Template kGem{"gem", {Vec3(0, 0.9f, 0), Identity(), Vec3(1)}, [](Node& n) {
                        n.SetTag(Project::Base::SceneTag::kGem);
                    }};

// What a small scroller scene holds; each test may break one part of it.
struct ScrollerData {
    std::vector<const Template*> blocks{&kBlock};
    const Template* gem = &kGem;
    bool container = true;
};

// A bare character (for the ghost's target), a bare score, and the plane with its container.
void BuildScroller(Scene& s, const ScrollerData& setup) {
    s.CreateNode("Character").Add<PlayerBehavior>();
    s.CreateNode("Score").Add<Score>();
    Node& plane = s.CreateNode("Plane");
    auto& scroll = plane.Add<PlaneScroll>();
    if (setup.container) s.CreateNode("Blocks", &plane);
    scroll.listblocks = setup.blocks;
    scroll.gem = setup.gem;
}

class PlaneScrollTest : public ::testing::Test {
  protected:
    ScrollerData setup;
    std::unique_ptr<TestSupport::Fixture> f;

    PlaneScroll& Build(uint64_t seed = 1) {
        f = std::make_unique<TestSupport::Fixture>([this](Scene& s) { BuildScroller(s, setup); },
                                                   seed);
        f->Load();
        f->Frames(1, kStep);  // start hooks; the scroller is idle
        return *PlaneScroll::instance();
    }
    PlaneScroll& Running(uint64_t seed = 1) {
        PlaneScroll& p = Build(seed);
        p.isRun(true);
        return p;
    }
    void Step(int n = 1) { f->Frames(n, kStep); }
    Node& plane() { return PlaneScroll::instance()->node(); }
    Node& blocks() { return plane().child(0); }
    Node* target() { return PlayerBehavior::instance()->currentTarget().get(); }
    int score() { return Score::instance()->Stack(); }
    int gems() {
        int n = 0;
        for (Node* c : plane().children())
            n += c->tag() == "gem";
        return n;
    }
    // Steps until the gem clock's next draw; returns the steps taken, or -1 after `limit`.
    int StepsToDraw(int limit = 1000) {
        PlaneScroll& p = *PlaneScroll::instance();
        for (int i = 1; i <= limit; ++i) {
            int before = gems();
            Step();
            if (p.timeGem == 0 && gems() == before) return i;
        }
        return -1;
    }
};

TEST_F(PlaneScrollTest, IdleUntilStartedThenEachStartSpawnsOneBlockFarAhead) {
    PlaneScroll& p = Build();
    Step(300);
    EXPECT_EQ(blocks().childCount(), 0);
    EXPECT_EQ(plane().position(), Vec3(0));
    EXPECT_EQ(p.time, 0);
    EXPECT_EQ(p.cooldown, 0);
    EXPECT_EQ(p.timeGem, 0);

    p.isRun(true);
    ASSERT_EQ(blocks().childCount(), 1);
    EXPECT_EQ(blocks().child(0).position(), Vec3(0, 0, 500));
    EXPECT_EQ(target(), &blocks().child(0));

    p.isRun(true);  // once more: another block at once, the oldest stays the target
    ASSERT_EQ(blocks().childCount(), 2);
    EXPECT_EQ(blocks().child(1).position(), Vec3(0, 0, 500));
    EXPECT_EQ(target(), &blocks().child(0));
}

// The first fast phase never reaches the 3.5 s interval; the normal phase that follows
// finds 3 s on the spawn clock and spawns in its first step; phases last 3 s and 5 s, and
// the spawn clock carries over into the next phase.
TEST_F(PlaneScrollTest, PhaseTimeline) {
    PlaneScroll& p = Running();
    Step();
    EXPECT_NEAR(plane().position().z, -100 * kStep, 1e-4) << "fast phase: 100 units/s";
    int fast = 1;
    while (p.buff && fast < 1000) {
        Step();
        ++fast;
        ASSERT_EQ(blocks().childCount(), 1) << "no fast-phase spawn, step " << fast;
    }
    EXPECT_NEAR(fast * kStep, 3, kStep + 1e-4);
    EXPECT_NEAR(p.time, 3, kStep + 1e-4);

    float z = plane().position().z;
    Step();
    EXPECT_EQ(blocks().childCount(), 2) << "the normal phase's first step spawns";
    EXPECT_EQ(p.time, 0);
    EXPECT_NEAR(plane().position().z, z - 35 * kStep, 1e-3) << "normal phase: speed";

    int normal = 1;
    while (!p.buff && normal < 1000) {
        Step();
        ++normal;
    }
    EXPECT_NEAR(normal * kStep, 5, kStep + 1e-4);
    float carried = p.time;
    ASSERT_GT(carried, 0);
    ASSERT_LT(carried + kStep, p.timespawn) << "no spawn due in the next step";
    Step();
    EXPECT_NEAR(p.time, carried + kStep, 1e-6) << "the spawn clock runs on across phases";
}

// Every fast-phase spawn takes 0.1 s off the interval and adds 1 to the speed; after 25 the
// interval sits on its floor of 1 s for good, and normal-phase spawns come every 0.5 s.
TEST_F(PlaneScrollTest, IntervalReachesItsFloorAfter25FastSpawns) {
    PlaneScroll& p = Running();
    int fastSpawns = 0;
    for (int i = 0; i < 100000 && fastSpawns < 30; ++i) {
        bool fast = p.buff;
        float speed = p.speed, interval = p.timespawn;
        Step();
        if (!(fast && p.time == 0)) {
            ASSERT_EQ(p.speed, speed);
            continue;
        }
        ++fastSpawns;
        ASSERT_EQ(p.speed, speed + 1);
        ASSERT_FLOAT_EQ(p.timespawn, std::max(1.0f, interval - 0.1f)) << "spawn " << fastSpawns;
        if (fastSpawns == 25) {  // 3.5 - 25 x 0.1 in floats: within a few millionths of 1
            EXPECT_NEAR(p.timespawn, 1, 1e-5);
        }
        if (fastSpawns > 25) {
            EXPECT_EQ(p.timespawn, 1);
        }
    }
    ASSERT_EQ(fastSpawns, 30);
    EXPECT_EQ(p.speed, 35 + 30);

    // The next whole normal phase: spawns at one steady interval of about 0.5 s.
    while (!p.buff)
        Step();
    while (p.buff)
        Step();
    std::vector<int> spawnSteps;
    for (int i = 0; !p.buff; ++i) {
        Step();
        if (p.time == 0) spawnSteps.push_back(i);
    }
    ASSERT_GE(spawnSteps.size(), 8u);
    int interval = spawnSteps[2] - spawnSteps[1];
    EXPECT_NEAR(interval * kStep, 0.5, kStep + 1e-4);
    for (size_t i = 2; i < spawnSteps.size(); ++i)
        EXPECT_EQ(spawnSteps[i] - spawnSteps[i - 1], interval);
}

// Three blocks stand at chosen depths (the plane held still); one step removes those below
// z -1: each moves to the plane where it was, scores, and the oldest left becomes the target.
TEST_F(PlaneScrollTest, BlocksBelowMinusOneLeaveScoreAndPassTheTargetOn) {
    struct Case {
        const char* what;
        std::vector<float> z;
        int removed;
    } cases[] = {
        {"exactly -1 stays", {-1, 500, 500}, 0},
        {"-1.01 goes", {-1.01f, 500, 500}, 1},
        {"two in one step", {-3, -1.01f, 500}, 2},
        {"a younger one below an older one", {500, -2, 500}, 1},
        {"all of them: no target", {-2, -2, -2}, 3},
    };
    for (const Case& c : cases) {
        PlaneScroll& p = Build();
        p.buff = false;
        p.speed = 0;
        for (int i = 0; i < 3; ++i)
            p.isRun(true);
        std::vector<NodeRef> block;
        for (int i = 0; i < 3; ++i) {
            block.push_back(blocks().child(i).ref());
            block[i]->SetPosition(Vec3(0, 0, c.z[i]));
        }
        Step();
        EXPECT_EQ(blocks().childCount(), 3 - c.removed) << c.what;
        EXPECT_EQ(p.blocksPassed(), c.removed) << c.what;
        EXPECT_EQ(score(), c.removed) << c.what;
        NodeRef expected;
        for (int i = 0; i < 3; ++i) {
            bool gone = c.z[i] < -1;
            EXPECT_EQ(block[i]->parent(), gone ? &plane() : &blocks()) << c.what << " " << i;
            EXPECT_EQ(block[i]->position(), Vec3(0, 0, c.z[i])) << c.what << " " << i;
            if (!gone && !expected) expected = block[i];
        }
        EXPECT_EQ(target(), expected.get()) << c.what;

        Step(49);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(block[i]) << c.what << ": kept for 1 s";
        Step(2);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(!block[i], c.z[i] < -1) << c.what << " " << i;
    }
}

// A burst is drawn once more than 10 s have passed; its gems then come one per 0.2 s, at
// (0, 1, 500) on the plane; the next draw follows 10 s after the last gem.
TEST_F(PlaneScrollTest, GemBurstsComeOnePerFifthOfASecond) {
    PlaneScroll& p = Running(2);
    int draw = StepsToDraw();
    EXPECT_NEAR(draw * kStep, 10, kStep + 1e-4);
    int burst = static_cast<int>(p.lengthGem);
    ASSERT_GE(burst, 2) << "this seed draws a burst of several gems";
    EXPECT_EQ(gems(), 0);

    std::vector<int> at;
    for (int i = 1; gems() < burst && i < 1000; ++i) {
        Vec3 planeBefore = plane().position();
        Step();
        if (gems() == static_cast<int>(at.size())) continue;
        at.push_back(i);
        Node& gem = plane().child(plane().childCount() - 1);
        EXPECT_EQ(gem.tag(), "gem");
        EXPECT_NEAR(Distance(gem.localPosition(), Vec3(0, 1, 500) - planeBefore), 0, 1e-3);
        EXPECT_EQ(gem.rotation(), Identity());
    }
    ASSERT_EQ(static_cast<int>(at.size()), burst);
    EXPECT_EQ(p.lengthGem, 0);
    EXPECT_NEAR(at[0] * kStep, 0.2, kStep + 1e-4);
    for (size_t i = 1; i < at.size(); ++i)
        EXPECT_EQ(at[i] - at[i - 1], at[0]);

    int next = StepsToDraw();
    EXPECT_EQ(gems(), burst);
    EXPECT_NEAR(next * kStep, 10, kStep + 1e-4);
}

TEST_F(PlaneScrollTest, ABurstOfNoGemsMeansTenMoreSecondsWithout) {
    uint64_t seed = 1;
    for (; seed < 300; ++seed) {
        PlaneScroll& p = Running(seed);
        ASSERT_GT(StepsToDraw(), 0);
        if (p.lengthGem == 0) break;
    }
    ASSERT_LT(seed, 300u) << "some seed draws an empty burst";
    int next = StepsToDraw();
    EXPECT_NEAR(next * kStep, 10, kStep + 1e-4);
    EXPECT_EQ(gems(), 0);
}

TEST_F(PlaneScrollTest, WritingFalseFreezesEverything) {
    PlaneScroll& p = Running();
    Step(700);  // 14 s: phases have turned, blocks have passed, a gem burst was drawn
    ASSERT_GT(p.blocksPassed(), 0);
    p.isRun(false);
    struct Snapshot {
        Vec3 plane;
        float speed, timespawn, time, cooldown, lengthGem, timeGem;
        bool buff;
        int blocks, passed, score, gems;
        bool operator==(const Snapshot&) const = default;
    };
    auto snap = [&] {
        return Snapshot{plane().position(),
                        p.speed,
                        p.timespawn,
                        p.time,
                        p.cooldown,
                        p.lengthGem,
                        p.timeGem,
                        p.buff,
                        blocks().childCount(),
                        p.blocksPassed(),
                        score(),
                        gems()};
    };
    Snapshot frozen = snap();
    Step(500);
    EXPECT_TRUE(snap() == frozen);

    p.isRun(true);
    EXPECT_EQ(blocks().childCount(), frozen.blocks + 1) << "starting again spawns at once";
    Step();
    EXPECT_LT(plane().position().z, frozen.plane.z);
}

TEST_F(PlaneScrollTest, RefusesASceneItCannotSpawnIn) {
    struct Case {
        ScrollerData setup;
        const char* fault;
    } cases[] = {
        {{{}, &kGem, true}, "listblocks needs at least one"},
        {{{&kBlock, nullptr}, &kGem, true}, "empty entry"},
        {{{&kBlock}, nullptr, true}, "gem is not set"},
        {{{&kBlock}, &kGem, false}, "block container"},
    };
    for (const Case& c : cases) {
        setup = c.setup;
        PlaneScroll& p = Build();
        p.isRun(true);
        ASSERT_TRUE(f->runtime().dataError()) << c.fault;
        EXPECT_NE(f->runtime().dataError()->find(c.fault), std::string::npos)
            << *f->runtime().dataError();
        EXPECT_FALSE(p.isRun());
        EXPECT_EQ(plane().childCount(), c.setup.container ? 1 : 0);
    }
}

// --- The endless scene -------------------------------------------------------------------

// The endless scene played as a player would: the start button tapped through the real hit
// test, then (optionally) the autopilot's finger.
class EndlessSceneTest : public ::testing::Test {
  protected:
    static constexpr float kDt = 1.0f / 60;
    TestSupport::Fixture f;
    std::ostringstream tapErrors;
    Platform::FrameDriver headless{f.runner(), kDt, tapErrors};
    Project::App::Autopilot pilot{f.runner(), kDt};
    const char* tapNext = nullptr;  // a producer added by a test taps it in the next frame

    void SetUp() override { f.Load(Project::SceneData::kEndlessScene); }
    // Taps the start button in the second frame and runs for a second.
    void Start(bool autopilot) {
        headless.AddProducer([](long frame, std::vector<Platform::InputEvent>& out) {
            using Kind = Platform::InputEvent::Kind;
            if (frame == 2) out.push_back({frame, Kind::Tap, {}, "BtnEndlessPlay", false});
        });
        if (autopilot)
            headless.AddProducer([this](long frame, auto& out) { pilot.Produce(frame, out); });
        Seconds(1);
        EXPECT_EQ(tapErrors.str(), "");
    }
    void Seconds(float s) {
        for (int i = 0; i < static_cast<int>(s / kDt + 0.5f); ++i)
            headless.Step();
    }
    Node& find(const char* name) {
        Node* n = f.scene().Find(name);
        EXPECT_TRUE(n) << name;
        return *n;
    }
};

TEST_F(EndlessSceneTest, TheStartButtonStartsTheCharacterAndTheScroller) {
    EXPECT_EQ(f.scene().name(), "endless");
    EXPECT_EQ(Project::Flow::GameManager::instance(), nullptr);
    EXPECT_EQ(Project::Track::Ground::instance(), nullptr);
    Node& button = find("BtnEndlessPlay");
    // Drawn under the gem counter and under the pause panel, which may open before the start.
    EXPECT_EQ(button.siblingIndex() + 1, find("PanelPause").siblingIndex());
    EXPECT_EQ(button.siblingIndex() + 2, find("TopBar").siblingIndex());
    Start(false);

    PlaneScroll& scroll = *PlaneScroll::instance();
    PlayerBehavior& player = *PlayerBehavior::instance();
    EXPECT_TRUE(scroll.isRun());
    EXPECT_TRUE(player.isRun()) << "the settling took 0.3 s";
    EXPECT_FALSE(button.activeSelf());
    EXPECT_TRUE(scroll.node().Get<EndlessRun>()->started());
    EXPECT_EQ(find("Camera").parent(), &find("Player")) << "the camera follows the runner";
    ASSERT_TRUE(player.currentTarget());
    EXPECT_EQ(player.currentTarget()->parent(), &scroll.node().child(0));
}

// Thirty seconds with the autopilot's finger: blocks slide past and each scores exactly
// once, while the character never leaves its place.
TEST_F(EndlessSceneTest, BlocksPassTheStandingCharacterAndScoreOnceEach) {
    Start(true);
    Node& runner = find("Player");
    Seconds(30);
    PlaneScroll& scroll = *PlaneScroll::instance();
    PlayerBehavior& player = *PlayerBehavior::instance();
    EXPECT_GE(scroll.blocksPassed(), 5);
    EXPECT_EQ(player.HP(), 3) << "the autopilot fits every block";
    EXPECT_EQ(Score::instance()->Stack(), scroll.blocksPassed());
    EXPECT_EQ(runner.position(), Vec3(0));
    EXPECT_EQ(runner.rotation(), Identity());
    EXPECT_EQ(player.ending(), PlayerBehavior::Ending::None);
    ASSERT_TRUE(player.currentTarget());
    EXPECT_EQ(player.currentTarget()->parent(), &scroll.node().child(0));
}

// Without a finger the neutral shape fails some blocks: three hits end the run, the
// game-over panel opens, and the scroller stops with it.
TEST_F(EndlessSceneTest, TheLastLifeStopsTheScroller) {
    Start(false);
    PlayerBehavior& player = *PlayerBehavior::instance();
    for (int i = 0; i < 120 && player.ending() == PlayerBehavior::Ending::None; ++i)
        Seconds(0.5f);
    ASSERT_EQ(player.ending(), PlayerBehavior::Ending::GameOver);
    PlaneScroll& scroll = *PlaneScroll::instance();
    EXPECT_FALSE(scroll.isRun());
    Vec3 plane = scroll.node().position();
    int passed = scroll.blocksPassed(), score = Score::instance()->Stack();
    Seconds(5);
    EXPECT_EQ(scroll.node().position(), plane);
    EXPECT_EQ(scroll.blocksPassed(), passed);
    EXPECT_EQ(Score::instance()->Stack(), score);
    EXPECT_TRUE(find("ScoreBoard").Get<Project::Ui::ControlUIPanel>()->isOpen());
    EXPECT_LT(Distance(find("Player").position(), Vec3(0)), 0.5f) << "the character stands";
}

// Only the low crawl block comes, which the neutral shape never fits: every block hits. The
// knock-back pushes the plane away instead of the character, so the character stays where
// it stands, and a block that hit is taken out of the scoring: it never scores, and the
// ghost moves on from it at once.
TEST_F(EndlessSceneTest, HitsLeaveTheCharacterInPlaceAndNeverScore) {
    PlaneScroll& scroll = *PlaneScroll::instance();
    const auto& blocks = Project::SceneData::EndlessBlocks();
    auto crawl = std::find_if(blocks.begin(), blocks.end(),
                              [](const Template& t) { return t.name == "blockCrawl"; });
    ASSERT_NE(crawl, blocks.end());
    scroll.listblocks = {&*crawl};
    Start(false);
    PlayerBehavior& player = *PlayerBehavior::instance();
    Node& runner = find("Player");
    const Vec3 start = runner.position();
    int hp = player.HP(), hits = 0;
    float farthest = 0;
    for (int i = 0; i < 60 * 60 && player.ending() == PlayerBehavior::Ending::None; ++i) {
        NodeRef target = player.currentTarget();
        Seconds(kDt);
        farthest = std::max(farthest, Distance(runner.position(), start));
        if (player.HP() < hp) {
            ++hits;
            hp = player.HP();
            EXPECT_FALSE(target.get() && target->parent() == &scroll.node().child(0))
                << "the block that hit has left the container";
            EXPECT_FALSE(player.currentTarget() == target) << "the ghost moved on";
        }
        if (hits == 2) {
            EXPECT_LT(Distance(runner.position(), start), 0.5f) << "after two hits";
            EXPECT_EQ(Score::instance()->Stack(), 0);
        }
    }
    EXPECT_EQ(hits, 3);
    EXPECT_EQ(player.ending(), PlayerBehavior::Ending::GameOver);
    EXPECT_LT(farthest, 0.5f) << "the character never left its place";
    EXPECT_EQ(scroll.blocksPassed(), 0) << "no block that hit was scored";
    EXPECT_EQ(Score::instance()->Stack(), 0);
}

// The pause button pauses the endless run and its panel resumes it.
TEST_F(EndlessSceneTest, ThePauseButtonPausesAndResumes) {
    Start(false);
    PlaneScroll& scroll = *PlaneScroll::instance();
    auto& panel = *find("PanelPause").Get<Project::Ui::ControlUIPanel>();
    headless.AddProducer([this](long frame, std::vector<Platform::InputEvent>& out) {
        if (tapNext) out.push_back({frame, Platform::InputEvent::Kind::Tap, {}, tapNext, false});
        tapNext = nullptr;
    });
    tapNext = "BtnPause";
    Seconds(2 * kDt);
    EXPECT_EQ(f.time().timeScale(), 0);
    Seconds(1.1f);  // a panel opens in a second of real time
    EXPECT_TRUE(panel.isOpen());
    const Vec3 plane = scroll.node().position();
    Seconds(1);
    EXPECT_EQ(scroll.node().position(), plane) << "the plane stands still while paused";
    tapNext = "BtnResume";
    Seconds(2 * kDt);
    EXPECT_EQ(f.time().timeScale(), 1);
    EXPECT_FALSE(panel.isOpen());
    Seconds(0.5f);
    EXPECT_NE(scroll.node().position(), plane);
    EXPECT_EQ(tapErrors.str(), "");
}

// --- Into the endless mode and back ------------------------------------------------------

// From the main game's menu into the endless mode and back, twice, through taps alone: once
// from the pause panel and once from the game-over panel. Gems picked up are banked.
class EndlessRoundTripTest : public ::testing::Test {
  protected:
    static constexpr float kDt = 1.0f / 60;
    TestSupport::Fixture f;
    std::ostringstream tapErrors;
    Platform::FrameDriver headless{f.runner(), kDt, tapErrors};
    const char* tapNext = nullptr;

    void SetUp() override {
        f.Load(Project::SceneData::kGameScene);
        headless.AddProducer([this](long frame, std::vector<Platform::InputEvent>& out) {
            if (tapNext)
                out.push_back({frame, Platform::InputEvent::Kind::Tap, {}, tapNext, false});
            tapNext = nullptr;
        });
        Seconds(0.2f);
    }
    void Seconds(float s) {
        for (int i = 0; i < static_cast<int>(s / kDt + 0.5f); ++i)
            headless.Step();
    }
    // Taps `name` and gives the interface a second to answer.
    void Tap(const char* name) {
        tapNext = name;
        Seconds(1);
        EXPECT_EQ(tapErrors.str(), "") << name;
    }
    bool Shown(const char* name) {
        Node* n = f.scene().Find(name);
        return n && n->activeInHierarchy();
    }
};

TEST_F(EndlessRoundTripTest, TheMenuLeadsInAndThePanelsLeadBack) {
    ASSERT_EQ(f.scene().name(), "game");
    Tap("BtnEndless");
    ASSERT_EQ(f.scene().name(), "endless");
    Tap("BtnEndlessPlay");
    Tap("BtnPause");
    EXPECT_EQ(f.time().timeScale(), 0);
    Tap("BtnMenuPause");
    ASSERT_EQ(f.scene().name(), "game");
    EXPECT_TRUE(Shown("PanelMenu")) << "back on the main game's menu";
    EXPECT_EQ(f.time().timeScale(), 1) << "the main game runs again";

    Tap("BtnEndless");
    ASSERT_EQ(f.scene().name(), "endless");
    Tap("BtnEndlessPlay");
    PlayerBehavior& player = *PlayerBehavior::instance();
    for (int i = 0; i < 120 && player.ending() == PlayerBehavior::Ending::None; ++i)
        Seconds(0.5f);  // no finger: the neutral shape runs into blocks until the last life
    ASSERT_EQ(player.ending(), PlayerBehavior::Ending::GameOver);
    Seconds(1);
    EXPECT_TRUE(Shown("BtnRestart"));
    EXPECT_TRUE(Shown("BtnMenuOver"));
    const int wallet = Project::Scoring::Gem::instance()->Length();
    Tap("BtnMenuOver");
    ASSERT_EQ(f.scene().name(), "game");
    EXPECT_TRUE(Shown("PanelMenu"));
    EXPECT_EQ(f.store().GetInt(Project::Base::StoreKey::kGem, 0), wallet)
        << "the run's gems were banked";
    EXPECT_EQ(f.store().GetInt(Project::Base::StoreKey::kLevel, 0), 0)
        << "the endless mode leaves the level alone";
}

}  // namespace
