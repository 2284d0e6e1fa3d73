// Tests of the gem wallet and the finish reward, on the game's own interface with a sound
// node and a character beside it: the start hook's counter and best-score line, both end
// panels' texts and stored wallet, the count-up after the next button is tapped, the star
// reveal on real time, the flight of a single icon, and a wallet at the integer limit.
#include "game/scoring/gem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/media.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/base/keys.h"
#include "game/feedback/list_audio.h"
#include "game/player/player_behavior.h"
#include "game/scene/interface.h"
#include "game/scoring/score.h"
#include "game/ui/control_ui_panel.h"
#include "tests/support/game_fixture.h"

namespace {

using namespace Engine;
using Project::Feedback::ListAudio;
using Project::Player::PlayerBehavior;
using Project::SceneData::BuildInterface;
using Project::Scoring::Gem;
using Project::Scoring::GemIMG;
using Project::Scoring::Score;
using Project::Ui::ControlUIPanel;

constexpr float kFrame = 1.0f / 60;
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// The interface needs two companions here: the sound node, because each counted gem plays a clip,
// and the character, because its lives decide how many stars open. The clip is made by hand since
// this small scene does not load the game's sounds.
void BuildGemScene(Scene& s) {
    BuildInterface(s);
    Node& audio = s.CreateNode("Audio");
    auto& sounds = audio.Add<ListAudio>();
    audio.Add<AudioSource>();
    audio.Add<AudioSource>();
    sounds.gemui = std::make_shared<AudioClip>(AudioClip{"tick", 1000, std::vector<int16_t>(10)});
    s.CreateNode("Player").Add<PlayerBehavior>();
}

struct GemFixture {
    // `setup` fills the store before the scene loads.
    explicit GemFixture(const std::function<void(MemorySettingsStore&)>& setup = {}) {
        // The store must be filled before loading, as the start hooks read the wallet and the
        // record from it. The log is cleared afterwards, so the star test sees only the lines
        // written by the reveal.
        if (setup) setup(f.store());
        f.Load();
        f.Frames(1, kFrame);  // start hooks
        f.runtime().log.Clear();
    }
    Gem& gem() { return *Gem::instance(); }
    Node& node(const char* name) { return *f.scene().Find(name); }
    std::string text(const char* name) { return node(name).Get<Label>()->text; }
    int gemSounds() { return ListAudio::instance()->firstChannel()->plays(); }
    // Picks up `n` gems the way the character does.
    void PickUp(int n) {
        // Two numbers grow side by side: the wallet through AddLength and the gems of this run in
        // bonus. They can drift apart, because the wallet stops at the integer limit while bonus
        // keeps counting.
        for (int i = 0; i < n; ++i) {
            gem().AddLength(1);
            gem().bonus += 1;
        }
    }
    // The finish as the character runs it: the gem side first, then the score side.
    void Finish() {
        gem().OnFinishPanel();
        Score::instance()->OnFinishPanel();
    }
    // Press and release run on separate frames, so a tap takes two frames, and whatever the button
    // starts has already begun when this returns. The return type must be void for ASSERT_TRUE to
    // compile.
    void Tap(const char* name) {
        std::optional<Vec2> at = ScreenCentre(node(name));
        ASSERT_TRUE(at.has_value()) << name << " is not on screen";
        f.runner().Frame(kFrame, [&](Input& in) { in.PointerDown(*at); });
        f.runner().Frame(kFrame, [&](Input& in) { in.PointerUp(*at); });
    }
    // Declared last but still built before the constructor body runs, which is why the body can
    // already use its store.
    TestSupport::Fixture f{BuildGemScene};
};

// --- Start and end panels -------------------------------------------------------------

TEST(GemStart, ShowsTheWalletAndTheBestScoreLine) {
    // The text the label holds with an empty store, used as the expected value when there is no
    // valid record. The temporary fixture is destroyed at the end of this statement, before the
    // cases build theirs.
    const std::string editorText = GemFixture().text("HighScore");
    struct Case {
        std::optional<int32_t> wallet;
        std::optional<std::string> record;
        std::string counter, bestLine;
    };
    // A record is two numbers split by a comma: "12,3" shows 12 large and +3 small. A score of 0
    // still counts as a record, but one that is not a number leaves the label untouched.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, "0", editorText},
        {20, std::string("12,3"), "20", "<size=90>12</size> <size=50>+3<sprite=gem></size>"},
        {7, std::string("0,2"), "7", "<size=90>0</size> <size=50>+2<sprite=gem></size>"},
        {7, std::string("abc,2"), "7", editorText},  // no valid record
    };
    for (const Case& c : cases) {
        GemFixture g([&](MemorySettingsStore& store) {
            if (c.wallet) store.SetInt(Project::Base::StoreKey::kGem, *c.wallet);
            if (c.record) store.SetString(Project::Base::StoreKey::kHighscore, *c.record);
        });
        EXPECT_EQ(g.text("GemText"), c.counter);
        EXPECT_EQ(g.text("HighScore"), c.bestLine) << c.record.value_or("no record");
        EXPECT_EQ(g.gem().Length(), c.wallet.value_or(0));
        EXPECT_EQ(g.gem().currentGem(), c.wallet.value_or(0));
    }
}

