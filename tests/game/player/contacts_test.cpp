// Tests of what the character does with what the physics reports: block hits and the lives
// with their icons, the three endings of a run side by side, blocks smashed in fever,
// passed-block volumes, gems, the finish volume outside a run, gravity switches, and the
// camera move at the finish. Most run on the game scene itself, with blocks and volumes
// put right where the runner is.
#include "game/player/player_behavior.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/media.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "game/base/keys.h"
#include "game/feedback/list_audio.h"
#include "game/flow/game_manager.h"
#include "game/player/fever_meter.h"
#include "game/player/player_move.h"
#include "game/scene/content.h"
#include "game/scoring/gem.h"
#include "game/scoring/score.h"
#include "game/track/ground.h"
#include "game/ui/control_ui_panel.h"
#include "support/game_fixture.h"

namespace {

using namespace Engine;
using Project::Feedback::ListAudio;
using Project::Feedback::Vibration;
using Project::Flow::GameManager;
using Project::Player::FeverMeter;
using Project::Player::PlayerBehavior;
using Project::Player::PlayerMove;
using Project::SceneData::GetContent;
using Project::Scoring::Gem;
using Project::Scoring::Score;
using Project::Track::Ground;
using Project::Ui::ControlUIPanel;

using Ending = PlayerBehavior::Ending;

// Drives the game frame by frame and checks what changes after a contact. A test starts a run,
// takes a mark, puts a block or volume on the runner, runs frames until one value shows that the
// contact happened, and then compares sounds, triggers and vibrations counted since the mark. The
// fixture class holds the loaded scene and those counters, so a mark belongs to one scene and has
// to be taken again after a reload. The gravity test builds a small scene of its own instead, with
// just a mover, a character and two volumes.
constexpr float kFrame = 1.0f / 60;

// The game scene, run until the character runs, with what it did since a mark: sounds
// started on the two channels, vibrations and animator writes.
class ContactsTest : public ::testing::Test {
  protected:
    std::unique_ptr<TestSupport::Fixture> f;

    // A slow level, so that the runner stays on the start segment during a test.
    void Load(uint64_t seed = 1) {
        // The new fixture is constructed before the old one is destroyed, and the scene is loaded
        // in a separate step after that. The second argument gives a base speed half a unit
        // higher, so 3 here means 3.5 units per second.
        f = std::make_unique<TestSupport::Fixture>(TestSupport::OneLevel(5, 3), seed);
        f->Load();
        // Objects may register their instance in a start hook, as the fever meter does, so one
        // frame has to pass before the accessors below can be used.
        f->Frames(1);
        Mark();
    }
    // The assertion inside returns from this helper alone, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void StartRun(uint64_t seed = 1) {
        Load(seed);
        GameManager::instance()->IsPlay();
        // At 60 frames per second the limit of 120 frames is two seconds.
        ASSERT_TRUE(f->FramesUntil([] { return PlayerBehavior::instance()->isRun(); }, 120));
        // A second mark, so that sounds and animator writes from starting the run are not counted
        // as results of a contact.
        Mark();
    }

    // The accessors look their object up on each call. A test may start several runs and replace
    // the whole scene, so a stored reference would point into a destroyed one.
    PlayerBehavior& player() const { return *PlayerBehavior::instance(); }
    Node& character() const { return player().node(); }
    PlayerMove& move() const { return *PlayerMove::instance(); }
    Node& runner() const { return move().node(); }
    Animator& animator() const { return *character().Get<Animator>(); }
    ListAudio& audio() const { return *ListAudio::instance(); }
    Score& score() const { return *Score::instance(); }
    FeverMeter& meter() const { return *FeverMeter::instance(); }
    Gem& wallet() const { return *Gem::instance(); }
    Node& ghost() const { return *player().bodyClone; }
    Node& Named(std::string_view name) const {
        Node* n = f->scene().Find(name);
        // Throwing makes a renamed or absent node fail the test with its name instead of
        // dereferencing null.
        if (!n) throw std::runtime_error("no node " + std::string(name));
        return *n;
    }
    Node& Camera() const { return Named("Camera"); }
    int Level() const { return f->store().GetInt(Project::Base::StoreKey::kLevel, 0); }

