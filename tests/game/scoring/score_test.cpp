// Tests of the run score: the bounce (its length, the time scale, overlapping writes), the
// high-score rule of both end panels, the level advance at the finish, and the end panels'
// buttons tapped through the real hit test.
#include "game/scoring/score.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/autopilot.h"
#include "engine/camera.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/base/keys.h"
#include "game/feedback/run_feedback.h"
#include "game/flow/game_manager.h"
#include "game/player/player_behavior.h"
#include "game/scoring/gem.h"
#include "game/track/block_opening.h"
#include "game/ui/control_ui_panel.h"
#include "game/ui/share_cards.h"
#include "platform/frame_driver.h"
#include "tests/support/game_fixture.h"

namespace {

using namespace Engine;
using Project::Scoring::Gem;
using Project::Scoring::Score;
using Project::Ui::ControlUIPanel;

// Binary fractions keep the bounce clock exact: with speed 4 a bounce lasts 1/4 s, four
// frames of 1/16 s, and the linear height curve 1 -> 2 reads 1 + curve time.
constexpr float kFrame = 1.0f / 16;

RectNode& MakeRect(Scene& s, const std::string& name, Node& parent, Vec2 position, Vec2 size) {
    auto& r = s.CreateNode(name, &parent).Add<RectNode>();
    r.sizeDelta = size;
    r.SetAnchoredPosition(position);
    return r;
}

Button& MakeButton(Scene& s, const std::string& name, Node& parent, Vec2 position) {
    Node& n = MakeRect(s, name, parent, position, Vec2(400, 150)).node();
    n.Add<Image>();
    return n.Add<Button>();
}

// Canvas > Board (Score, ControlUIPanel over "Over") > ScoreText; Over (inactive) holds the
// headline and the restart button with its label and Scene; a next button; a bare wallet.
void BuildScoreScene(Scene& s) {
    Node& canvas = s.CreateNode("Canvas");
    canvas.Add<Canvas>();
    canvas.Add<UiInput>();
    Node& board = MakeRect(s, "Board", canvas, Vec2(0, 700), Vec2(400, 200)).node();
    auto& score = board.Add<Score>();
    auto& panel = board.Add<ControlUIPanel>();
    Label& text = MakeRect(s, "ScoreText", board, Vec2(0), Vec2(400, 200)).node().Add<Label>();
    text.text = "0";

    Node& over = MakeRect(s, "Over", canvas, Vec2(0), Vec2(800, 800)).node();
    over.Add<Image>();
    over.SetActive(false);
    Node& headline = MakeRect(s, "OverText", over, Vec2(0, 250), Vec2(700, 150)).node();
    headline.SetActive(false);
    Button& restart = MakeButton(s, "BtnRestart", over, Vec2(0, -250));
    restart.node().Add<Project::Flow::SceneRestart>();
    Node& restartText =
        MakeRect(s, "BtnRestartText", restart.node(), Vec2(0), Vec2(400, 150)).node();
    Button& next = MakeButton(s, "BtnNext", canvas, Vec2(0, -700));
    s.CreateNode("Wallet").Add<Gem>();

    score.sizeY = Curve::Linear(0, 1, 1, 2);
    score.speed = 4;
    score.scoretext = &text;
    score.overtext = &headline.Add<Label>();
    score.btntext = &restartText.Add<Label>();
    score.btnNext = &next.node();
    panel.panels = {over.Get<RectNode>()};
    panel.sizeX = panel.sizeY = panel.sizeZ = Curve::Linear(0, 0, 1, 1);
}

struct ScoreFixture {
    ScoreFixture() {
        f.Load();
        // The first step of a bounce runs inside Stack and uses the current frame delta, so one
        // frame must have set that delta before a test writes a score.
        f.Frames(1, kFrame);  // start hooks; the frame delta is kFrame from here on
    }
    Score& score() { return *Score::instance(); }
    Node& node(const char* name) { return *f.scene().Find(name); }
    float height() { return score().node().localScale().y; }
    // Counts the running sequences of the whole scene, not only bounces. In the bounce tests
    // nothing else runs, so 0 means that the bounces have ended.
    int running() { return f.scene().runningSequenceCount(); }
    // A tap on the named button: pressed in one frame, released in the next.
    void Tap(const char* name) {
        std::optional<Vec2> at = ScreenCentre(node(name));
        ASSERT_TRUE(at.has_value()) << name << " is not on screen";
        f.runner().Frame(kFrame, [&](Input& in) { in.PointerDown(*at); });
        f.runner().Frame(kFrame, [&](Input& in) { in.PointerUp(*at); });
    }
    TestSupport::Fixture f{BuildScoreScene};
};

// --- Bounce -------------------------------------------------------------------------

TEST(ScoreBounce, EndsOnTheStepAfterCurveTimeOneAndFollowsTheTimeScale) {
    struct Case {
        float timeScale;
        int value;
        std::vector<float> heights;  // after the write, then after each frame
    };
    // At time scale 1 the steps are 0.25 and the fourth height is 2. At 0.5 they are 0.125, so it
    // takes eight. The first height already includes one step, taken inside the write.
    const std::vector<Case> cases = {
        {1, 7, {1.25f, 1.5f, 1.75f, 2}},
        {0.5f, 0, {1.125f, 1.25f, 1.375f, 1.5f, 1.625f, 1.75f, 1.875f, 2}},
    };
    for (const Case& c : cases) {
        ScoreFixture s;
        s.f.time().SetTimeScale(c.timeScale);
        // Lets the new time scale reach the frame delta before Stack takes its first step with it.
        s.f.Frames(1, kFrame);
        s.score().Stack(c.value);
        EXPECT_EQ(s.node("ScoreText").Get<Label>()->text, std::to_string(c.value));
        std::vector<float> heights{s.height()};
        for (size_t i = 1; i < c.heights.size(); ++i) {
            s.f.Frames(1, kFrame);
            heights.push_back(s.height());
        }
        // The lists are compared without tolerance, which works because every value here is an
        // exact binary fraction.
        EXPECT_EQ(heights, c.heights) << "time scale " << c.timeScale;
        // The bounce checks its clock before it steps, so the step that reaches curve time 1 is
        // still shown, and the sequence ends one frame later.
        EXPECT_EQ(s.running(), 1) << "curve time 1 shown, the bounce has not ended yet";
        s.f.Frames(1, kFrame);
        EXPECT_EQ(s.running(), 0);
        EXPECT_FLOAT_EQ(s.height(), 2);
    }
}

TEST(ScoreBounce, StandsStillWhileTheGameIsPaused) {
    ScoreFixture s;
    s.f.time().SetTimeScale(0);
    // Brings the frame delta to 0, otherwise the first step inside Stack would still move the
    // clock by 0.25.
    s.f.Frames(1, kFrame);
    s.score().Stack(3);
    s.f.Frames(20, kFrame);
    EXPECT_FLOAT_EQ(s.height(), 1);
    EXPECT_FLOAT_EQ(s.score().time(), 0);
    EXPECT_EQ(s.running(), 1);
    s.f.time().SetTimeScale(1);
    // Four frames bring the clock from 0 to 1 and the fifth ends the bounce, so the pause cost it
    // nothing.
    s.f.Frames(5, kFrame);
    EXPECT_EQ(s.running(), 0);
}

TEST(ScoreBounce, ThreeWritesInOneFrameShowTheLastAndShareOneClock) {
    ScoreFixture s;
    s.score().Stack(1);
    s.score().Stack(2);
    s.score().Stack(3);
    EXPECT_EQ(s.node("ScoreText").Get<Label>()->text, "3");
    EXPECT_EQ(s.score().Stack(), 3);
    // Each write sets the shared clock back to 0 and takes one step, so after three writes it
    // stands at 0.25 and not at 0.75.
    EXPECT_FLOAT_EQ(s.height(), 1.25f) << "bouncing from the start";
    s.f.Frames(1, kFrame);  // three bounces each add a frame to the shared clock
    // The clock goes from 0.25 to 0.25 + 3 x 0.25 = 1, which is height 2 after one frame where a
    // single bounce needs three.
    EXPECT_FLOAT_EQ(s.height(), 2);
    EXPECT_EQ(s.running(), 3);
    s.f.Frames(1, kFrame);
    EXPECT_EQ(s.running(), 0);
}

// --- High score and level -------------------------------------------------------------

TEST(ScoreHighScore, OnlyAStrictlyGreaterScoreReplacesTheRecord) {
    struct Case {
        const char* what;
        std::optional<SettingsStore::Value> stored;
        int score, gems;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"first record, even for 0", std::nullopt, 0, 2, "0,2"},
        {"equal keeps the record and its gems", std::string("5,1"), 5, 9, "5,1"},
        {"lower keeps", std::string("5,1"), 4, 9, "5,1"},
        {"greater replaces with this run's gems", std::string("5,1"), 6, 9, "6,9"},
        {"negative record", std::string("-3,0"), 0, 1, "0,1"},
        {"unparsable first field counts as none", std::string("abc,4"), 0, 3, "0,3"},
        {"trailing junk counts as none", std::string("12x,4"), 1, 0, "1,0"},
        {"empty string counts as none", std::string(""), 0, 0, "0,0"},
        {"beyond 32 bits counts as none", std::string("99999999999,1"), 2, 2, "2,2"},
        {"an integer stored there counts as none", int32_t{40}, 1, 1, "1,1"},
    };
    for (const Case& c : cases) {
        for (bool finish : {false, true}) {
            ScoreFixture s;
            if (c.stored) s.f.store().Set(Project::Base::StoreKey::kHighscore, *c.stored);
            s.score().Stack(c.score);
            Gem::instance()->bonus = c.gems;
            if (finish)
                s.score().OnFinishPanel();
            else
                s.score().OnOpenOverPanel();
            EXPECT_EQ(s.f.store().GetString(Project::Base::StoreKey::kHighscore), c.expected)
                << c.what << (finish ? " (finish)" : " (game over)");
        }
    }
}