TEST(GemPanels, GameOverBanksTheWalletAndShowsTheBonus) {
    GemFixture g(
        [](MemorySettingsStore& store) { store.SetInt(Project::Base::StoreKey::kGem, 20); });
    g.PickUp(2);
    // Picking up changes only the values in memory. The label and the store catch up together when
    // a panel opens, going from 20 to 22.
    EXPECT_EQ(g.text("GemText"), "20") << "the counter is not redrawn during the run";
    EXPECT_EQ(g.f.store().GetInt(Project::Base::StoreKey::kGem), 20) << "nor stored";
    g.gem().OnOverPanel();
    EXPECT_EQ(g.text("GemText"), "22");
    EXPECT_EQ(g.f.store().GetInt(Project::Base::StoreKey::kGem), 22);
    EXPECT_EQ(g.text("BonusOver"), "+2<sprite=gem>");
    EXPECT_TRUE(g.node("BonusOver").activeSelf());
}

TEST(GemPanels, FinishShowsThePanelStoresTheWalletAndNamesTheLevelJustDone) {
    // The run without gems matters too: the panel must still appear and show "+0", with the wallet
    // stored unchanged at 20.
    for (int gems : {0, 5}) {
        GemFixture g([](MemorySettingsStore& store) {
            store.SetInt(Project::Base::StoreKey::kGem, 20);
            store.SetInt(Project::Base::StoreKey::kLevel, 4);
        });
        g.PickUp(gems);
        EXPECT_FALSE(g.node("PanelFinish").activeSelf());
        g.Finish();
        EXPECT_TRUE(g.node("PanelFinish").activeSelf());
        EXPECT_EQ(g.f.store().GetInt(Project::Base::StoreKey::kGem), 20 + gems) << "stored at once";
        EXPECT_EQ(g.text("BonusFinish"), "+" + std::to_string(gems) + "<sprite=gem>");
        // The label names level 4 while the store already holds 5, so the text has to be taken
        // from the level before it is raised.
        EXPECT_EQ(g.text("LevelFinishText"), "Level 4");
        EXPECT_EQ(g.f.store().GetInt(Project::Base::StoreKey::kLevel), 5);
    }
}

// --- Count-up ---------------------------------------------------------------------------

struct CountUp {
    std::vector<std::string> counts;  // the counter's text after the tap, then each change
    int icons = 0;                    // flying icons seen
    int sounds = 0;
    double lastCount = 0, reload = 0;  // real time
};