    // Stores running totals rather than resetting anything in the game; the queries below subtract
    // them. With 4 plays at the mark and 6 now, two sounds have started since.
    void Mark() {
        firstPlays_ = audio().firstChannel()->plays();
        secondPlays_ = audio().secondChannel()->plays();
        vibrations_ = f->runtime().haptics.count();
        events_ = animator().history().size();
    }
    int Vibrations() const { return f->runtime().haptics.count() - vibrations_; }
    // The clips started since the mark, by channel ("hit", "hit x2", "block,gemcollect").
    std::string Sounds() const {
        // The count comes from the difference in plays, the name from the clip the channel holds
        // now. Several starts on one channel are therefore reported under a single name: "hit x2"
        // means two starts, the latest being "hit".
        std::string out;
        auto add = [&out](const AudioSource& channel, int before) {
            int n = channel.plays() - before;
            if (n <= 0) return;
            if (!out.empty()) out += ",";
            out += channel.playingClip()->name;
            if (n > 1) out += " x" + std::to_string(n);
        };
        // The order is by channel and not by time: the first channel's clip is listed first even
        // if the second channel started earlier.
        add(*audio().firstChannel(), firstPlays_);
        add(*audio().secondChannel(), secondPlays_);
        return out;
    }
    // The triggers set since the mark, in order.
    std::string Triggers() const {
        std::string out;
        const auto& h = animator().history();
        // Starts at the history length saved by the mark. Other kinds of animator events, and
        // trigger entries whose value is false, are skipped.
        for (size_t i = events_; i < h.size(); ++i)
            if (h[i].kind == AnimatorEvent::Trigger && h[i].value)
                out += (out.empty() ? "" : ",") + h[i].name;
        return out;
    }
    // Counts all kinds of animator events, so a result of zero says more than an empty trigger
    // list.
    size_t AnimatorWrites() const { return animator().history().size() - events_; }

    // A copy of a block template standing across the runner's path where the character
    // is; `facingBack` turns it round so that its "stack" volume lies behind the runner.
    Node& BlockAtRunner(bool facingBack = false) {
        Quat heading = runner().rotation();
        // Multiplying on the right turns the block about its own up axis, so it still stands
        // square across the path.
        if (facingBack) heading = heading * AngleAxis(180, kUp);
        return f->scene().Instantiate(GetContent().blocks.at(1), character().position(), heading);
    }
    // A trigger volume tagged `tag` around the character.
    Node& VolumeAtRunner(const std::string& tag, Vec3 size = Vec3(3, 4, 3)) {
        // The node takes the character's position at the time of the call and is not attached to
        // it, so a test that moves the runner has to do that first.
        Node& n = f->scene().CreateNode(tag + "Volume");
        n.SetTag(tag);
        n.SetPosition(character().position());
        auto& box = n.Add<BoxCollider>();
        box.size = size;
        // The centre is raised by one, so the default height of 4 reaches from 1 below the
        // character's origin to 3 above it.
        box.center = Vec3(0, 1, 0);
        box.isTrigger = true;
        return n;
    }
    void Until(const std::function<bool()>& done, int limit = 60) {
        ASSERT_TRUE(f->FramesUntil(done, limit));
    }

    // The running state is kept in four places: the character, the mover, the track and the
    // animator. A run counts as stopped when none of them is still set.
    bool Stopped() const {
        return !player().isRun() && !move().isRun && !Ground::instance()->isRun &&
               !animator().GetBool("isRun");
    }