TEST(ScoreHighScore, ReadBackGivesBothFieldsOfAValidRecord) {
    MemorySettingsStore store;
    EXPECT_FALSE(Project::Scoring::ReadHighScore(store).has_value());
    store.SetString(Project::Base::StoreKey::kHighscore, "12,3");
    auto record = Project::Scoring::ReadHighScore(store);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->score, 12);
    EXPECT_EQ(record->scoreText, "12");
    EXPECT_EQ(record->gemsText, "3");
}

TEST(ScoreFinish, AdvancesTheStoredLevelByOne) {
    struct Case {
        std::optional<SettingsStore::Value> stored;
        int32_t expected;
    };
    const int32_t kMax = std::numeric_limits<int32_t>::max();
    const std::vector<Case> cases = {
        {std::nullopt, 1}, {int32_t{4}, 5}, {std::string("x"), 1}, {kMax, kMax}};
    for (const Case& c : cases) {
        ScoreFixture s;
        if (c.stored) s.f.store().Set(Project::Base::StoreKey::kLevel, *c.stored);
        s.score().OnFinishPanel();
        EXPECT_EQ(s.f.store().GetInt(Project::Base::StoreKey::kLevel, -1), c.expected);
    }
}

// --- End panels ---------------------------------------------------------------------

TEST(ScorePanels, GameOverOpensThePanelAndItsRestartButtonReloads) {
    ScoreFixture s;
    s.score().Stack(4);
    s.score().OnOpenOverPanel();
    EXPECT_FALSE(s.node("ScoreText").activeSelf());
    EXPECT_TRUE(s.node("OverText").activeSelf());
    EXPECT_EQ(s.node("OverText").Get<Label>()->text, "Game Over!!!");
    EXPECT_TRUE(s.node("Over").activeSelf()) << "the panel opens";
    // The restart button gets its listener from the end panel code. A second one would act twice
    // on a single tap.
    EXPECT_EQ(s.node("BtnRestart").Get<Button>()->listenerCount(), 1);

    ControlUIPanel& panel = *s.node("Board").Get<ControlUIPanel>();
    // The tap below aims at the button's place on the screen, so the panel must have finished
    // growing first.
    ASSERT_TRUE(s.f.FramesUntil([&] { return panel.isOpen(); }, 200, kFrame));
    EXPECT_EQ(s.f.runner().loads(), 1);
    s.Tap("BtnRestart");
    // The reload happens within the two frames of the tap, with no wait as after the next button.
    EXPECT_EQ(s.f.runner().loads(), 2) << "the tap reloads the scene";
}

