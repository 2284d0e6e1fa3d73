// Tests of the interface layer: layout of anchors, pivots and scales on phone screens, the
// two ways of writing a rect's position, hit testing of taps (topmost wins, covered
// elements get nothing), clicks on press and release over the same clickable button,
// listeners, and the rich-text parser.
#include "engine/ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene.h"
#include "tests/engine/test_world.h"

namespace Engine {
namespace {

using Testing::World;

// Listing order matters, because the tests fill this by position: anchor min, anchor max,
// position, size, pivot. Trailing fields may be left out, so {{1, 1}, {1, 1}, {0, 0}, {100, 100}}
// keeps the centred pivot.
struct Box {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 position{0, 0};
    Vec2 size{100, 100};
    Vec2 pivot{0.5f, 0.5f};
};

// On a stretched axis b.size is added to the span between the anchors: a width of -100 between
// anchors 0 and 1 on a canvas 1080 wide gives 980. The anchored position is written last, once
// anchors, size and pivot are in place. Callers reach the new node through the returned
// component's node().
RectNode& MakeRect(Scene& s, const std::string& name, Node& parent, const Box& b) {
    Node& n = s.CreateNode(name, &parent);
    auto& r = n.Add<RectNode>();
    r.SetAnchors(b.anchorMin, b.anchorMax);
    r.sizeDelta = b.size;
    r.pivot = b.pivot;
    r.SetAnchoredPosition(b.position);
    return r;
}

Node& MakeCanvas(Scene& s) {
    Node& canvas = s.CreateNode("Canvas");
    canvas.Add<Canvas>();
    canvas.Add<UiInput>();
    return canvas;
}

// The Image is what a tap lands on; the Button on the same node is the control that the tap is
// then credited to.
Button& MakeButton(Scene& s, const std::string& name, Node& parent, const Box& b) {
    Node& n = MakeRect(s, name, parent, b).node();
    n.Add<Image>();
    return n.Add<Button>();
}

// Compares in screen pixels with a tolerance of a thousandth, since the corners come out of float
// matrix products.
void ExpectRect(const ScreenRect& r, Vec2 min, Vec2 max, const std::string& what) {
    EXPECT_NEAR(r.min.x, min.x, 1e-3) << what;
    EXPECT_NEAR(r.min.y, min.y, 1e-3) << what;
    EXPECT_NEAR(r.max.x, max.x, 1e-3) << what;
    EXPECT_NEAR(r.max.y, max.y, 1e-3) << what;
}

// A missing node or rectangle is recorded as a failure and an empty rectangle is returned, so the
// caller carries on instead of dereferencing null. ASSERT macros can't be used here, because they
// return from a void function.
ScreenRect RectOf(World& w, const std::string& name) {
    Node* n = w.scene().Find(name);
    EXPECT_NE(n, nullptr) << name;
    auto r = n ? ScreenRectOf(*n) : std::nullopt;
    EXPECT_TRUE(r.has_value()) << name;
    return r.value_or(ScreenRect{});
}

// --- Layout -----------------------------------------------------------------------

// Expected rectangles in reference pixels (1080 x 1920); a 540 x 960 screen halves them.
TEST(UiLayout, AnchorsPivotAndScaleOnHalfAndFullReferenceScreens) {
    auto build = [](Scene& s) {
        // How the expected numbers come about: TopLeft's anchor is (0, 1920), so its pivot point
        // is (20, 1890), and with the pivot in the top left corner 200 x 100 spans (20, 1790) to
        // (220, 1890). BottomBar is 1080 - 100 = 980 wide about x = 540, so it runs from 50 to
        // 1030.
        Node& c = MakeCanvas(s);
        MakeRect(s, "TopLeft", c, {{0, 1}, {0, 1}, {20, -30}, {200, 100}, {0, 1}});
        MakeRect(s, "BottomBar", c, {{0, 0}, {1, 0}, {0, 40}, {-100, 50}, {0.5f, 0}});
        MakeRect(s, "Corner", c, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}, {1, 0}});
        RectNode& panel = MakeRect(s, "Panel", c, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400}});
        // The scale also applies to what lies below the panel: Inner's offset of 100 becomes 50
        // and its size 50, giving 565 to 615 across. Fill is first laid out at 400 - 40 = 360 and
        // then shrinks to 180, giving 450 to 630.
        panel.node().SetLocalScale(Vec3(0.5f, 0.5f, 1));
        MakeRect(s, "Inner", panel.node(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {100, 0}, {100, 100}});
        MakeRect(s, "Fill", panel.node(), {{0, 0}, {1, 1}, {0, 0}, {-40, -40}});
    };
    struct Expected {
        const char* name;
        Vec2 min, max;
    };
    // Listed in draw order, with a node before its children, and complete, since the number of
    // laid out items is compared with this table's length.
    const std::vector<Expected> expected = {
        {"TopLeft", {20, 1790}, {220, 1890}}, {"BottomBar", {50, 40}, {1030, 90}},
        {"Corner", {440, 960}, {540, 1060}},  {"Panel", {440, 860}, {640, 1060}},
        {"Inner", {565, 935}, {615, 985}},  // scaled about the panel's pivot
        {"Fill", {450, 870}, {630, 1050}},
    };
    for (Vec2 screen : {Vec2(540, 960), Vec2(1080, 1920)}) {
        World w(build);
        // The screen is set after the scene is built, so the layout has to take its size from the
        // input at the time it is asked for.
        w.runtime.input.SetScreen(static_cast<int>(screen.x), static_cast<int>(screen.y));
        float s = screen.x / 1080;
        std::vector<LayoutItem> items = Layout(w.scene());
        // Must stop the test on a mismatch, because items[3] and items[4] are indexed below.
        ASSERT_EQ(items.size(), expected.size());
        for (const Expected& e : expected) {
            std::string what = std::string(e.name) + " on " + std::to_string(int(screen.x));
            ExpectRect(RectOf(w, e.name), e.min * s, e.max * s, what);
        }
        EXPECT_EQ(items[3].node->name(), "Panel") << "draw order is depth first";
        EXPECT_EQ(items[4].node->name(), "Inner");
    }
}

