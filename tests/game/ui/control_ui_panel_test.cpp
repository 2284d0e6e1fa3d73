// Tests of the pop-up panel: the animation runs on real time whatever the time scale and the
// frame rate, isOpen and the two buttons change at the documented moments, panels stay active
// when closed, the bottom lock slides only bottom-stretched panels, a second opening starts
// again from scale 0, and overlapping sequences end as the latest one asks.
#include "game/ui/control_ui_panel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/scene.h"
#include "engine/ui.h"
#include "tests/support/game_fixture.h"

namespace {

using namespace Engine;
using Project::Ui::ControlUIPanel;

// Frames of 1/8 s of real time: the clock reaches 1 on the eighth frame exactly, and with
// speed 2 and linear curves the scale is min(2 * frames / 8, 1) while opening.
constexpr float kFrame = 0.125f;

struct Options {
    bool controls = true;  // open and close buttons and a backdrop assigned
    bool lockBottom = false;
};

RectNode& MakeRect(Scene& s, const std::string& name, Node& parent, Vec2 anchorMin, Vec2 anchorMax,
                   Vec2 position, Vec2 size) {
    auto& r = s.CreateNode(name, &parent).Add<RectNode>();
    r.SetAnchors(anchorMin, anchorMax);
    r.sizeDelta = size;
    r.SetAnchoredPosition(position);
    return r;
}

// A 1000 x 1000 parent at the screen's centre holds three panels: "Bottom", stretched along
// its bottom edge with its pivot 150 above it (local y -350); "Middle", centred; "Level",
// bottom-stretched with its pivot at the parent's pivot height (local y 0).
std::function<void(Scene&)> PanelScene(Options o) {
    return [o](Scene& s) {
        Node& canvas = s.CreateNode("Canvas");
        canvas.Add<Canvas>();
        Node& parent =
            MakeRect(s, "Parent", canvas, Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(1000)).node();
        Vec2 bottomMin(0, 0), bottomMax(1, 0);
        RectNode& bottom =
            MakeRect(s, "Bottom", parent, bottomMin, bottomMax, Vec2(0, 150), Vec2(0, 200));
        RectNode& middle =
            MakeRect(s, "Middle", parent, Vec2(0.5f), Vec2(0.5f), Vec2(0, 100), Vec2(300));
        RectNode& level =
            MakeRect(s, "Level", parent, bottomMin, bottomMax, Vec2(0, 500), Vec2(0, 100));
        for (RectNode* r : {&bottom, &middle, &level})
            r->node().SetActive(false);
        Node& host = s.CreateNode("Host", &canvas);
        auto& panel = host.Add<ControlUIPanel>();
        panel.panels = {&bottom, &middle, &level};
        panel.sizeX = panel.sizeY = panel.sizeZ = Curve::Linear(0, 0, 1, 1);
        panel.isLockBottom = o.lockBottom;
        if (o.controls) {
            panel.btnopen = &MakeRect(s, "Open", canvas, Vec2(0), Vec2(0), Vec2(100), Vec2(100))
                                 .node()
                                 .Add<Button>();
            panel.btnclose = &MakeRect(s, "Close", canvas, Vec2(0), Vec2(0), Vec2(300), Vec2(100))
                                  .node()
                                  .Add<Button>();
            Node& black = s.CreateNode("Black", &canvas);
            black.SetActive(false);
            panel.panelblack = &black;
        }
    };
}

struct PanelFixture {
    explicit PanelFixture(Options o = {}) : f(PanelScene(o)) {
        f.Load();
        f.Frames(1, kFrame);  // start hooks
    }
    ControlUIPanel& panel() { return *f.scene().Find("Host")->Get<ControlUIPanel>(); }
    Node& node(const char* name) { return *f.scene().Find(name); }
    float scaleX(const char* name = "Middle") { return node(name).localScale().x; }
    RectNode& rect(const char* name) { return *node(name).Get<RectNode>(); }
    TestSupport::Fixture f;
};

TEST(ControlUIPanel, OpensAndClosesInTheSameFramesWhateverTheTimeScale) {
    struct Case {
        float timeScale;
        bool controls;
    };
    for (Case c : {Case{1, true}, Case{0.1f, true}, Case{0, true}, Case{1, false}}) {
        std::string what = "time scale " + std::to_string(c.timeScale) +
                           (c.controls ? " with buttons" : " without buttons");
        PanelFixture p({c.controls});
        p.f.time().SetTimeScale(c.timeScale);
        ControlUIPanel& panel = p.panel();
        std::vector<float> scales;

        panel.OnButtonOpen();
        EXPECT_TRUE(p.node("Middle").activeSelf()) << what;
        if (c.controls) {
            EXPECT_FALSE(panel.btnopen->interactable) << what;
            EXPECT_TRUE(panel.btnclose->interactable) << "usable from the start: " << what;
            EXPECT_TRUE(p.node("Black").activeSelf()) << what;
        }
        scales.push_back(p.scaleX());
        for (int frame = 1; frame <= 7; ++frame) {
            p.f.Frames(1, kFrame);
            EXPECT_FALSE(panel.isOpen()) << "still growing at frame " << frame << ": " << what;
            scales.push_back(p.scaleX());
        }
        EXPECT_EQ(scales, (std::vector<float>{0.25f, 0.5f, 0.75f, 1, 1, 1, 1, 1})) << what;
        p.f.Frames(1, kFrame);
        EXPECT_TRUE(panel.isOpen()) << "open on the frame the opening ends: " << what;

        panel.OnButtonClose();
        EXPECT_FALSE(panel.isOpen()) << what;
        EXPECT_FLOAT_EQ(p.scaleX(), 0.75f) << what;
        if (c.controls) {
            EXPECT_FALSE(panel.btnclose->interactable) << what;
            EXPECT_FALSE(p.node("Black").activeSelf()) << what;
        }
        for (int frame = 1; frame <= 7; ++frame) {
            p.f.Frames(1, kFrame);
            if (c.controls) {
                EXPECT_FALSE(panel.btnopen->interactable) << frame << ": " << what;
            }
        }
        p.f.Frames(1, kFrame);
        if (c.controls) {
            EXPECT_TRUE(panel.btnopen->interactable) << "closing ended: " << what;
        }
        EXPECT_EQ(p.f.scene().runningSequenceCount(), 0) << what;
        EXPECT_FLOAT_EQ(p.scaleX(), 0) << what;
        EXPECT_TRUE(p.node("Middle").activeSelf()) << "closing leaves panels active: " << what;
        EXPECT_FALSE(panel.isOpen()) << what;
    }
}

// A screen of 30 Hz and one of 120 Hz (or a page whose frames come late) see the same
// animation in real time: open after one second, closed after another, at the same scale at
// the same moment.
TEST(ControlUIPanel, OpensAndClosesInTheSameRealTimeAtAnyFrameRate) {
    for (int hz : {30, 120}) {
        PanelFixture p;
        ControlUIPanel& panel = p.panel();
        const float frame = 1.0f / static_cast<float>(hz);
        p.f.Frames(1, frame);  // the screen's own pace; the opening's first step takes one frame
        panel.OnButtonOpen();
        int frames = 1;
        for (; frames < hz / 6; ++frames)
            p.f.Frames(1, frame);
        // A sixth of a second in: a third of the growth (speed 2, linear curves).
        EXPECT_NEAR(p.scaleX(), 1.0f / 3, 0.01f) << hz << " Hz";
        while (!panel.isOpen() && frames < 10 * hz) {
            p.f.Frames(1, frame);
            ++frames;
        }
        float seconds = static_cast<float>(frames) * frame;
        EXPECT_NEAR(seconds, 1.0f, 2.5f * frame) << "opened after " << seconds << " s at " << hz;
        panel.OnButtonClose();
        frames = 1;
        while (!panel.btnopen->interactable && frames < 10 * hz) {
            p.f.Frames(1, frame);
            ++frames;
        }
        seconds = static_cast<float>(frames) * frame;
        EXPECT_NEAR(seconds, 1.0f, 2.5f * frame) << "closed after " << seconds << " s at " << hz;
    }
}

TEST(ControlUIPanel, OpeningTwiceStartsAgainFromZeroAndEndsOpen) {
    PanelFixture p;
    ControlUIPanel& panel = p.panel();
    panel.OnButtonOpen();
    p.f.Frames(3, kFrame);
    EXPECT_FLOAT_EQ(p.scaleX(), 1);
    panel.OnButtonOpen();
    EXPECT_FLOAT_EQ(p.scaleX(), 0.25f) << "back to scale 0, then one step";
    EXPECT_FALSE(panel.isOpen());
    // Two sequences share the clock now, so it runs twice as fast and both end together.
    EXPECT_TRUE(p.f.FramesUntil([&] { return panel.isOpen(); }, 20, kFrame));
    p.f.Frames(1, kFrame);
    EXPECT_EQ(p.f.scene().runningSequenceCount(), 0);
    EXPECT_FLOAT_EQ(p.scaleX(), 1);
}

// A close during the growth (or an opening during the shrink) shares the clock with the
// running sequence; whichever of the two carries it to 1, the panel ends as the later
// request asks. The opening still counts as open when it ends.
TEST(ControlUIPanel, OverlappingSequencesEndAsTheLatestRequestAsks) {
    for (bool closeLast : {true, false}) {
        for (int gap = 0; gap <= 3; ++gap) {
            std::string what = std::string(closeLast ? "close" : "open") + " " +
                               std::to_string(gap) + " frames into the other sequence";
            PanelFixture p;
            ControlUIPanel& panel = p.panel();
            panel.OnButtonOpen();
            if (!closeLast) {
                p.f.Frames(8, kFrame);  // open
                panel.OnButtonClose();
            }
            p.f.Frames(gap, kFrame);
            if (closeLast)
                panel.OnButtonClose();
            else
                panel.OnButtonOpen();
            p.f.Frames(12, kFrame);
            ASSERT_EQ(p.f.scene().runningSequenceCount(), 0) << what;
            EXPECT_FLOAT_EQ(p.scaleX(), closeLast ? 0 : 1) << what;
            EXPECT_TRUE(panel.isOpen()) << what;
            EXPECT_TRUE(panel.btnopen->interactable) << "the closing ended: " << what;
            EXPECT_EQ(panel.btnclose->interactable, !closeLast) << what;
        }
    }
}

// The bottom lock puts a bottom-stretched panel's pivot A * v above its parent's bottom edge
// (A its captured anchored y, v the y curve's value): on the edge at 0, home at 1.
TEST(ControlUIPanel, BottomLockSlidesOnlyBottomStretchedPanels) {
    PanelFixture p({true, true});
    ControlUIPanel& panel = p.panel();
    ASSERT_TRUE(panel.panelsYdefault().has_value());
    const std::vector<Vec2> captured = {{-350, 150}, {100, 100}, {0, 500}};
    EXPECT_EQ(*panel.panelsYdefault(), captured);

    const float parentBottom = 960 - 500;  // screen pixels at 1080 x 1920
    auto pivotHeight = [&](const char* name) { return p.node(name).position().y - parentBottom; };
    panel.OnButtonOpen();  // v = 0.25
    EXPECT_NEAR(p.rect("Bottom").anchoredPosition().y, 150 * 0.25f, 1e-3);
    EXPECT_NEAR(pivotHeight("Bottom"), 150 * 0.25f, 1e-3);
    EXPECT_NEAR(p.node("Middle").localPosition().y, 100, 1e-6) << "not bottom-stretched";
    EXPECT_TRUE(std::isfinite(p.node("Level").localPosition().y));
    EXPECT_NEAR(pivotHeight("Level"), 500 * 0.25f, 1e-3) << "local y 0: the anchored write stands";

    p.f.FramesUntil([&] { return panel.isOpen(); }, 20, kFrame);
    EXPECT_NEAR(pivotHeight("Bottom"), 150, 1e-3) << "home at the end of the opening";
    EXPECT_NEAR(pivotHeight("Level"), 500, 1e-3);

    panel.OnButtonClose();  // 1 - 0.25
    EXPECT_NEAR(pivotHeight("Bottom"), 150 * 0.75f, 1e-3);
    p.f.Frames(8, kFrame);
    EXPECT_NEAR(pivotHeight("Bottom"), 0, 1e-3) << "closed on the bottom edge";
    EXPECT_NEAR(p.node("Middle").localPosition().y, 100, 1e-6);
}

TEST(ControlUIPanel, WithoutBottomLockNothingIsCapturedOrMoved) {
    PanelFixture p;
    ControlUIPanel& panel = p.panel();
    EXPECT_FALSE(panel.panelsYdefault().has_value());
    Vec3 before = p.node("Bottom").localPosition();
    panel.OnButtonOpen();
    p.f.Frames(4, kFrame);
    EXPECT_EQ(p.node("Bottom").localPosition(), before);
    EXPECT_FALSE(panel.panelsYdefault().has_value());
}

}  // namespace