TEST(ScorePanels, FinishShowsTheScoreAndItsNextButtonStartsTheCountUp) {
    ScoreFixture s;
    s.score().Stack(5);
    s.score().OnFinishPanel();
    EXPECT_EQ(s.node("OverText").Get<Label>()->text, "Score: 5");
    EXPECT_EQ(s.node("BtnNext").Get<Button>()->listenerCount(), 1);
    // The bare wallet has nothing to count: the scene reloads 0.5 s of real time after the tap.
    s.f.time().SetTimeScale(0);
    s.Tap("BtnNext");
    double tapped = s.f.time().realtime();
    // 40 frames are 2.5 s, well above the expected 0.5 s. The reload is noticed at the end of a
    // frame, hence the tolerance of one frame.
    ASSERT_TRUE(s.f.FramesUntil([&] { return s.f.runner().loads() == 2; }, 40, kFrame));
    EXPECT_NEAR(s.f.time().realtime() - tapped, 0.5, kFrame + 1e-6);
}

// --- The headline in the shipped scene -----------------------------------------------

// The shipped game scene, played by the autopilot's finger or by none.
struct PlayedScene {
    static constexpr float kDt = 1.0f / 60;
    // Must stay ahead of the driver and the autopilot, which are built from its runner. In the
    // same way tapErrors must exist before the driver that receives it.
    TestSupport::Fixture f;
    std::ostringstream tapErrors;
    Platform::FrameDriver headless{f.runner(), kDt, tapErrors};
    Project::App::Autopilot pilot{f.runner(), kDt};