TEST(UiLayout, CanvasFitsTheReferenceOnAnyPortraitScreen) {
    struct Case {
        int width, height;
        float scale;
    };
    // The scale is the smaller of width / 1080 and height / 1920. For 720 x 1600 that is
    // min(0.667, 0.833) = 0.667; for 1536 x 2048 it is min(1.422, 1.067) = 1.067.
    const std::vector<Case> cases = {
        {1080, 1920, 1},
        {540, 960, 0.5f},
        {1080, 2400, 1},
        {720, 1600, 720.0f / 1080},
        {1536, 2048, 2048.0f / 1920},  // squatter than 9:16: the height decides
    };
    for (const Case& c : cases) {
        World w([](Scene& s) {
            Node& canvas = MakeCanvas(s);
            MakeRect(s, "Reference", canvas, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1080, 1920}});
            MakeRect(s, "TopRight", canvas, {{1, 1}, {1, 1}, {0, 0}, {100, 100}, {1, 1}});
        });
        w.runtime.input.SetScreen(c.width, c.height);
        std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
        EXPECT_NEAR(w.scene().Find("Canvas")->Get<Canvas>()->scaleFactor(), c.scale, 1e-5) << what;
        // A centred rect of the full reference size has to stay on the screen. On 1080 x 2400 it
        // covers y from 240 to 2160, leaving the spare height above and below.
        ScreenRect ref = RectOf(w, "Reference");
        EXPECT_GE(ref.min.x, -1e-3) << what;
        EXPECT_GE(ref.min.y, -1e-3) << what;
        EXPECT_LE(ref.max.x, c.width + 1e-3) << what;
        EXPECT_LE(ref.max.y, c.height + 1e-3) << what;
        // The canvas itself reaches the screen's edges, beyond the reference area if need be: on
        // 1536 x 2048 this corner rect is 106.67 pixels wide and ends at (1536, 2048).
        ScreenRect corner = RectOf(w, "TopRight");
        ExpectRect(corner, Vec2(c.width, c.height) - Vec2(100 * c.scale), Vec2(c.width, c.height),
                   what + " top right stays in the corner");
    }
}