// Taps the next button and watches the count-up until the scene reloads.
CountUp RunCountUp(GemFixture& g) {
    CountUp out;
    Node& bar = *g.node("GemCounter").parent();
    // Remembers each icon once, however many frames it flies. The reference of a destroyed icon
    // turns null, so it cannot be mistaken for a newer icon.
    std::vector<NodeRef> seen;
    // Taken before the tap, because the first gem can make its sound within the frames of the tap
    // itself.
    int soundsBefore = g.f.runtime().audio.plays;
    auto look = [&] {
        for (Node* n : bar.children()) {
            if (!n->Get<GemIMG>() || std::find(seen.begin(), seen.end(), NodeRef(n)) != seen.end())
                continue;
            seen.push_back(n);
        }
        std::string now = g.text("GemText");
        if (out.counts.back() != now) {
            out.counts.push_back(now);
            out.lastCount = g.f.time().realtime();
        }
    };
    g.Tap("BtnNext");
    // This first entry has to exist before look() runs, since look() compares the current text
    // with the last one stored.
    out.counts.push_back(g.text("GemText"));
    out.lastCount = g.f.time().realtime();
    look();
    // Stops when the loader reports a second load, or after 600 frames, which is 10 s. The second
    // check inside the loop is needed because a reload during the frame removes the bar that
    // look() walks through.
    for (int i = 0; i < 600 && g.f.runner().loads() == 1; ++i) {
        g.f.Frames(1, kFrame);
        if (g.f.runner().loads() == 1) look();
    }
    out.reload = g.f.time().realtime();
    out.icons = static_cast<int>(seen.size());
    out.sounds = g.f.runtime().audio.plays - soundsBefore;
    return out;
}

TEST(GemCountUp, FliesOneIconPerGemOfTheRunThenReloads) {
    struct Case {
        int32_t wallet;
        int gems;
        std::vector<std::string> counts;
    };
    const std::vector<Case> cases = {
        {20, 5, {"20", "21", "22", "23", "24", "25"}},
        {20, 0, {"20"}},
        // The wallet stops at the limit: two more fit, and the count-up ends there.
        {kMax - 2, 5, {std::to_string(kMax - 2), std::to_string(kMax - 1), std::to_string(kMax)}},
    };
    for (const Case& c : cases) {
        GemFixture g([&](MemorySettingsStore& store) {
            store.SetInt(Project::Base::StoreKey::kGem, c.wallet);
        });
        g.PickUp(c.gems);
        g.Finish();
        // The store already holds the final amount at the finish, before the counter has moved.
        // The count-up is display only, so leaving early would lose no gems.
        EXPECT_EQ(g.f.store().GetInt(Project::Base::StoreKey::kGem), std::stoi(c.counts.back()));
        CountUp run = RunCountUp(g);
        // The first text is the value before counting, so six texts mean five gems. Near the
        // limit, five pickups give three texts and therefore two icons.
        int flown = static_cast<int>(c.counts.size()) - 1;
        EXPECT_EQ(run.counts, c.counts);
        EXPECT_EQ(run.icons, flown) << "one icon per gem";
        EXPECT_EQ(run.sounds, flown) << "one sound per gem";
        // Without gems there is no change to wait for, so the half second then runs from the tap.
        // Two frames of tolerance cover the rounding of waits to whole frames.
        EXPECT_NEAR(run.reload - run.lastCount, 0.5, 2 * kFrame) << "reload 0.5 s after the last";
        EXPECT_EQ(g.f.runner().loads(), 2);
    }
}

// Forty gems keep the count-up going long enough for the first icon to land.
TEST(GemCountUp, IconsStartOnTheBonusLineAndFlyToTheCounter) {
    GemFixture g(
        [](MemorySettingsStore& store) { store.SetInt(Project::Base::StoreKey::kGem, 1); });
    g.PickUp(40);
    g.Finish();
    Node& bar = *g.node("GemCounter").parent();
    int before = bar.childCount();
    g.Tap("BtnNext");
    ASSERT_EQ(bar.childCount(), before + 1) << "the first icon flies at once";
    // New children are added at the end, so the old child count is the index of the new icon.
    Node& icon = bar.child(before);
    Vec3 target = g.node("GemCounter").child(1).position();
    EXPECT_LT(Distance(icon.Get<GemIMG>()->setpos(), target), 1e-3f) << "lands on child 1";
    // Its first step already ran inside the tap: it covered 7 x frame delta of the way.
    const float k = 7 * kFrame;
    // Solves p = s + k * (t - s) for the start s. With k = 7 / 60, a start at 600 and a target at
    // 100 give p = 541.67, and the formula leads back to 600.
    Vec3 start = (icon.position() - k * target) / (1 - k);
    const int width = g.f.runtime().input.screenWidth();
    // The start is random within a range to the right of the middle. On a screen 1080 wide it runs
    // from 550 up to 810, using whole-number division as in the bounds here.
    EXPECT_GE(start.x, 10 + width / 2 - 1e-2f);
    EXPECT_LT(start.x, width / 4 + width / 2);
    EXPECT_NEAR(start.y, g.node("BonusFinish").position().y, 1e-2);
    NodeRef ref = &icon;
    float distance = Distance(icon.position(), target);
    g.f.Frames(1, kFrame);
    ASSERT_TRUE(ref);
    EXPECT_LT(Distance(ref->position(), target), distance) << "flying towards the counter";
    // If each step covers the same share of what is left, the distance shrinks by a factor of
    // 0.883 per frame. From 500 units it falls below 1 after about 51 frames, so 70 are enough.
    EXPECT_TRUE(g.f.FramesUntil([&] { return g.f.runner().loads() > 1 || !ref; }, 70, kFrame));
    // A reload would clear the reference as well, so the icon counts as landed only if the first
    // scene is still loaded.
    ASSERT_EQ(g.f.runner().loads(), 1);
    EXPECT_FALSE(ref) << "gone on arrival";
}