    // At a stored level above 0 the scene plays the shipped catalogue's level.
    // With `cards`, the scene has the share cards that a person in the window sees.
    explicit PlayedScene(bool finger, int storedLevel = 0, bool cards = false)
        : f(storedLevel > 0 ? TestSupport::ShippedLevels() : TestSupport::OneLevel()) {
        if (storedLevel > 0)
            f.runtime().store().SetInt(Project::Base::StoreKey::kLevel, storedLevel);
        if (cards) {
            f.runtime().host.Show(Project::Ui::ShareCards::kCards, "1");
            f.runtime().host.Show(Project::Ui::ShareCards::kOffer, "1");
        }
        f.Load();
        if (finger) {
            headless.AddProducer([this](long frame, auto& out) { pilot.Produce(frame, out); });
        } else {
            headless.AddProducer([](long frame, std::vector<Platform::InputEvent>& out) {
                if (frame == 2)
                    out.push_back({frame, Platform::InputEvent::Kind::Tap, {}, "BtnPlay", false});
            });
        }
    }
    // Plays until the run ends, then two more seconds for the end panel.
    Project::Player::PlayerBehavior::Ending Play() {
        using Project::Player::PlayerBehavior;
        for (int i = 0; i < 60 * 120; ++i) {
            headless.Step();
            if (PlayerBehavior::instance()->ending() != PlayerBehavior::Ending::None) break;
        }
        for (int i = 0; i < 120; ++i)
            headless.Step();
        return PlayerBehavior::instance()->ending();
    }
    Node& node(const char* name) {
        Node* n = f.scene().Find(name);
        EXPECT_NE(n, nullptr) << name;
        return *n;
    }
    ScreenRect rect(const char* name) { return node(name).Get<RectNode>()->screenRect(); }
};

// Shared edges still count as inside, so a headline as wide as its window passes.
bool Inside(const ScreenRect& inner, const ScreenRect& outer) {
    return inner.min.x >= outer.min.x && inner.min.y >= outer.min.y && inner.max.x <= outer.max.x &&
           inner.max.y <= outer.max.y;
}
// Two rectangles are apart once they are separated on one axis, and touching edges count as apart.
// For example, a line ending at y = 100 is clear of one starting at y = 100.
bool Apart(const ScreenRect& a, const ScreenRect& b) {
    return a.max.x <= b.min.x || b.max.x <= a.min.x || a.max.y <= b.min.y || b.max.y <= a.min.y;
}

// Shown: the label and every node above it are on, it has text and its whole size.
void ExpectShown(PlayedScene& p, const Label& headline) {
    EXPECT_TRUE(headline.node().activeInHierarchy());
    EXPECT_FALSE(headline.text.empty());
    // This is the product of the scales of the label and the nodes above it, so it equals 1 only
    // if the panel has finished opening.
    EXPECT_EQ(headline.node().lossyScale(), Vec3(1));
    EXPECT_GT(p.rect("OverText").size().x, 0);
}

