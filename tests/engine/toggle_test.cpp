// Tests of the toggle: its change event runs on every real change, set by code or flipped by
// a tap through the same press-and-release hit test as buttons, and never for a set to the
// state it already has.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene.h"
#include "engine/ui.h"
#include "tests/engine/test_world.h"

namespace Engine {
namespace {

using Testing::World;

// Returns the component, so callers go through node() to add more to the same node.
RectNode& MakeRect(Scene& s, const std::string& name, Node& parent, Vec2 position, Vec2 size) {
    auto& r = s.CreateNode(name, &parent).Add<RectNode>();
    r.sizeDelta = size;
    r.SetAnchoredPosition(position);
    return r;
}

// Canvas > Switch (toggle with an image track) > Knob (its graphic, no tap target); a
// button beside it; a cover image over the covered toggle.
struct ToggleWorld {
    // World loads scene 0 in its constructor, so this build function runs while ToggleWorld is
    // still being constructed.
    ToggleWorld()
        : w([this](Scene& s) {
              Node& canvas = s.CreateNode("Canvas");
              canvas.Add<Canvas>();
              canvas.Add<UiInput>();
              Node& node = MakeRect(s, "Switch", canvas, Vec2(-200, 0), Vec2(200, 100)).node();
              node.Add<Image>();
              auto& toggle = node.Add<Toggle>();
              Node& knob = MakeRect(s, "Knob", node, Vec2(50, 0), Vec2(80, 80)).node();
              // Lets a tap on the knob pass through to the track beneath, whose toggle then takes
              // it.
              knob.Add<Image>().raycastTarget = false;
              toggle.graphic = &knob;
              // Reads the state when the event runs, so `seen` shows whether the toggle had
              // already changed by then.
              toggle.onValueChanged.push_back([this, &toggle] { seen.push_back(toggle.isOn()); });
              MakeRect(s, "Other", canvas, Vec2(200, 0), Vec2(200, 100)).node().Add<Button>();
              Node& covered = MakeRect(s, "Covered", canvas, Vec2(0, 500), Vec2(200, 100)).node();
              // The value pushed here is only a mark: any call of this handler makes `seen` longer
              // than expected.
              covered.Add<Toggle>().onValueChanged.push_back([this] { seen.push_back(false); });
              MakeRect(s, "Cover", canvas, Vec2(0, 500), Vec2(300, 200)).node().Add<Image>();
          }) {}

    Toggle& toggle() { return *node("Switch").Get<Toggle>(); }
    Node& node(const char* name) { return *w.scene().Find(name); }
    // Falls back to (-1, -1) when the node has no centre on the screen.
    Vec2 centre(const char* name) { return ScreenCentre(node(name)).value_or(Vec2(-1)); }
    // Press and release go into two successive frames, each handed to the runner as that frame's
    // input.
    void Tap(Vec2 down, Vec2 up) {
        w.runner.Frame(0.02f, [&](Input& in) { in.PointerDown(down); });
        w.runner.Frame(0.02f, [&](Input& in) { in.PointerUp(up); });
    }

    // Must stay before `w`: the handlers in the scene push into it, so it has to be constructed
    // before the scene and destroyed after it.
    std::vector<bool> seen;  // isOn as each change handler saw it
    World w;
};

TEST(Toggle, ChangeEventOnEveryRealChangeByCode) {
    ToggleWorld t;
    Toggle& toggle = t.toggle();
    ASSERT_TRUE(toggle.isOn()) << "a new toggle is on";
    // Starting from on, the first true changes nothing, false is an event, the second false is
    // not, true is, its repeat is not, and the last false is: three events in all.
    for (bool on : {true, false, false, true, true, false})
        toggle.SetIsOn(on);
    EXPECT_EQ(t.seen, (std::vector<bool>{false, true, false}))
        << "one event per change, none for the state it already has";
    EXPECT_FALSE(t.node("Knob").activeSelf()) << "the graphic shows the state";

    toggle.SetIsOnWithoutNotify(true);
    EXPECT_TRUE(toggle.isOn());
    EXPECT_TRUE(t.node("Knob").activeSelf());
    EXPECT_EQ(t.seen.size(), 3u) << "an authoring set raises nothing";
}

TEST(Toggle, TapFlipsItThroughTheHitTest) {
    struct Case {
        const char* what;
        const char* press;
        const char* release;
        std::function<void(Toggle&)> before;
        std::vector<bool> seen;
    };
    // A toggle starts on, so one accepted tap is seen as a single false, and an empty list means
    // the tap did nothing.
    const std::vector<Case> cases = {
        {"tap on the track", "Switch", "Switch", {}, {false}},
        {"tap on the knob reaches its toggle", "Knob", "Knob", {}, {false}},
        {"released over the button", "Switch", "Other", {}, {}},
        {"pressed on the button", "Other", "Switch", {}, {}},
        {"not interactable", "Switch", "Switch", [](Toggle& t) { t.interactable = false; }, {}},
        {"component disabled", "Switch", "Switch", [](Toggle& t) { t.SetEnabled(false); }, {}},
        {"switched off", "Switch", "Switch", [](Toggle& t) { t.node().SetActive(false); }, {}},
    };
    for (const Case& c : cases) {
        ToggleWorld t;
        // Both points are taken before the case alters the toggle, so that disabling it or
        // switching it off cannot change where the tap lands.
        Vec2 down = t.centre(c.press), up = t.centre(c.release);
        if (c.before) c.before(t.toggle());
        t.Tap(down, up);
        EXPECT_EQ(t.seen, c.seen) << c.what;
    }

    ToggleWorld t;
    // HitTestNode finds the node that would take the tap, here the toggle under the knob, while
    // HitTest looks for buttons only.
    EXPECT_EQ(HitTestNode(t.w.scene(), t.centre("Knob")), &t.node("Switch"));
    EXPECT_EQ(HitTest(t.w.scene(), t.centre("Switch")), nullptr) << "a toggle is no button";
    t.Tap(t.centre("Switch"), t.centre("Switch"));
    t.Tap(t.centre("Switch"), t.centre("Switch"));
    EXPECT_EQ(t.seen, (std::vector<bool>{false, true}));
    Vec2 covered = t.centre("Covered");
    // The larger Cover has the same position and takes no taps itself, yet it keeps the hit test
    // from reaching the toggle below.
    EXPECT_EQ(HitTestNode(t.w.scene(), covered), nullptr);
    t.Tap(covered, covered);
    // The two events are those of the double tap on Switch; a third would have come from the
    // covered toggle.
    EXPECT_EQ(t.seen.size(), 2u) << "a covered toggle gets nothing";
}

}  // namespace
}  // namespace Engine
