// Tests of the start menu, pause and back key in the real game scene: pausing is refused
// below time scale 1 and resume sets exactly 1; the back key acts on Android only, closes
// each open panel once per long press, closes a panel that finishes opening during the
// press on the next frame, and leaves the clock paused; the play button's idle animation,
// its wrap, and what a click takes away; the spinning decoration's fixed step per frame.
#include "game/ui/menu.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/scene.h"
#include "engine/ui.h"
#include "game/scene/menu_ui.h"
#include "game/track/ground.h"
#include "game/ui/control_ui_panel.h"
#include "tests/support/game_fixture.h"

namespace {

using namespace Engine;
using Project::Track::Ground;
using Project::Ui::ButtonPlay;
using Project::Ui::ControlUIPanel;
using Project::Ui::PauseMenu;

// Binary fractions keep the clocks exact: the idle curve time advances 1/32 per frame.
constexpr float kFrame = 1.0f / 16;

// Each instance loads the game scene anew and runs one frame, so every test starts in the menu
// with a running clock. That first frame counts: the idle animation of the play button has already
// made one step when a test begins.
struct GameScene {
    GameScene() {
        f.Load();
        f.Frames(1, kFrame);  // start hooks
    }
    // Finds inactive nodes too; the tests rely on this to read `activeSelf()` of closed windows
    // and shades. The check is an EXPECT because ASSERT cannot be used in a function that returns
    // a value.
    Node& node(const char* name) {
        Node* n = f.scene().Find(name);
        EXPECT_NE(n, nullptr) << name;
        return *n;
    }
    ButtonPlay& play() { return *node("BtnPlay").Get<ButtonPlay>(); }
    ControlUIPanel& pausePanel() { return *node("PanelPause").Get<ControlUIPanel>(); }
    ControlUIPanel& settingsPanel() { return *node("PanelSettings").Get<ControlUIPanel>(); }
    // True only if the topmost hit at the node's centre is the node itself. A node that is off
    // screen, or covered there by another, gives false.
    bool Reaches(const char* name) {
        std::optional<Vec2> at = ScreenCentre(node(name));
        return at && HitTestNode(f.scene(), *at) == &node(name);
    }
    // Pressed in one frame, released in the next, at the node's centre.
    void Tap(const char* name) {
        // Whether the node is covered is not checked here: the pointer goes to whatever lies on
        // top at that spot. Tests that care ask `Reaches` first.
        std::optional<Vec2> at = ScreenCentre(node(name));
        ASSERT_TRUE(at.has_value()) << name << " is not on screen";
        f.runner().Frame(kFrame, [&](Input& in) { in.PointerDown(*at); });
        f.runner().Frame(kFrame, [&](Input& in) { in.PointerUp(*at); });
    }
    // Sets the key's state again in every frame. Calls with `held` true that follow each other
    // make one long press; it ends only with a call that passes false.
    void Back(bool held, int frames = 1) {
        for (int i = 0; i < frames; ++i)
            f.runner().Frame(kFrame, [&](Input& in) { in.SetBack(held); });
    }
    // Gives the panel up to 80 frames, 5 s of real time, and returns false if it has not opened by
    // then.
    bool OpenUntilDone(ControlUIPanel& panel) {
        return f.FramesUntil([&] { return panel.isOpen(); }, 80, kFrame);
    }
    float timeScale() { return f.time().timeScale(); }

