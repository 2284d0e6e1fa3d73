// Tests of the kept interface layout: after any change (a rect's fields, a pose, activity,
// parents, sibling order, components, destruction, the screen) the layout that is brought up
// to date equals one made from scratch, it lays out again only what changed, and the frame
// lays out and dispatches taps after the physics and before the Update hooks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/random.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "tests/engine/test_world.h"

namespace Engine {
namespace {

using Testing::World;

RectNode& Rect(Scene& s, const std::string& name, Node& parent, Vec2 anchorMin, Vec2 anchorMax,
               Vec2 position, Vec2 size, Vec2 pivot = Vec2(0.5f)) {
    Node& n = s.CreateNode(name, &parent);
    auto& r = n.Add<RectNode>();
    r.SetAnchors(anchorMin, anchorMax);
    r.sizeDelta = size;
    r.pivot = pivot;
    r.SetAnchoredPosition(position);
    return r;
}

// Canvas
//   Panel            centred, 600 x 800
//     Header         stretched along the panel's top
//       Title        centred in the header
//     Plain          a node without a rect (a zero-sized frame for its children)
//       Badge
//     Body           stretched over the panel with a margin
//       Row0, Row1   stretched across the body
//   Side             bottom right, pivot in its corner
//     Icon
//   Hidden           switched off
//     HiddenChild
// Outside            a root without a canvas
//   Loose            a rect outside any interface
void BuildFixture(Scene& s) {
    Node& c = s.CreateNode("Canvas");
    c.Add<Canvas>();
    c.Add<UiInput>();
    Node& panel = Rect(s, "Panel", c, Vec2(0.5f), Vec2(0.5f), Vec2(0, 50), Vec2(600, 800)).node();
    Node& header =
        Rect(s, "Header", panel, Vec2(0, 1), Vec2(1, 1), Vec2(0, -60), Vec2(-40, 120)).node();
    Rect(s, "Title", header, Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(300, 80));
    Node& plain = s.CreateNode("Plain", &panel);
    plain.SetLocalPosition(Vec3(-100, 0, 0));
    Rect(s, "Badge", plain, Vec2(0.5f), Vec2(0.5f), Vec2(10, 20), Vec2(50, 50));
    Node& body = Rect(s, "Body", panel, Vec2(0), Vec2(1), Vec2(0, -60), Vec2(-80, -200)).node();
    Rect(s, "Row0", body, Vec2(0, 1), Vec2(1, 1), Vec2(0, -50), Vec2(0, 100), Vec2(0.5f, 1));
    Rect(s, "Row1", body, Vec2(0, 1), Vec2(1, 1), Vec2(0, -160), Vec2(0, 100), Vec2(0.5f, 1));
    Node& side =
        Rect(s, "Side", c, Vec2(1, 0), Vec2(1, 0), Vec2(-20, 20), Vec2(200, 150), Vec2(1, 0))
            .node();
    side.Add<Image>();
    side.Add<Button>();
    Rect(s, "Icon", side, Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(60, 60)).node().Add<Image>();
    Node& hidden = Rect(s, "Hidden", c, Vec2(0), Vec2(1), Vec2(0), Vec2(0)).node();
    Rect(s, "HiddenChild", hidden, Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(10, 10));
    hidden.SetActive(false);
    Node& outside = s.CreateNode("Outside");
    Rect(s, "Loose", outside, Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(70, 30));
}

// --- A layout made from scratch, as the layout is defined -------------------------

struct Frame {
    Vec2 size{0, 0};
    Vec2 pivot{0.5f, 0.5f};
};

void Reference(const Node& node, const Frame& frame, std::vector<LayoutItem>& out) {
    if (!node.activeSelf()) return;
    Frame inner;
    if (RectNode* rect = node.Get<RectNode>()) {
        const Vec2 aMin = rect->anchorMin, aMax = rect->anchorMax, pivot = rect->pivot;
        const Vec2 size = frame.size * (aMax - aMin) + Vec2(rect->sizeDelta);
        const Mat4& world = node.worldMatrix();
        ScreenRect screen{Vec2(1e30f), Vec2(-1e30f)};
        for (Vec2 f : {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)}) {
            Vec2 p = Vec2(world * Vec4((f - pivot) * size, 0, 1));
            screen.min = glm::min(screen.min, p);
            screen.max = glm::max(screen.max, p);
        }
        out.push_back({const_cast<Node*>(&node), rect, screen});
        inner = {size, pivot};
    }
    for (const Node* child : node.children())
        Reference(*child, inner, out);
}

std::vector<LayoutItem> Reference(Scene& scene) {
    std::vector<LayoutItem> out;
    for (const Node* root : scene.roots()) {
        const Canvas* canvas = root->Get<Canvas>();
        if (!canvas || !root->activeSelf()) continue;
        for (const Node* child : root->children())
            Reference(*child, {canvas->size(), Vec2(0.5f)}, out);
    }
    return out;
}

// The kept layout against the one made from scratch: the same rects in the same order with
// the same rectangles, each rect's node where its anchored position puts it, and the hit
// test finding the topmost control at the centre of each rect.
void ExpectFresh(Scene& scene, const std::string& what) {
    std::vector<LayoutItem> kept = Layout(scene);
    std::vector<LayoutItem> fresh = Reference(scene);
    ASSERT_EQ(kept.size(), fresh.size()) << what;
    for (size_t i = 0; i < kept.size(); ++i) {
        const std::string at = what + ": " + fresh[i].node->name();
        ASSERT_EQ(kept[i].node, fresh[i].node) << at;
        EXPECT_EQ(kept[i].rect, fresh[i].rect) << at;
        EXPECT_NEAR(kept[i].screen.min.x, fresh[i].screen.min.x, 1e-3) << at;
        EXPECT_NEAR(kept[i].screen.min.y, fresh[i].screen.min.y, 1e-3) << at;
        EXPECT_NEAR(kept[i].screen.max.x, fresh[i].screen.max.x, 1e-3) << at;
        EXPECT_NEAR(kept[i].screen.max.y, fresh[i].screen.max.y, 1e-3) << at;
        const RectNode& r = *kept[i].rect;
        const Vec2 local(r.node().localPosition());
        const Vec2 placed = r.anchoredPosition() + r.anchorOffset();
        EXPECT_NEAR(local.x, placed.x, 1e-3) << at << " follows its anchors";
        EXPECT_NEAR(local.y, placed.y, 1e-3) << at << " follows its anchors";
        ScreenRect screen = ScreenRectOf(*kept[i].node).value_or(ScreenRect{});
        EXPECT_NEAR(screen.max.x, fresh[i].screen.max.x, 1e-3) << at << " (ScreenRectOf)";
    }
    // What a tap at a rect's centre reaches, found by hand: the topmost raycast target there
    // (every image of the fixture is one), or the control at or above it.
    auto target = [](const Node& n) {
        return n.Get<Button>() || n.Get<Toggle>() || n.Get<Image>();
    };
    auto control = [](const Node* n) {
        while (n && !n->Get<Button>() && !n->Get<Toggle>())
            n = n->parent();
        return n;
    };
    for (const LayoutItem& item : fresh) {
        if (!(item.screen.size().x > 0 && item.screen.size().y > 0)) continue;
        const Vec2 centre = item.screen.centre();
        const Node* expected = nullptr;
        for (auto it = fresh.rbegin(); it != fresh.rend(); ++it)
            if (it->screen.Contains(centre) && target(*it->node)) {
                expected = control(it->node);
                break;
            }
        EXPECT_EQ(HitTestNode(scene, centre), expected)
            << what << ": a tap on " << item.node->name();
    }
}

struct Change {
    const char* what;
    std::function<void(World&)> apply;
    bool frame = false;  // needs the end of a frame (destruction) before the check
};

Node& N(World& w, const char* name) {
    Node* n = w.scene().Find(name);
    EXPECT_NE(n, nullptr) << name;
    return *n;
}
RectNode& R(World& w, const char* name) {
    return *N(w, name).Get<RectNode>();
}

const std::vector<Change>& Changes() {
    static const std::vector<Change> changes = {
        {"a leaf's size", [](World& w) { R(w, "Title").sizeDelta = Vec2(320, 90); }},
        {"a parent's size moves its stretched children",
         [](World& w) { R(w, "Panel").sizeDelta = Vec2(700, 900); }},
        {"a parent's anchors",
         [](World& w) { R(w, "Body").SetAnchors(Vec2(0, 0.1f), Vec2(1, 0.9f)); }},
        {"a pivot", [](World& w) { R(w, "Header").pivot = Vec2(0.2f, 1); }},
        {"an anchored position", [](World& w) { R(w, "Row1").SetAnchoredPosition(Vec2(5, -170)); }},
        {"a local position", [](World& w) { N(w, "Title").SetLocalPosition(Vec3(30, -4, 0)); }},
        {"a world position", [](World& w) { N(w, "Badge").SetPosition(Vec3(200, 300, 0)); }},
        {"a plain node's pose", [](World& w) { N(w, "Plain").SetLocalPosition(Vec3(40, 80, 0)); }},
        {"a scale", [](World& w) { N(w, "Panel").SetLocalScale(Vec3(0.5f, 1.25f, 1)); }},
        {"a rotation",
         [](World& w) { N(w, "Side").SetLocalRotation(AngleAxis(30, Vec3(0, 0, 1))); }},
        {"switched off", [](World& w) { N(w, "Body").SetActive(false); }},
        {"changed while off", [](World& w) { R(w, "Row0").sizeDelta = Vec2(-20, 140); }},
        {"its parent changed while off",
         [](World& w) { R(w, "Panel").sizeDelta = Vec2(640, 820); }},
        {"switched on again", [](World& w) { N(w, "Body").SetActive(true); }},
        {"a branch off from the start switched on",
         [](World& w) { N(w, "Hidden").SetActive(true); }},
        {"moved under another parent",
         [](World& w) { N(w, "Icon").SetParent(&N(w, "Header"), true); }},
        {"moved among its siblings", [](World& w) { N(w, "Side").SetSiblingIndex(0); }},
        {"a rect added to a plain node",
         [](World& w) { N(w, "Plain").Add<RectNode>().sizeDelta = Vec2(90, 40); }},
        {"a new node with a rect",
         [](World& w) {
             Rect(w.scene(), "New", N(w, "Row0"), Vec2(0), Vec2(1), Vec2(0), Vec2(-10, -10))
                 .node()
                 .Add<Button>();
         }},
        {"a node destroyed", [](World& w) { w.scene().Destroy(N(w, "Row1")); }, true},
        {"a rect component destroyed",
         [](World& w) { w.scene().Destroy(*N(w, "Title").Get<RectNode>()); }, true},
        {"the screen", [](World& w) { w.runtime.input.SetScreen(720, 1600); }},
        {"out of the interface and back",
         [](World& w) {
             Node& header = N(w, "Header");
             header.SetParent(nullptr, true);
             header.SetLocalPosition(Vec3(10, 10, 0));
             header.SetParent(&N(w, "Panel"), false);
         }},
        {"moved in from outside the interface",
         [](World& w) { N(w, "Loose").SetParent(&N(w, "Body"), false); }},
        {"changed after moving in", [](World& w) { R(w, "Loose").sizeDelta = Vec2(90, 45); }},
        {"the canvas switched off and on",
         [](World& w) {
             N(w, "Canvas").SetActive(false);
             R(w, "Side").sizeDelta = Vec2(260, 120);
             N(w, "Canvas").SetActive(true);
         }},
    };
    return changes;
}

TEST(UiKeptLayout, EqualsAFreshLayoutAfterEveryKindOfChange) {
    World w(BuildFixture);
    w.runtime.input.SetScreen(540, 960);
    w.Frames(1);
    ExpectFresh(w.scene(), "built");
    for (const Change& c : Changes()) {
        c.apply(w);
        if (c.frame) w.Frames(1);
        ExpectFresh(w.scene(), c.what);
        w.Frames(1);
        ExpectFresh(w.scene(), std::string(c.what) + ", a frame later");
    }
}

// The same changes in a seeded random order, several between two layouts, some of them
// inside frames.
TEST(UiKeptLayout, EqualsAFreshLayoutAfterChangesInAnyOrder) {
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        World w(BuildFixture, seed);
        w.runtime.input.SetScreen(1080, 1920);
        Random& random = w.runtime.random;
        const auto& changes = Changes();
        for (int step = 0; step < 40; ++step) {
            const Change& c =
                changes[static_cast<size_t>(random.Range(0, static_cast<int>(changes.size())))];
            // A change whose node is gone is passed by.
            bool present = true;
            for (const char* name : {"Title", "Row0", "Row1", "Header", "Icon", "Body"})
                present = present && w.scene().Find(name) && w.scene().Find(name)->Get<RectNode>();
            if (!present) break;
            c.apply(w);
            if (c.frame || random.Range(0, 3) == 0) w.Frames(1);
            if (random.Range(0, 2) == 0)
                ExpectFresh(w.scene(), "seed " + std::to_string(seed) + ", " + c.what);
        }
        ExpectFresh(w.scene(), "seed " + std::to_string(seed) + ", at the end");
    }
}