TEST(UiLayout, WorldPositionsBelowTheCanvasArePixels) {
    World w([](Scene& s) {
        Node& c = MakeCanvas(s);
        MakeRect(s, "Box", c, {{0, 0}, {0, 0}, {100, 200}, {50, 50}});
    });
    w.runtime.input.SetScreen(540, 960);
    // The frame runs the layout before the position is read straight from the node. At scale 0.5
    // the reference point (100, 200) becomes pixel (50, 100).
    w.Frames(1);
    Vec3 p = w.scene().Find("Box")->position();
    EXPECT_NEAR(p.x, 50, 1e-3);
    EXPECT_NEAR(p.y, 100, 1e-3);
}

// Written through either the anchored position or the node's local position, a rect lands
// in one place; the bottom-stretched case below its parent's pivot is the one that the
// panels' bottom lock writes both ways.
TEST(UiLayout, AnchoredAndLocalPositionsStayInStep) {
    World w([](Scene& s) {
        Node& c = MakeCanvas(s);
        MakeRect(s, "Bar", c, {{0, 0}, {1, 0}, {0, 150}, {0, 200}});
        MakeRect(s, "Top", c, {{0.5f, 1}, {0.5f, 1}, {0, -100}, {100, 100}});
    });
    RectNode& bar = *w.scene().Find("Bar")->Get<RectNode>();
    // Local positions count from the parent's pivot, the middle of the 1920 high canvas, while the
    // bar's anchors lie on the bottom edge 960 below it.
    EXPECT_FLOAT_EQ(bar.node().localPosition().y, 150 - 960);

    // (|A / L| + 1) * L comes to -150 - 810 = -960, the distance from the canvas pivot down to the
    // bottom edge. With A * v = 60 the local write is 60 - 960 = -900, which must read back as an
    // anchored 60.
    const float A = 150, L = 150 - 960, v = 0.4f;
    bar.SetAnchoredPosition(Vec2(0, A * v));
    ScreenRect viaAnchored = RectOf(w, "Bar");
    bar.node().SetLocalPosition(Vec3(0, A * v + (std::abs(A / L) + 1) * L, 0));
    EXPECT_NEAR(bar.anchoredPosition().y, A * v, 1e-3) << "a local write is read back at once";
    ScreenRect viaLocal = RectOf(w, "Bar");
    ExpectRect(viaLocal, viaAnchored.min, viaAnchored.max, "bottom lock, both writes");
    EXPECT_NEAR(viaAnchored.centre().y, A * v, 1e-3) << "pivot A * v above the bottom edge";

    // A world move (the flying icons) is taken over as the anchored position.
    bar.node().SetPosition(Vec3(540, 300, 0));
    Layout(w.scene());
    EXPECT_NEAR(bar.anchoredPosition().y, 300, 1e-3);

    // Anchored positions follow their anchors when the screen changes.
    w.runtime.input.SetScreen(1080, 2400);
    // The canvas is now 2400 high at scale 1. Top keeps its distance of 100 from the top edge and
    // lands at 2300; Bar keeps the 300 above the bottom edge taken over from the world move.
    Layout(w.scene());
    EXPECT_NEAR(RectOf(w, "Top").centre().y, 2300, 1e-3);
    EXPECT_NEAR(RectOf(w, "Bar").centre().y, 300, 1e-3);
}

// --- Hit testing ------------------------------------------------------------------

// A [340,740] x [760,1160] with an icon in its middle; B over A's right part; a cover image
// over A's top left; a see-through image (no raycast) over A's bottom left; a hidden button
// over everything.
void BuildOverlaps(Scene& s) {
    // Creation order decides the stacking: later siblings lie over earlier ones, and a child lies
    // over its parent. Reordering these calls changes the expected hits.
    Node& c = MakeCanvas(s);
    Button& a = MakeButton(s, "A", c, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400}});
    MakeRect(s, "AIcon", a.node(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}})
        .node()
        .Add<Image>();
    MakeButton(s, "B", c, {{0.5f, 0.5f}, {0.5f, 0.5f}, {300, 0}, {400, 400}});
    MakeRect(s, "Cover", c, {{0.5f, 0.5f}, {0.5f, 0.5f}, {-150, 150}, {200, 200}})
        .node()
        .Add<Image>();
    MakeRect(s, "SeeThrough", c, {{0.5f, 0.5f}, {0.5f, 0.5f}, {-150, -150}, {200, 200}})
        .node()
        .Add<Image>()
        .raycastTarget = false;
    // Created last and stretched over the canvas, so if the hit test failed to skip inactive
    // nodes, this button would take the taps in all the cases.
    Button& hidden = MakeButton(s, "Hidden", c, {{0, 0}, {1, 1}, {0, 0}, {0, 0}});
    hidden.node().SetActive(false);
}