    // The three ways a run ends, each brought about on a running character.
    enum class End { LastLife, FallOff, Finish };
    // Needs a character that is running and has not ended yet: the wait at the bottom looks for an
    // ending other than None and would pass at once on one left from before.
    void Stage(End end) {
        switch (end) {
            case End::LastLife:
                // Lives are lowered before the mark, so what is counted afterwards comes from the
                // block alone. One life left means this hit takes the count to 0.
                player().HP(1);
                Mark();
                BlockAtRunner();
                break;
            case End::FallOff:
                Mark();
                // The move comes before the volume, because the volume is placed where the
                // character stands at that moment.
                runner().Translate(Vec3(500, 0, 0));  // far off the track
                VolumeAtRunner("gravity");
                break;
            case End::Finish:
                Mark();
                // No volume is created here; moving the runner to the finish line lets the scene's
                // own finish volume report the contact.
                runner().SetPosition(Named("finishline").position());
                break;
        }
        Until([this] { return player().ending() != Ending::None; }, 120);
    }

  private:
    int firstPlays_ = 0, secondPlays_ = 0, vibrations_ = 0;
    size_t events_ = 0;
};

// --- Lives ----------------------------------------------------------------------------

TEST_F(ContactsTest, HitWithThreeLivesCostsALifeResetsScoreAndMeterAndKnocksBack) {
    ASSERT_NO_FATAL_FAILURE(StartRun());
    ASSERT_EQ(player().HP(), 3);
    // Score and meter start above zero, otherwise the resets checked below would pass without
    // anything having happened.
    score().Stack(5);
    meter().feverStack(3);
    Mark();
    BlockAtRunner();
    // Stops on the first frame that shows the lost life, so the position and heading read next
    // belong to the moment of the hit, before the slide.
    ASSERT_NO_FATAL_FAILURE(Until([this] { return player().HP() != 3; }));
    Vec3 hitAt = runner().position();
    Vec3 forward = runner().forward();

    EXPECT_EQ(player().HP(), 2);
    // The bar has one child per life, and the first child of that icon is the part that goes dark.
    // With 2 lives left, icons 0 and 1 stay lit and icon 2 does not.
    Node& bar = *player().healbar;
    ASSERT_EQ(bar.childCount(), 3);
    EXPECT_TRUE(bar.child(0).child(0).activeSelf());
    EXPECT_TRUE(bar.child(1).child(0).activeSelf());
    EXPECT_FALSE(bar.child(2).child(0).activeSelf()) << "the third icon loses its life";
    EXPECT_TRUE(bar.child(2).activeSelf()) << "the rest of the icon stays";
    EXPECT_EQ(score().Stack(), 0);
    EXPECT_EQ(meter().feverStack(), 0);
    EXPECT_EQ(Triggers(), "isFall");
    EXPECT_EQ(Sounds(), "hit");
    EXPECT_EQ(Vibrations(), 1);
    EXPECT_TRUE(player().isRun()) << "a hit that leaves lives does not end the run";
    EXPECT_EQ(player().ending(), Ending::None);

    f->Frames(30);  // half a second of the knock-back
    // The mover's flag is separate from the character's: during the knock-back the mover is halted
    // while the run itself goes on.
    EXPECT_FALSE(move().isRun);
    // The dot product measures travel along the heading at the hit, so a value below -1 means more
    // than one unit backwards, whichever way the track points.
    EXPECT_LT(glm::dot(runner().position() - hitAt, forward), -1.0f) << "the runner slides back";
}