// At the finish the headline shows the run's score, and at a game over "Game Over!!!", each
// time on its end panel's open window, clear of the window's other lines.
TEST(ScoreHeadline, BothEndPanelsShowItInTheirWindow) {
    {
        SCOPED_TRACE("finish");
        PlayedScene p(true);
        // Checked first and fatally, because the headline's text and its place both depend on how
        // the run ended.
        ASSERT_EQ(p.Play(), Project::Player::PlayerBehavior::Ending::Finish);
        const Label& headline = *Score::instance()->overtext;
        ExpectShown(p, headline);
        EXPECT_EQ(headline.text, "Score: " + std::to_string(Score::instance()->Stack()));
        EXPECT_TRUE(p.node("PanelFinish").activeInHierarchy());
        EXPECT_TRUE(Inside(p.rect("OverText"), p.rect("FinishWindow")));
        for (const char* other :
             {"FinishTitle", "LevelFinishText", "Stars", "BonusFinish", "BtnNext"})
            EXPECT_TRUE(Apart(p.rect("OverText"), p.rect(other))) << other;
        EXPECT_EQ(p.tapErrors.str(), "");
    }
    {
        SCOPED_TRACE("game over");
        PlayedScene p(false);
        ASSERT_EQ(p.Play(), Project::Player::PlayerBehavior::Ending::GameOver);
        const Label& headline = *Score::instance()->overtext;
        ExpectShown(p, headline);
        EXPECT_EQ(headline.text, "Game Over!!!");
        EXPECT_TRUE(p.node("PanelOver").activeInHierarchy());
        // The game over panel is itself the window here, while the finish case measures against
        // the separate FinishWindow node.
        EXPECT_TRUE(Inside(p.rect("OverText"), p.rect("PanelOver")));
        EXPECT_TRUE(Apart(p.rect("OverText"), p.rect("BtnRestart")));
        EXPECT_EQ(p.tapErrors.str(), "");
    }
}