TEST(UiHitTest, TopmostTargetWinsAndCoveredElementsGetNothing) {
    World w(BuildOverlaps);
    struct Case {
        Vec2 pixel;
        const char* button;  // null: no button
    };
    // The points are pixels on the default screen, where the scale is 1. At (700, 960) both A, up
    // to x = 740, and B, from x = 640, contain the point, and B was created later.
    const std::vector<Case> cases = {
        {{540, 960}, "A"},       // on A's icon: the tap reaches the button above it
        {{700, 960}, "B"},       // where B lies over A
        {{1000, 960}, "B"},      //
        {{400, 1100}, nullptr},  // A under the cover image
        {{400, 800}, "A"},       // the see-through image lets the tap through
        {{100, 100}, nullptr},   // nothing there
    };
    for (const Case& c : cases) {
        Button* hit = HitTest(w.scene(), c.pixel);
        std::string got = hit ? hit->node().name() : "none";
        EXPECT_EQ(got, c.button ? c.button : "none") << c.pixel.x << "," << c.pixel.y;
    }
    Node& a = *w.scene().Find("A");
    a.SetLocalScale(Vec3(0));
    // The point (500, 800) lies inside A at full size and just right of the see-through image,
    // which ends at x = 490, so a null result comes from the scale alone.
    EXPECT_EQ(HitTest(w.scene(), Vec2(500, 800)), nullptr) << "a panel at scale 0 takes no taps";
}

// --- Clicks -----------------------------------------------------------------------

struct Tap {
    const char* press;    // button name the pointer goes down on, or null for empty space
    const char* release;  // where it comes up
    bool sameFrame = false;
};

// A null name gives a point near the bottom left corner, away from both buttons of the click test.
// A given name must exist in the scene, as the lookup is dereferenced unchecked.
Vec2 CentreOf(World& w, const char* name) {
    if (!name) return Vec2(5, 5);
    auto c = ScreenCentre(*w.scene().Find(name));
    EXPECT_TRUE(c.has_value()) << name;
    return c.value_or(Vec2(0));
}

void RunTap(World& w, const Tap& tap, const std::function<void()>& between = {}) {
    // Both points are taken before the press, so the release still comes up at the old centre when
    // the step in between switches the button off.
    Vec2 down = CentreOf(w, tap.press), up = CentreOf(w, tap.release);
    // Press and release reach the input before the same frame runs. The step in between is not
    // called on this path.
    if (tap.sameFrame) {
        w.runner.Frame(0.02f, [&](Input& in) {
            in.PointerDown(down);
            in.PointerUp(up);
        });
        return;
    }
    w.runner.Frame(0.02f, [&](Input& in) { in.PointerDown(down); });
    if (between) between();
    w.runner.Frame(0.02f, [&](Input& in) { in.PointerUp(up); });
}