int LaidOut(World& w) {
    Layout(w.scene());
    return w.scene().Find("Canvas")->Get<Canvas>()->rectsLaidOut();
}

TEST(UiKeptLayout, LaysOutAgainOnlyWhatChanged) {
    World w(BuildFixture);
    w.runtime.input.SetScreen(540, 960);
    w.Frames(1);
    struct Case {
        const char* what;
        std::function<void(World&)> apply;
        int laidOut;
    };
    const std::vector<Case> cases = {
        {"nothing", [](World&) {}, 0},
        {"a leaf's scale (a bouncing label)",
         [](World& w) { N(w, "Title").SetLocalScale(Vec3(1, 1.2f, 1)); }, 1},
        {"the same size again", [](World& w) { R(w, "Title").sizeDelta = R(w, "Title").sizeDelta; },
         0},
        {"a parent and its two rows", [](World& w) { R(w, "Body").sizeDelta = Vec2(-60, -180); },
         3},
        {"two leaves",
         [](World& w) {
             N(w, "Row0").SetLocalScale(Vec3(0.9f));
             N(w, "Icon").SetLocalScale(Vec3(0.9f));
         },
         2},
        {"a switched-off branch", [](World& w) { R(w, "HiddenChild").sizeDelta = Vec2(5, 5); }, 0},
        {"the screen: everything", [](World& w) { w.runtime.input.SetScreen(1080, 1920); }, 9},
    };
    for (const Case& c : cases) {
        c.apply(w);
        EXPECT_EQ(LaidOut(w), c.laidOut) << c.what;
        EXPECT_EQ(LaidOut(w), 0) << c.what << ": laid out again without a change";
    }
    // A hit test and a frame after a layout lay out nothing more.
    N(w, "Icon").SetLocalScale(Vec3(1));
    w.Frames(1);
    EXPECT_EQ(HitTestNode(w.scene(), ScreenCentre(N(w, "Side")).value()), &N(w, "Side"));
    EXPECT_EQ(w.scene().Find("Canvas")->Get<Canvas>()->rectsLaidOut(), 0);
}