TEST_F(ContactsTest, LastLifeEndsTheRunOnceAndLaterHitsOnlyCountDown) {
    ASSERT_NO_FATAL_FAILURE(StartRun());
    score().Stack(4);
    meter().feverStack(2);
    ASSERT_NO_FATAL_FAILURE(Stage(End::LastLife));
    Vec3 endedAt = runner().position();

    EXPECT_EQ(player().HP(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(player().healbar->child(i).child(0).activeSelf()) << "icon " << i;
    EXPECT_EQ(player().ending(), Ending::GameOver);
    EXPECT_EQ(score().Stack(), 4) << "no score reset at the last life";
    EXPECT_EQ(meter().feverStack(), 0);
    EXPECT_EQ(score().overtext->text, "Game Over!!!");
    EXPECT_EQ(f->store().GetString(Project::Base::StoreKey::kHighscore), "4,0");
    EXPECT_EQ(Vibrations(), 1);
    Button& restart = *score().btntext->node().parent()->Get<Button>();
    // One listener is the baseline for the check after the extra block; opening the panel again
    // would show up as a higher count.
    EXPECT_EQ(restart.listenerCount(), 1);

    f->Frames(72);  // 1.2 s: a knock-back would have slid back and resumed by now
    EXPECT_TRUE(PositionsEqual(runner().position(), endedAt)) << "no knock-back";
    EXPECT_FALSE(move().isRun);
    EXPECT_FLOAT_EQ(f->time().timeScale(), 1);
    EXPECT_TRUE(score().node().Get<ControlUIPanel>()->isOpen()) << "the game-over panel opened";

    // One more block: the lives go below zero and the device vibrates, nothing else.
    Mark();
    BlockAtRunner();
    // The lives stand at 0 after the staged ending, so leaving 0 is the sign that the new block
    // was hit.
    ASSERT_NO_FATAL_FAILURE(Until([this] { return player().HP() != 0; }));
    EXPECT_EQ(player().HP(), -1);
    EXPECT_EQ(Vibrations(), 1);
    EXPECT_EQ(Sounds(), "hit");
    EXPECT_EQ(AnimatorWrites(), 0u) << "no second game over";
    EXPECT_EQ(restart.listenerCount(), 1) << "the game-over panel is not opened again";
    EXPECT_EQ(score().Stack(), 4);
    EXPECT_EQ(player().ending(), Ending::GameOver);
}

// --- The three endings ------------------------------------------------------------------

struct EndingRow {
    const char* name;
    // Kept as a number because the enum is protected inside the fixture; the values follow its
    // order, so reordering the enum changes which ending a row stages.
    int end;  // ContactsTest::End
    const char* sound;
    const char* trigger;
    // A label worked out by the test from several signs, not a text that the game shows.
    const char* score;
    // Two of these are stated as "off", so the checks compare them with the negated active state.
    bool gemFinishPanel, ghostOff, healthBarOff, failPanelOn, cameraMoves;
    int vibrations;
};

TEST_F(ContactsTest, TheThreeEndingsCompared) {
    const EndingRow rows[] = {
        {"last life", 0, "hit", "isFall", "game-over panel", false, true, false, false, false, 1},
        {"fall-off", 1, "", "isFall", "switched off", false, true, false, true, false, 0},
        {"finish", 2, "finish", "Finish", "switched off, finish texts", true, false, true, false,
         true, 0},
    };
    for (const EndingRow& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(StartRun());
        // The ghost has to be visible beforehand, or the rows that expect it switched off would
        // prove nothing.
        ASSERT_TRUE(ghost().activeSelf());
        // Read before the ending, because reaching the finish raises the stored level by one.
        int level = Level();
        ASSERT_NO_FATAL_FAILURE(Stage(static_cast<End>(row.end)));

        EXPECT_EQ(Sounds(), row.sound);
        EXPECT_TRUE(Stopped()) << "isRun false, IsStop and the animator's isRun false";
        EXPECT_EQ(Triggers(), row.trigger);

        Label& headline = *score().overtext;
        bool scoreOn = score().node().activeSelf();
        // The score object's active state, the headline and the stored level are folded into one
        // label. "untouched" matches no row, so an unexpected combination fails and prints what
        // was seen.
        std::string scoreSeen = "untouched";
        if (scoreOn && headline.node().activeSelf() && headline.text == "Game Over!!!" &&
            Named("PanelOver").activeSelf())
            scoreSeen = "game-over panel";
        else if (!scoreOn && headline.text == "Score: 0" && Level() == level + 1)
            scoreSeen = "switched off, finish texts";
        else if (!scoreOn && Level() == level)
            scoreSeen = "switched off";
        EXPECT_EQ(scoreSeen, row.score);

        EXPECT_EQ(wallet().panel_finish->activeSelf(), row.gemFinishPanel);
        if (row.gemFinishPanel) {
            EXPECT_EQ(wallet().level_text->text, "Level " + std::to_string(level))
                << "the finish panel shows the level just completed";
        }
        EXPECT_FALSE(meter().node().activeSelf());
        EXPECT_FALSE(player().btnpause->activeSelf());
        EXPECT_EQ(!ghost().activeSelf(), row.ghostOff);
        EXPECT_EQ(!player().healbar->activeSelf(), row.healthBarOff);
        EXPECT_EQ(player().panel_fail->activeSelf(), row.failPanelOn);
        EXPECT_EQ(Vibrations(), row.vibrations);

        Vec3 camera = Camera().position();
        f->Frames(30);
        // The finish move covers about one unit in these 30 frames, so 0.25 separates it clearly
        // from a camera that stays put.
        EXPECT_EQ(Distance(Camera().position(), camera) > 0.25f, row.cameraMoves);
    }
}

// The finish volume counts only while the character runs. A "stack" volume entered in the
// same step shows that the character did enter.
TEST_F(ContactsTest, FinishVolumeOutsideARunDoesNothing) {
    const char* const cases[] = {"before the run", "after the last life", "after a fall-off"};
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(cases[c]);
        if (c == 0) {
            ASSERT_NO_FATAL_FAILURE(Load());
        } else {
            ASSERT_NO_FATAL_FAILURE(StartRun());
            ASSERT_NO_FATAL_FAILURE(Stage(c == 1 ? End::LastLife : End::FallOff));
        }
        Ending before = player().ending();
        int level = Level();
        int passed = score().Stack();
        Mark();
        // With the centre at 1, a height of 400 reaches from 199 below the character's origin to
        // 201 above it.
        Vec3 tall(3, 400, 3);  // reaches a falling character too
        VolumeAtRunner("Finish", tall);
        VolumeAtRunner("stack", tall);
        ASSERT_NO_FATAL_FAILURE(Until([&] { return score().Stack() != passed; }));

        EXPECT_EQ(player().ending(), before);
        EXPECT_EQ(Triggers(), "");
        // The "stack" volume can start a sound of its own, so the test rules out the finish clip
        // instead of expecting silence.
        EXPECT_EQ(Sounds().find("finish"), std::string::npos) << Sounds();
        EXPECT_FALSE(wallet().panel_finish->activeSelf());
        EXPECT_TRUE(player().healbar->activeSelf());
        EXPECT_EQ(Level(), level);
    }
}

// --- Fever, passed blocks, gems ---------------------------------------------------------

TEST_F(ContactsTest, BlockInFeverBreaksWithoutCostingAnything) {
    ASSERT_NO_FATAL_FAILURE(StartRun());
    score().Stack(2);
    meter().feverStack(3);
    // The flag is set directly, without filling the meter to seven. The meter keeps its 3, which
    // lets the test show that the broken block leaves it alone.
    player().fever = true;
    move().isRun = false;  // hold the runner where the block stands
    Mark();
    // Turned round, so that the block's "stack" volume is not entered; a passed block would raise
    // the score and spoil the checks below.
    Node& block = BlockAtRunner(true);
    // The reference turns false once the node is destroyed, so it can be tested later when the
    // plain reference may no longer be used.
    NodeRef blockRef = block.ref();
    Node& stack = *block.FindChild("stack");
    ASSERT_NO_FATAL_FAILURE(Until([this] { return !Sounds().empty(); }));
    // The contact is noticed at the end of a frame, so this time can lag slightly. The probes
    // below therefore sit 0.05 s, three frames, on either side of the expected moments.
    double brokeAt = f->time().time();

    EXPECT_EQ(Sounds(), "blockbreak");
    ASSERT_TRUE(blockRef);
    EXPECT_TRUE(block.GetAll<Collider>().empty()) << "the block's own colliders are gone";
    EXPECT_NE(stack.Get<Collider>(), nullptr) << "its children keep theirs";
    Node* effect = f->scene().Find("blockbreak");
    ASSERT_NE(effect, nullptr);
    NodeRef effectRef = effect->ref();
    // Without a parent the effect does not vanish with the block, which is destroyed half a second
    // before it.
    EXPECT_EQ(effect->parent(), nullptr);
    EXPECT_TRUE(PositionsEqual(effect->position(), character().position()));
    EXPECT_TRUE(RotationsEqual(effect->rotation(), character().rotation()));
    EXPECT_EQ(player().HP(), 3);
    EXPECT_EQ(score().Stack(), 2);
    EXPECT_EQ(meter().feverStack(), 3);
    EXPECT_EQ(Triggers(), "");
    EXPECT_EQ(Vibrations(), 0);

    ASSERT_TRUE(f->FramesUntil([&] { return f->time().time() >= brokeAt + 0.45; }, 60));
    EXPECT_TRUE(blockRef);
    ASSERT_TRUE(f->FramesUntil([&] { return f->time().time() >= brokeAt + 0.55; }, 60));
    EXPECT_FALSE(blockRef) << "destroyed 0.5 s of game time after the contact";
    ASSERT_TRUE(f->FramesUntil([&] { return f->time().time() >= brokeAt + 0.95; }, 60));
    EXPECT_TRUE(effectRef);
    ASSERT_TRUE(f->FramesUntil([&] { return f->time().time() >= brokeAt + 1.05; }, 60));
    EXPECT_FALSE(effectRef) << "the break effect lives 1 s";
    EXPECT_EQ(Sounds(), "blockbreak") << "one break, one sound";
}

TEST_F(ContactsTest, PassedBlockVolumeInAndOutOfFever) {
    struct Case {
        bool fever;
        int meterStep;
        const char* sound;
    } cases[] = {{false, 1, "block"}, {true, 0, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fever ? "in fever" : "outside fever");
        ASSERT_NO_FATAL_FAILURE(StartRun());
        score().Stack(3);
        meter().feverStack(2);
        player().fever = c.fever;
        // Holding the mover keeps the runner from reaching the track's own blocks, so the one
        // volume placed here accounts for the single step in score and list size.
        move().isRun = false;
        // This is a reference to the live list, which shrinks when a block is passed. The next
        // block and the old size are saved before the contact because both change with it.
        auto& blocks = Ground::instance()->tempblocks;
        ASSERT_GE(blocks.size(), 2u);
        ASSERT_TRUE(player().currentTarget() == blocks[0]);
        NodeRef next = blocks[1];
        size_t listed = blocks.size();
        Mark();
        VolumeAtRunner("stack");
        ASSERT_NO_FATAL_FAILURE(Until([this] { return score().Stack() != 3; }));

        EXPECT_TRUE(player().currentTarget() == next) << "the ghost moves on to the next block";
        EXPECT_EQ(blocks.size(), listed - 1);
        EXPECT_EQ(score().Stack(), 4);
        EXPECT_EQ(meter().feverStack(), 2 + c.meterStep);
        EXPECT_EQ(Sounds(), c.sound);
        EXPECT_EQ(Vibrations(), 0);
    }
}

TEST_F(ContactsTest, GemCountsWhateverTheSoundAndVibrationSwitches) {
    struct Case {
        bool soundOff, vibrationOff;
        const char* sound;
        int vibrations;
    } cases[] = {
        {false, false, "gemcollect", 1}, {true, true, "", 0}, {false, true, "gemcollect", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("sound ") + (c.soundOff ? "off" : "on") + ", vibration " +
                     (c.vibrationOff ? "off" : "on"));
        ASSERT_NO_FATAL_FAILURE(StartRun());
        // The switches are set after the run has started, since StartRun builds a new scene and
        // would replace objects changed earlier.
        audio().isStop = c.soundOff;
        Vibration::instance()->isStop = c.vibrationOff;
        move().isRun = false;
        // The gems owned so far are compared as a difference, whereas the bonus starts at 0 in the
        // new scene and can be checked as a plain 1.
        int owned = wallet().Length();
        int plays = player().gemcollect->plays();
        Mark();
        NodeRef gem = f->scene()
                          .Instantiate(GetContent().gems.at(0),
                                       character().position() + Vec3(0, 1, 0), Identity())
                          .ref();
        ASSERT_NO_FATAL_FAILURE(Until([&] { return wallet().bonus != 0; }));

        EXPECT_EQ(wallet().Length(), owned + 1);
        EXPECT_EQ(wallet().bonus, 1);
        EXPECT_FALSE(gem) << "the gem is gone";
        EXPECT_EQ(player().gemcollect->plays(), plays + 1) << "the pickup effect plays";
        EXPECT_EQ(Sounds(), c.sound);
        EXPECT_EQ(Vibrations(), c.vibrations);
    }
}

// --- Gravity volumes --------------------------------------------------------------------

// A runner heading along +z over no ground, through two "gravity" volumes at z 4 and 10.
void BuildGravityScene(Scene& s) {
    Node& root = s.CreateNode("Player");
    root.Add<PlayerMove>().Speed(6);
    Node& c = s.CreateNode("Character", &root);
    c.Add<PlayerBehavior>();
    auto& box = c.Add<BoxCollider>();
    // The box is 2 units deep, so it reaches 1 ahead of the runner. It meets the first volume,
    // whose near face is at z 3.75, when the runner is at about 2.75.
    box.size = Vec3(2);
    box.center = Vec3(0, 1.3f, 0);
    c.Add<Rigidbody>();
    for (int i = 0; i < 2; ++i) {
        Node& v = s.CreateNode("gravity" + std::to_string(i + 1));
        v.SetTag(Project::Base::SceneTag::kGravity);
        v.SetLocalPosition(Vec3(0, 0, i == 0 ? 4.0f : 10.0f));
        auto& trigger = v.Add<BoxCollider>();
        // The volumes reach 50 units up and down, so a character falling after the first one still
        // enters the second, which lies one second further on at speed 6.
        trigger.size = Vec3(6, 100, 0.5f);
        trigger.isTrigger = true;
    }
}

TEST(GravityVolumeTest, TwoVolumesSwitchGravityOnAndOffAndEachWorksOnce) {
    TestSupport::Fixture f(BuildGravityScene);
    f.Load();
    f.Frames(1);
    PlayerMove& move = *PlayerMove::instance();
    Node& character = PlayerBehavior::instance()->node();
    Rigidbody& body = *character.Get<Rigidbody>();
    Node& first = *f.scene().Find("gravity1");
    Node& second = *f.scene().Find("gravity2");
    // Setting the mover's flag is enough to make the runner advance here; no run is started
    // through the game manager.
    move.isRun = true;

    ASSERT_TRUE(f.FramesUntil([&] { return body.useGravity; }, 120));
    ASSERT_TRUE(f.FramesUntil([&] { return character.position().y < -0.5f; }, 60))
        << "with gravity on the character falls";
    EXPECT_TRUE(body.useGravity);
    EXPECT_LT(move.node().position().z, 8.0f) << "fell before the second volume";
    ASSERT_TRUE(f.FramesUntil([&] { return !body.useGravity; }, 120));
    // One more frame lets the character be put back at height 0 after gravity has been switched
    // off.
    f.Frames(1);
    EXPECT_FLOAT_EQ(character.position().y, 0) << "gravity off pins the character again";
    EXPECT_EQ(first.Get<Collider>(), nullptr) << "a volume's collider goes once it switched";
    EXPECT_EQ(second.Get<Collider>(), nullptr);

    move.node().SetPosition(Vec3(0));  // through both volumes again
    // 150 frames are 2.5 s, or about 15 units at speed 6, which takes the runner beyond the second
    // volume at z 10.
    for (int i = 0; i < 150; ++i) {
        f.Frames(1);
        ASSERT_FALSE(body.useGravity) << "frame " << i;
        ASSERT_FLOAT_EQ(character.position().y, 0);
    }
    // Without this check the loop would also pass for a runner that never left the start.
    EXPECT_GT(move.node().position().z, 12.0f);
}

// --- The finish camera move ---------------------------------------------------------------

TEST_F(ContactsTest, FinishCameraMovesTwoUnitsAlongZAndTurnsWhileTheShapeRelaxes) {
    ASSERT_NO_FATAL_FAILURE(StartRun());
    // Stretch the character with a drag upwards, then lift the finger.
    Runner& r = f->runner();
    r.Frame(kFrame, [](Input& in) { in.PointerDown(Vec2(540, 700)); });
    r.Frame(kFrame, [](Input& in) { in.PointerMove(Vec2(540, 1000)); });
    r.Frame(kFrame, [](Input& in) { in.PointerMove(Vec2(540, 1300)); });
    r.Frame(kFrame, [](Input& in) { in.PointerUp(Vec2(540, 1300)); });
    // The shape has to be clearly stretched before the finish, or its return to 1 would show
    // nothing.
    ASSERT_GT(player().sizeY(), 1.5f);
    Node* body = player().body.get();
    ASSERT_NE(body, nullptr);

    Node& cam = Camera();
    runner().SetPosition(Named("finishline").position());
    Vec3 from = cam.position();
    Quat turn = cam.rotation();
    // The ending is tested before the pose is stored, so the saved pose is the last one seen while
    // the run was still going. The camera may move until then, so a pose read once at the start
    // would give the wrong goal.
    ASSERT_TRUE(f->FramesUntil(
        [&] {
            if (player().ending() != Ending::None) return true;
            from = cam.position();  // where the camera stands when the finish is reached
            turn = cam.rotation();
            return false;
        },
        30));
    ASSERT_EQ(player().ending(), Ending::Finish);
    Vec3 goal = from + Vec3(0, 0, 2);
    // -10 degrees about x first, then -120 about y, in the camera's own frame.
    Quat goalTurn = turn * AngleAxis(-120, kUp) * AngleAxis(-10, kRight);

    f->Frames(30);  // half a second at 2 units per second, on a straight line
    // 30 frames at 2 units per second make 1 unit; the tolerance of 0.05 allows for about one
    // frame's travel of 0.033.
    EXPECT_NEAR(cam.position().z - from.z, 1.0f, 0.05f);
    EXPECT_NEAR(cam.position().x, from.x, 1e-3f);
    EXPECT_NEAR(cam.position().y, from.y, 1e-3f);

    ASSERT_TRUE(f->FramesUntil(
        [&] {
            return PositionsEqual(cam.position(), goal) && RotationsEqual(cam.rotation(), goalTurn);
        },
        600));
    f->Frames(2);
    EXPECT_NEAR(Distance(cam.position(), goal), 0, 1e-4f);
    // A quaternion and its negative describe the same rotation, hence the absolute value of the
    // dot product.
    EXPECT_GT(std::abs(glm::dot(cam.rotation(), goalTurn)), 0.99999f);
    // The character and its body carry separate scales, and both have to come back to about 1 on
    // all axes.
    for (Vec3 s : {character().localScale(), body->localScale()}) {
        EXPECT_NEAR(s.x, 1, 0.02f);
        EXPECT_NEAR(s.y, 1, 0.02f);
        EXPECT_NEAR(s.z, 1, 0.02f);
    }

    // The move has ended: the shape is left alone from now on.
    character().SetLocalScale(Vec3(1, 1, 0.5f));
    f->Frames(20);
    EXPECT_FLOAT_EQ(character().localScale().z, 0.5f);
    EXPECT_TRUE(PositionsEqual(cam.position(), goal));
}

}  // namespace