TEST(UiClick, OnlyPressAndReleaseOverTheSameClickableButtonClick) {
    // The before step changes A ahead of the press, the between step while the pointer is held;
    // clicks is the count expected on A. B must stay at 0 throughout, even when the release is
    // over it.
    struct Case {
        const char* what;
        Tap tap;
        std::function<void(Button&)> before, between;
        int clicks;
    };
    auto notInteractable = [](Button& b) { b.interactable = false; };
    auto disabled = [](Button& b) { b.SetEnabled(false); };
    auto hidden = [](Button& b) { b.node().SetActive(false); };
    const std::vector<Case> cases = {
        {"press and release on A", {"A", "A"}, {}, {}, 1},
        {"in one frame", {"A", "A", true}, {}, {}, 1},
        {"released over B", {"A", "B"}, {}, {}, 0},
        {"pressed on empty space", {nullptr, "A"}, {}, {}, 0},
        {"not interactable", {"A", "A"}, notInteractable, {}, 0},
        {"button component disabled", {"A", "A"}, disabled, {}, 0},
        {"made not interactable while held", {"A", "A"}, {}, notInteractable, 0},
        {"switched off while held", {"A", "A"}, {}, hidden, 0},
    };
    for (const Case& c : cases) {
        // Declared ahead of the world because the handlers inside it hold references to these
        // counters. A covers x from 90 to 390 and B from 690 to 990, so they don't overlap.
        int clicksA = 0, clicksB = 0;
        World w([&](Scene& s) {
            Node& canvas = MakeCanvas(s);
            MakeButton(s, "A", canvas, {{0.5f, 0.5f}, {0.5f, 0.5f}, {-300, 0}, {300, 300}})
                .onClick.push_back([&] { ++clicksA; });
            MakeButton(s, "B", canvas, {{0.5f, 0.5f}, {0.5f, 0.5f}, {300, 0}, {300, 300}})
                .onClick.push_back([&] { ++clicksB; });
        });
        Button& a = *w.scene().Find("A")->Get<Button>();
        if (c.before) c.before(a);
        RunTap(w, c.tap, [&] {
            if (c.between) c.between(a);
        });
        EXPECT_EQ(clicksA, c.clicks) << c.what;
        EXPECT_EQ(clicksB, 0) << c.what;
    }
}

TEST(UiClick, SceneHandlersRunFirstAndRunTimeListenersAddUp) {
    std::vector<std::string> calls;
    World w([&](Scene& s) {
        MakeButton(s, "A", MakeCanvas(s), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 300}})
            .onClick.push_back([&] { calls.push_back("scene"); });
    });
    Button& a = *w.scene().Find("A")->Get<Button>();
    a.AddListener([&] { calls.push_back("first"); });
    // Adds a listener while the listeners are being run. The new one must wait for the next click,
    // so the first click logs three calls and the second logs four.
    a.AddListener([&] {
        calls.push_back("second");
        a.AddListener([&] { calls.push_back("added while clicking"); });
    });
    RunTap(w, {"A", "A"});
    EXPECT_EQ(calls, (std::vector<std::string>{"scene", "first", "second"}));
    calls.clear();
    RunTap(w, {"A", "A"});
    EXPECT_EQ(calls,
              (std::vector<std::string>{"scene", "first", "second", "added while clicking"}));
    // Counts run-time listeners and leaves out the scene's handler: first, second and one more
    // added by each of the two clicks. The one added during the second click has not run yet.
    EXPECT_EQ(a.listenerCount(), 4);
}

// --- Rich text --------------------------------------------------------------------

TEST(UiRichText, ParsesSizesLineBreaksAndSprites) {
    using Lines = std::vector<TextLine>;
    struct Case {
        const char* text;
        Lines lines;
    };
    // A run is text, size and sprite name. A closing tag returns to the enclosing size, so c is 90
    // again after the nested 40.5; a sprite takes the size around it. Two breaks make three lines,
    // and empty text still makes one. Tags that are unknown, unmatched or have a bad value stay in
    // the text as written.
    const std::vector<Case> cases = {
        {"12", {{{"12", 60, ""}}}},
        {"", {{}}},
        {"<size=90>12</size> <size=50>+3<sprite=gem></size>",
         {{{"12", 90, ""}, {" ", 60, ""}, {"+3", 50, ""}, {"", 50, "gem"}}}},
        {"a<br>b\nc", {{{"a", 60, ""}}, {{"b", 60, ""}}, {{"c", 60, ""}}}},
        {"<br><br>", {{}, {}, {}}},
        {"<size=90>a<size=40.5>b</size>c</size>d",
         {{{"a", 90, ""}, {"b", 40.5f, ""}, {"c", 90, ""}, {"d", 60, ""}}}},
        {"<size=40>left open", {{{"left open", 40, ""}}}},
        {"</size>x<size=big>y<b>1<2", {{{"</size>x<size=big>y<b>1<2", 60, ""}}}},
        {"<size=-5>z<sprite=>", {{{"<size=-5>z<sprite=>", 60, ""}}}},
    };
    // The 60 passed in is the size of runs outside any size tag.
    for (const Case& c : cases)
        EXPECT_EQ(ParseRichText(c.text, 60), c.lines) << c.text;
}

}  // namespace
}  // namespace Engine