// A component that notes what it sees in its hooks.
class Watcher : public Component {
  public:
    std::vector<std::string>* log = nullptr;
    std::function<void()> onFixedUpdate;
    void FixedUpdate() override {
        if (onFixedUpdate) onFixedUpdate();
    }
    void Update() override { log->push_back("Update"); }
};

// The watcher is created before the interface, so that a click running inside the Update
// pass would come after its Update.
TEST(UiFrameOrder, LayoutAndTapsComeAfterThePhysicsAndBeforeTheUpdateHooks) {
    std::vector<std::string> log;
    World w([&](Scene& s) {
        auto& watcher = s.CreateNode("Watcher").Add<Watcher>();
        watcher.log = &log;
        Node& c = s.CreateNode("Canvas");
        c.Add<Canvas>();
        c.Add<UiInput>();
        Node& button = Rect(s, "Button", c, Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(200, 200)).node();
        button.Add<Image>();
        button.Add<Button>().onClick.push_back([&] { log.push_back("click"); });
    });
    Node& button = *w.scene().Find("Button");
    const Vec2 centre = ScreenCentre(button).value();
    w.runner.Frame(0.02f, [&](Input& in) { in.PointerDown(centre); });
    log.clear();
    w.runner.Frame(0.02f, [&](Input& in) { in.PointerUp(centre); });
    EXPECT_EQ(log, (std::vector<std::string>{"click", "Update"}));

    // A rect moved by a physics-step hook is where the layout puts it when the same frame's
    // Update hooks run, and a tap in that frame reaches it there.
    auto& watcher = *w.scene().Find("Watcher")->Get<Watcher>();
    watcher.onFixedUpdate = [&] { button.Get<RectNode>()->SetAnchoredPosition(Vec2(300, 0)); };
    const Vec2 moved = centre + Vec2(300, 0);
    log.clear();
    w.runner.Frame(0.02f, [&](Input& in) { in.PointerDown(moved); });
    w.runner.Frame(0.02f, [&](Input& in) { in.PointerUp(moved); });
    EXPECT_EQ(log, (std::vector<std::string>{"Update", "click", "Update"}));
    EXPECT_NEAR(button.Get<RectNode>()->screenRect().centre().x, moved.x, 1e-3);
}

}  // namespace
}  // namespace Engine