TEST(GemCountUp, AnIconWithinOneUnitIsDestroyedAtItsFirstStep) {
    GemFixture g;
    Gem& gem = g.gem();
    Node& icon =
        g.f.scene().Instantiate(*gem.gemimg, Vec3(300, 300, 0), Identity(), gem.node().parent());
    GemIMG& flight = *icon.Get<GemIMG>();
    // Only 0.9 units away, so the very first step already finds the icon close enough to its goal.
    flight.setpos(Vec3(300.9f, 300, 0));
    NodeRef ref = &icon;
    gem.StartSequence(flight.MoveGemToIcon());
    // The first step has already run inside StartSequence, yet the node can still be read, because
    // destruction waits for the end of the frame.
    EXPECT_EQ(icon.position(), Vec3(300, 300, 0)) << "not moved";
    g.f.Frames(1, kFrame);
    EXPECT_FALSE(ref) << "destroyed at the end of the frame of its first step";
}

// --- Stars ----------------------------------------------------------------------------

TEST(GemStars, OneStarPerLifeOpensHalfASecondOfRealTimeApart) {
    struct Case {
        int lives;
        float timeScale;
    };
    for (Case c : {Case{3, 1}, Case{1, 1}, Case{3, 0}}) {
        GemFixture g;
        // Lowers the lives before the panel opens, since the reveal takes its number of stars from
        // them.
        if (c.lives != 3) PlayerBehavior::instance()->HP(c.lives);
        g.f.time().SetTimeScale(c.timeScale);
        g.gem().OnFinishPanel();
        // The first entry is the moment the panel opens, so the wait before star 0 is checked in
        // the same way as the gaps between stars.
        std::vector<double> opened{g.f.time().realtime()};
        const auto& log = g.f.runtime().log.Lines();
        // 150 frames are 2.5 s. Three stars need 1.5 s, and the remaining second would reveal one
        // star too many.
        for (int i = 0; i < 150; ++i) {
            size_t seen = log.size();
            g.f.Frames(1, kFrame);
            if (log.size() > seen) opened.push_back(g.f.time().realtime());
        }
        std::vector<std::string> expectedLog;
        for (int i = 0; i < c.lives; ++i)
            expectedLog.push_back(std::to_string(i));
        EXPECT_EQ(log, expectedLog) << c.lives << " lives";
        for (size_t i = 1; i < opened.size(); ++i)
            EXPECT_NEAR(opened[i] - opened[i - 1], 0.5, 2 * kFrame) << "star " << i;
        for (int i = 0; i < 3; ++i) {
            std::string star = "Star" + std::to_string(i);
            Node& gold = g.node((star + "Gold").c_str());
            ControlUIPanel& panel = *g.node(star.c_str()).Get<ControlUIPanel>();
            EXPECT_EQ(gold.activeSelf(), i < c.lives) << star;
            // Both the gold image and the panel must follow the lives: with one life only Star0
            // opens. At time scale 0 the panels still have to open, so they cannot wait for game
            // time.
            EXPECT_EQ(panel.isOpen(), i < c.lives) << star << " at time scale " << c.timeScale;
        }
    }
}

}  // namespace