// With the share cards, each end card's Share button stands in its window beside the card's
// own button, clear of it and of the card's lines (not over the runner above the card).
TEST(ShareButton, StandsInEachEndCardBesideItsOwnButton) {
    struct Case {
        bool finger;
        Project::Player::PlayerBehavior::Ending ending;
        const char* window;
        const char* share;
        std::vector<const char*> others;
    };
    using Ending = Project::Player::PlayerBehavior::Ending;
    const Case cases[] = {
        {true,
         Ending::Finish,
         "FinishWindow",
         "BtnShareFinish",
         {"BtnNext", "OverText", "Stars", "BonusFinish", "LevelFinishText"}},
        {false, Ending::GameOver, "PanelOver", "BtnShareOver", {"BtnRestart", "OverText"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.share);
        PlayedScene p(c.finger, 0, true);
        ASSERT_EQ(p.Play(), c.ending);
        EXPECT_TRUE(p.node(c.share).activeInHierarchy());
        EXPECT_TRUE(Inside(p.rect(c.share), p.rect(c.window)));
        EXPECT_TRUE(Inside(p.rect(c.others[0]), p.rect(c.window)));
        for (const char* other : c.others)
            EXPECT_TRUE(Apart(p.rect(c.share), p.rect(other))) << other;
        EXPECT_EQ(p.tapErrors.str(), "");
    }
}

// --- The score beside the play ---------------------------------------------------

// The screen rectangle that the opening of `block` covers, seen through the scene's camera;
// empty when the opening lies behind the camera.
std::optional<ScreenRect> OpeningOnScreen(PlayedScene& p, const Node& block) {
    const auto* opening = block.Get<Project::Track::BlockOpening>();
    const Camera* camera = p.node("View").Get<Camera>();
    if (!opening || !camera) return std::nullopt;
    const Engine::Input& in = p.f.runtime().input;
    const float w = static_cast<float>(in.screenWidth()), h = static_cast<float>(in.screenHeight());
    const Mat4 toClip = camera->ProjectionMatrix(w / h) * camera->ViewMatrix();
    ScreenRect r{Vec2(w), Vec2(0)};
    for (float x : {-opening->width / 2, opening->width / 2})
        for (float y : {0.0f, opening->height}) {
            Vec4 c = toClip * block.worldMatrix() * Vec4(x, y, 0, 1);
            if (c.w <= 0.01f) return std::nullopt;
            Vec2 pixel((c.x / c.w * 0.5f + 0.5f) * w, (c.y / c.w * 0.5f + 0.5f) * h);
            r.min = glm::min(r.min, pixel);
            r.max = glm::max(r.max, pixel);
        }
    return r;
}

// Over whole runs of a short and of a long, winding level, the run's score never covers the
// opening of the block the player is judging next.
TEST(ScoreBoard, NeverCoversTheNextOpening) {
    using Project::Player::PlayerBehavior;
    for (int level : {0, 9}) {
        SCOPED_TRACE("stored level " + std::to_string(level));
        PlayedScene p(true, level);
        int judged = 0;
        for (int i = 0; i < 60 * 120; ++i) {
            p.headless.Step();
            PlayerBehavior* player = PlayerBehavior::instance();
            if (player->ending() != PlayerBehavior::Ending::None) break;
            const Node* block = player->currentTarget().get();
            if (!block || !player->isRun()) continue;
            std::optional<ScreenRect> opening = OpeningOnScreen(p, *block);
            if (!opening) continue;
            ++judged;
            const ScreenRect score = *ScreenRectOf(p.node("ScoreText"));
            ASSERT_TRUE(Apart(score, *opening))
                << "frame " << i << ": score at " << score.min.x << "," << score.min.y
                << " opening " << opening->min.x << "," << opening->min.y << " to "
                << opening->max.x << "," << opening->max.y;
        }
        EXPECT_GT(judged, 300);
    }
}

// --- The end cards show what the run earned ---------------------------------------

// From stored level 5 the track opens on rails: a finger that stretches the runner thin
// early on drops it between them.
void StretchThin(PlayedScene& p) {
    using Kind = Platform::InputEvent::Kind;
    p.headless.AddProducer([](long frame, std::vector<Platform::InputEvent>& out) {
        if (frame == 100) out.push_back({frame, Kind::PointerDown, Vec2(540, 900), "", false});
        if (frame == 110) out.push_back({frame, Kind::PointerMove, Vec2(540, 1400), "", false});
        if (frame == 120) out.push_back({frame, Kind::PointerUp, Vec2(540, 1400), "", false});
    });
}

TEST(EndCards, TheGameOverAndFailCardsShowTheRunsScoreAndGems) {
    using Project::Feedback::RunFeedback;
    {
        SCOPED_TRACE("game over");
        PlayedScene p(false);
        ASSERT_EQ(p.Play(), Project::Player::PlayerBehavior::Ending::GameOver);
        const Node& line = p.node("OverLine");
        EXPECT_TRUE(line.activeInHierarchy());
        EXPECT_EQ(line.Get<Label>()->text,
                  RunFeedback::EarnedLine(Score::instance()->Stack(), Gem::instance()->bonus));
        EXPECT_TRUE(Inside(p.rect("OverLine"), p.rect("PanelOver")));
        EXPECT_TRUE(Apart(p.rect("OverLine"), p.rect("OverText")));
        EXPECT_TRUE(Apart(p.rect("OverLine"), p.rect("BtnRestart")));
    }
    {
        SCOPED_TRACE("fall");
        PlayedScene p(false, 5);
        StretchThin(p);
        ASSERT_EQ(p.Play(), Project::Player::PlayerBehavior::Ending::Fall);
        const Node& line = p.node("FailLine");
        EXPECT_TRUE(line.activeInHierarchy());
        EXPECT_EQ(line.Get<Label>()->text,
                  RunFeedback::EarnedLine(Score::instance()->Stack(), Gem::instance()->bonus));
        EXPECT_TRUE(Inside(p.rect("FailLine"), p.rect("FailWindow")));
        for (const char* other : {"FailText", "BtnRetry"})
            EXPECT_TRUE(Apart(p.rect("FailLine"), p.rect(other))) << other;
    }
}

// A fall holds its card back while the character drops out of sight, then the card comes in
// at its full size; the camera stays behind.
TEST(EndCards, TheFailCardWaitsForTheDrop) {
    PlayedScene p(false, 5);
    StretchThin(p);
    using Project::Player::PlayerBehavior;
    for (int i = 0;
         i < 60 * 20 && PlayerBehavior::instance()->ending() == PlayerBehavior::Ending::None; ++i)
        p.headless.Step();
    ASSERT_EQ(PlayerBehavior::instance()->ending(), PlayerBehavior::Ending::Fall);
    EXPECT_TRUE(p.node("PanelFail").activeInHierarchy());
    EXPECT_EQ(p.node("Camera").parent(), nullptr) << "the camera stays where the fall began";
    const float characterY = PlayerBehavior::instance()->node().position().y;
    EXPECT_EQ(p.node("PanelFail").localScale(), Vec3(0)) << "no card while the drop shows";
    for (int i = 0; i < 30; ++i)
        p.headless.Step();
    EXPECT_LT(PlayerBehavior::instance()->node().position().y, characterY - 0.5f) << "it drops";
    EXPECT_EQ(p.node("PanelFail").localScale(), Vec3(0));
    for (int i = 0; i < 60; ++i)
        p.headless.Step();
    EXPECT_EQ(p.node("PanelFail").localScale(), Vec3(1));
    EXPECT_EQ(p.node("FailWindow").localScale(), Vec3(1));
}

}  // namespace