    TestSupport::Fixture f;
};

// --- Pause ---------------------------------------------------------------------------

TEST(PauseMenu, RefusedWhileTheTimeScaleIsBelowOne) {
    for (float scale : {0.1f, 0.5f, 0.0f}) {
        GameScene g;
        // Play comes first because the menu covers the pause button until then; without it the tap
        // on pause would prove nothing.
        g.Tap("BtnPlay");
        g.f.time().SetTimeScale(scale);
        g.Tap("BtnPause");
        // A few more frames, so that a panel opened late would show up in the checks below.
        g.f.Frames(3, kFrame);
        EXPECT_EQ(g.timeScale(), scale);
        EXPECT_FALSE(g.node("PauseWindow").activeSelf()) << "no panel opens at " << scale;
        EXPECT_FALSE(g.node("PauseShade").activeSelf()) << scale;
    }
}

TEST(PauseMenu, PauseStopsTheClockOnceAndResumeSetsExactlyOne) {
    GameScene g;
    EXPECT_FALSE(g.Reaches("BtnPause")) << "the menu covers the pause button until play";
    g.Tap("BtnPlay");
    ASSERT_TRUE(g.Reaches("BtnPause"));
    g.Tap("BtnPause");
    EXPECT_EQ(g.timeScale(), 0);
    ASSERT_TRUE(g.OpenUntilDone(g.pausePanel())) << "the panel opens while the clock stands";
    // An opening starts the panel again from scale 0 and takes its first step at once. With no
    // frame run between the two readings, an unchanged clock therefore means that no opening
    // began.
    float clock = g.pausePanel().time();
    g.node("PanelPause").Get<PauseMenu>()->OnButtonPause();
    EXPECT_EQ(g.pausePanel().time(), clock) << "a second pause starts nothing";
    g.Tap("BtnResume");
    EXPECT_EQ(g.timeScale(), 1.0f);
    EXPECT_FALSE(g.pausePanel().isOpen());

    // Called directly, as the panel is closed by now and its button out of reach. Resume sets the
    // scale whatever it was before, even when nothing is paused.
    for (float from : {0.0f, 0.1f, 0.5f}) {
        g.f.time().SetTimeScale(from);
        g.node("PanelPause").Get<PauseMenu>()->OnButtonResume();
        EXPECT_EQ(g.timeScale(), 1.0f) << "resume from " << from;
    }
}

// --- Back key ------------------------------------------------------------------------

// Both panels that a player opens from the menu: the settings and the shop.
TEST(BackForAndroid, ClosesEachOpenPanelOncePerLongPressOnAndroidOnly) {
    struct MenuPanel {
        const char* button;
        const char* panel;
        const char* shade;
    };
    for (MenuPanel m : {MenuPanel{"BtnSettings", "PanelSettings", "SettingsShade"},
                        MenuPanel{"BtnShop", "Shop", "ShopShade"}}) {
        for (Platform platform : {Platform::Desktop, Platform::Web, Platform::Android}) {
            SCOPED_TRACE(std::string(m.panel) + " on platform " +
                         std::to_string(static_cast<int>(platform)));
            GameScene g;
            g.f.runtime().input.SetPlatform(platform);
            g.Tap(m.button);
            ControlUIPanel& panel = *g.node(m.panel).Get<ControlUIPanel>();
            ASSERT_TRUE(g.OpenUntilDone(panel));
            g.Back(true);
            // Counted after the first frame of the press, when a close has already started on
            // Android. A second close during the three frames that follow would add a sequence and
            // change the number.
            int running = g.f.scene().runningSequenceCount();
            g.Back(true, 3);
            bool android = platform == Platform::Android;
            EXPECT_EQ(panel.isOpen(), !android);
            EXPECT_EQ(g.node(m.shade).activeSelf(), !android);
            EXPECT_EQ(g.f.scene().runningSequenceCount(), running)
                << "one close per press, never started again while the key stays down";
        }
    }
}

TEST(BackForAndroid, APanelThatFinishesOpeningDuringThePressClosesOnTheNextFrame) {
    GameScene g;
    g.f.runtime().input.SetPlatform(Platform::Android);
    g.Tap("BtnSettings");
    ControlUIPanel& panel = g.settingsPanel();
    int frames = 0;
    // The key goes down while the panel is still growing and is not released before the end of the
    // test, so the whole loop and the call after it are one press.
    while (!panel.isOpen() && frames < 80) {
        EXPECT_TRUE(g.node("SettingsShade").activeSelf()) << "a growing panel is left alone";
        g.Back(true);
        ++frames;
    }
    ASSERT_TRUE(panel.isOpen());
    // More than one frame shows that the press did begin during the growth and not on a panel
    // about to be open anyway.
    EXPECT_GT(frames, 1);
    g.Back(true);
    EXPECT_FALSE(panel.isOpen());
    EXPECT_FALSE(g.node("SettingsShade").activeSelf());
}

// The shipped scene leaves the pause panel out of the back key's list: closed by the back
// key, it would leave the clock at 0 with no way back (pause is refused while paused).
TEST(BackForAndroid, TheBackKeyLeavesThePausePanelToItsResumeButton) {
    GameScene g;
    g.f.runtime().input.SetPlatform(Platform::Android);
    g.Tap("BtnPlay");
    g.Tap("BtnPause");
    ASSERT_TRUE(g.OpenUntilDone(g.pausePanel()));
    g.Back(true);
    g.Back(false);
    EXPECT_TRUE(g.pausePanel().isOpen());
    g.Tap("BtnResume");
    EXPECT_EQ(g.timeScale(), 1);
}

TEST(BackForAndroid, ClosingAListedPausePanelLeavesTheClockPaused) {
    GameScene g;
    g.f.runtime().input.SetPlatform(Platform::Android);
    // Adds the pause panel to the back key's list by hand, to show that closing a panel and
    // starting the clock are separate: only resume sets the time scale.
    g.node("BackKey").Get<Project::Ui::BackForAndroid>()->uipanels.push_back(&g.pausePanel());
    g.Tap("BtnPlay");
    g.Tap("BtnPause");
    ASSERT_TRUE(g.OpenUntilDone(g.pausePanel()));
    g.Back(true);
    g.Back(false);
    EXPECT_FALSE(g.pausePanel().isOpen());
    EXPECT_EQ(g.timeScale(), 0);
    Button& pause = *g.node("BtnPause").Get<Button>();
    // The wait is needed because the button ignores clicks while the panel shrinks. Only once it
    // is interactable does the tap below test the refusal by time scale. The shrinking runs on
    // real time, so it ends although the clock stands at 0.
    ASSERT_TRUE(g.f.FramesUntil([&] { return pause.interactable; }, 80, kFrame))
        << "the pause button comes back when the panel has closed";
    g.Tap("BtnPause");
    g.f.Frames(2, kFrame);
    EXPECT_EQ(g.timeScale(), 0);
    EXPECT_FALSE(g.node("PauseShade").activeSelf()) << "pause refused while paused";
}

// --- Play button -------------------------------------------------------------------

TEST(ButtonPlay, IdleAnimationFollowsTheCurveAndWrapsOnlyPastOne) {
    GameScene g;
    ButtonPlay& play = g.play();
    Node& image = g.node("PlayImage");
    ASSERT_EQ(play.ImageRect(), image.Get<RectNode>());
    const float c = play.child0posY();
    EXPECT_FLOAT_EQ(c, -110) << "the picture's pivot stands on the button's bottom edge";
    Node& text = g.node("PlayText");
    const Curve curve = Project::SceneData::PlayIdle();
    // The fixture's one frame of 1/16 s has moved the curve time by 1/32: it runs at half the
    // speed of the game clock.
    EXPECT_FLOAT_EQ(play.time(), 1.0f / 32);

    // At k = 32 the time is exactly 1 and is kept. At k = 33 it would be 33/32, so it wraps to 0,
    // yet the pose of that frame is still the curve's value at 33/32.
    for (int k = 2; k <= 33; ++k) {
        g.f.Frames(1, kFrame);
        float t = k / 32.0f;
        float v = curve.Evaluate(t);
        std::string at = "frame " + std::to_string(k);
        EXPECT_EQ(play.time(), k == 33 ? 0 : t) << at;
        EXPECT_FLOAT_EQ(image.localScale().x, 1 / v) << at;
        EXPECT_FLOAT_EQ(image.localScale().y, v) << at;
        // With c = -110 this is -165 + 55 * v: the home height -110 at v = 1, and -121 at v = 0.8.
        // There the picture's scale is (1.25, 0.8), and the text mirrors it about 1 with (0.75,
        // 1.2).
        EXPECT_FLOAT_EQ(image.localPosition().y, 1.5f * c - 0.5f * c * v) << at;
        EXPECT_FLOAT_EQ(text.localScale().x, 2 - 1 / v) << at;
        EXPECT_FLOAT_EQ(text.localScale().y, 2 - v) << at;
    }

    g.f.time().SetTimeScale(0);
    g.f.Frames(5, kFrame);
    EXPECT_EQ(play.time(), 0) << "the idle animation stands still while paused";
}

TEST(ButtonPlay, ClickStartsTheRunAndTakesTheButtonAway) {
    {
        GameScene g;
        g.Tap("BtnPlay");
        EXPECT_TRUE(Ground::instance()->isRun) << "IsPlay was called";
        ButtonPlay& play = g.play();
        EXPECT_TRUE(play.stopUpdate());
        EXPECT_FALSE(play.node().Get<Button>()->enabled());
        EXPECT_FALSE(g.node("PanelMenu").activeSelf());
        EXPECT_EQ(play.node().childCount(), 0) << "destroyed at the end of the click's frame";
    }
    // Called between frames, the destruction waits for the end of the next frame, and the
    // node itself goes once 1 s of game time has passed.
    GameScene g;
    ButtonPlay& play = g.play();
    // The reference reads as null once the node is destroyed, so it can be asked after the button
    // is gone. `play` must not be used after that point.
    NodeRef button = &play.node();
    play.OnButtonClick();
    EXPECT_EQ(button->childCount(), 1) << "still a child until the end of the frame";
    float time = play.time();
    g.f.Frames(1, 0.125f);
    EXPECT_EQ(button->childCount(), 0);
    EXPECT_EQ(play.time(), time) << "the animation stopped where it was";
    // Together with the frame before, 7 frames of 1/8 s have passed; the eighth makes exactly 1 s,
    // as eighths add up without rounding.
    g.f.Frames(6, 0.125f);
    EXPECT_NE(button.get(), nullptr) << "7/8 s after the click";
    g.f.Frames(1, 0.125f);
    EXPECT_EQ(button.get(), nullptr) << "1 s after the click";
}

// --- Spinning decoration -------------------------------------------------------------

TEST(ObjectRotZ, TurnsTwoDegreesEveryFrameWhateverTheClock) {
    struct Case {
        float timeScale, dt;
    };
    // A usual frame, a paused clock and a very long frame: ten frames must give the same 20
    // degrees in each.
    for (Case c : {Case{1, 1.0f / 60}, Case{0, 1.0f / 16}, Case{1, 0.25f}}) {
        GameScene g;
        g.f.time().SetTimeScale(c.timeScale);
        Node& spinner = g.node("MenuSpinLeft");
        Quat before = spinner.localRotation();
        g.f.Frames(10, c.dt);
        // Ten steps of 2 degrees about the node's own negative z axis. The turn is multiplied on
        // the right, so it is applied in the node's own frame, on top of the rotation it started
        // with.
        Quat expected = before * AngleAxis(20, Vec3(0, 0, -1));
        EXPECT_TRUE(RotationsEqual(spinner.localRotation(), expected))
            << "time scale " << c.timeScale << ", frame " << c.dt;
        EXPECT_TRUE(RotationsEqual(spinner.rotation(), spinner.parent()->rotation() * expected));
    }
}

}  // namespace
