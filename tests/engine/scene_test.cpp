// Tests of the scene tree and the component lifecycle: hook order within a frame, Awake
// after a build, activity, destruction at the end of the frame (also delayed), re-parenting
// with and without the world pose, template copies, handles, and scene reload.
#include "engine/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/random.h"
#include "engine/runner.h"
#include "tests/engine/test_world.h"

namespace Engine {
namespace {

using Testing::AddRecorder;
using Testing::Recorder;
using Testing::World;
using Strings = std::vector<std::string>;

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// --- Lifecycle ----------------------------------------------------------------------

TEST(SceneLifecycle, HooksRunInFrameOrder) {
    Strings log;
    World w([&](Scene& s) {
        AddRecorder(s.CreateNode("a"), log, "a");
        AddRecorder(s.CreateNode("b"), log, "b");
    });
    EXPECT_EQ(log, (Strings{"a.Awake", "b.Awake"}));
    log.clear();

    w.Frames(1, 0.01f);  // half a physics step: none this frame
    EXPECT_EQ(log, (Strings{"a.Start", "b.Start", "a.Update", "b.Update"}));
    log.clear();

    w.Frames(1, 0.01f);  // the step falls due
    EXPECT_EQ(log, (Strings{"a.FixedUpdate", "b.FixedUpdate", "a.Update", "b.Update"}));
    log.clear();

    w.Frames(1, 0.04f);  // two steps, each runs every FixedUpdate
    EXPECT_EQ(log, (Strings{"a.FixedUpdate", "b.FixedUpdate", "a.FixedUpdate", "b.FixedUpdate",
                            "a.Update", "b.Update"}));
}

// Wires a reference in the builder after Add; Awake shows what it saw.
class Wired : public Component {
  public:
    Node* target = nullptr;
    std::string seen = "not awake";
    void Awake() override {
        seen = target ? target->name() + " with " + std::to_string(target->childCount()) + " child"
                      : "nothing";
    }
};

void BuildWired(Node& root) {
    Wired& wired = root.Add<Wired>();
    Node& child = root.scene().CreateNode("child", &root);
    root.scene().CreateNode("grandchild", &child);
    wired.target = &child;  // set after Add: Awake must not have run yet
}

TEST(SceneLifecycle, AwakeRunsAfterTheWholeTreeIsBuilt) {
    World w([](Scene& s) { BuildWired(s.CreateNode("from scene")); });
    EXPECT_EQ(w.scene().Find("from scene")->Get<Wired>()->seen, "child with 1 child");

    const Template t{"copy", {}, BuildWired};
    Node& copy = w.scene().Instantiate(t);
    EXPECT_EQ(copy.Get<Wired>()->seen, "child with 1 child");

    // Outside a build, Awake runs inside Add.
    Wired& direct = w.scene().CreateNode("direct").Add<Wired>();
    EXPECT_EQ(direct.seen, "nothing");
}

// Copies a template in its Awake, as a manager that builds part of the scene would.
class Spawner : public Component {
  public:
    Spawner(const Template& t, int& awakes) : template_(t), awakes_(awakes) {}
    void Awake() override {
        ++awakes_;
        scene().Instantiate(template_, &node());
    }

  private:
    const Template& template_;
    int& awakes_;
};

TEST(SceneLifecycle, AwakeMayCopyATemplate) {
    Strings log;
    int spawnerAwakes = 0;
    const Template inner{"inner", {}, [&](Node& root) { AddRecorder(root, log, "inner"); }};
    World w([&](Scene& s) {
        s.CreateNode("spawner").Add<Spawner>(inner, spawnerAwakes);
        AddRecorder(s.CreateNode("after"), log, "after");
    });
    EXPECT_EQ(spawnerAwakes, 1);
    // The copy is complete, Awake included, when Instantiate returns inside the spawner's Awake.
    EXPECT_EQ(log, (Strings{"inner.Awake", "after.Awake"}));
    EXPECT_EQ(w.scene().Find("spawner")->childCount(), 1);
}

TEST(SceneLifecycle, InactiveOrDisabledComponentsWaitForActivation) {
    Strings log;
    World w([&](Scene& s) {
        Node& self = s.CreateNode("self");
        self.SetActive(false);
        AddRecorder(self, log, "self");
        Node& parent = s.CreateNode("parent");
        parent.SetActive(false);
        AddRecorder(s.CreateNode("child", &parent), log, "child");
        AddRecorder(s.CreateNode("disabled"), log, "disabled").SetEnabled(false);
    });
    Scene& s = w.scene();
    w.Frames(3);
    EXPECT_EQ(log, (Strings{"self.Awake", "child.Awake", "disabled.Awake"}));
    EXPECT_FALSE(s.Find("child")->activeInHierarchy());
    EXPECT_TRUE(s.Find("child")->activeSelf());

    log.clear();
    s.Find("self")->SetActive(true);
    s.Find("parent")->SetActive(true);
    w.Frames(1);
    EXPECT_EQ(log, (Strings{"self.Start", "child.Start", "self.FixedUpdate", "child.FixedUpdate",
                            "self.Update", "child.Update"}));

    log.clear();
    s.Find("self")->SetActive(false);
    w.Frames(1);
    EXPECT_EQ(log, (Strings{"child.FixedUpdate", "child.Update"}));

    log.clear();
    s.Find("self")->SetActive(true);  // back on: no second Start
    s.Find("disabled")->Get<Recorder>()->SetEnabled(true);
    w.Frames(1);
    EXPECT_EQ(log,
              (Strings{"disabled.Start", "self.FixedUpdate", "child.FixedUpdate",
                       "disabled.FixedUpdate", "self.Update", "child.Update", "disabled.Update"}));
}

TEST(SceneLifecycle, ComponentAddedDuringUpdateStartsNextFrame) {
    Strings log;
    bool added = false;
    World w([&](Scene& s) {
        AddRecorder(s.CreateNode("a"), log, "a").onUpdate = [&](Recorder& r) {
            if (added) return;
            added = true;
            AddRecorder(r.node(), log, "late");
        };
    });
    w.Frames(1);
    EXPECT_EQ(log, (Strings{"a.Awake", "a.Start", "a.FixedUpdate", "a.Update", "late.Awake"}));
    log.clear();
    w.Frames(1);
    EXPECT_EQ(log, (Strings{"late.Start", "a.FixedUpdate", "late.FixedUpdate", "a.Update",
                            "late.Update"}));
}

// --- Destruction --------------------------------------------------------------------

TEST(SceneDestroy, TakesEffectAtTheEndOfTheFrame) {
    Strings log;
    Strings seenDuringFrame;
    World w([&](Scene& s) {
        Node& parent = s.CreateNode("parent");
        AddRecorder(s.CreateNode("doomed", &parent), log, "doomed").onUpdate = [&](Recorder& r) {
            if (r.clock().frameCount() != 2) return;
            r.scene().Destroy(r.node());
            seenDuringFrame.push_back(r.node().parent() == &parent ? "child" : "gone");
        };
        AddRecorder(s.CreateNode("watcher"), log, "watcher").onUpdate = [&](Recorder& r) {
            Node* doomed = r.scene().Find("doomed");
            if (r.clock().frameCount() == 2)
                seenDuringFrame.push_back(doomed && parent.childCount() == 1 ? "child" : "gone");
        };
    });
    Scene& s = w.scene();
    const NodeRef doomed = s.Find("doomed")->ref();
    const int before = s.nodeCount();
    w.Frames(1);
    log.clear();
    w.Frames(1);
    EXPECT_EQ(seenDuringFrame, (Strings{"child", "child"}));
    // OnDestroy comes after every Update of the frame.
    EXPECT_EQ(log, (Strings{"doomed.FixedUpdate", "watcher.FixedUpdate", "doomed.Update",
                            "watcher.Update", "doomed.OnDestroy"}));
    EXPECT_FALSE(doomed);
    EXPECT_EQ(s.Find("parent")->childCount(), 0);
    EXPECT_EQ(s.nodeCount(), before - 1);
    log.clear();
    w.Frames(1);
    EXPECT_EQ(log, (Strings{"watcher.FixedUpdate", "watcher.Update"}));
}

TEST(SceneDestroy, DelayCountsGameSeconds) {
    struct Case {
        float scale;
        int frame;  // the frame at whose end the node goes; 0: never
    };
    const std::vector<Case> cases = {{1, 5}, {0.5f, 10}, {0.1f, 50}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "time scale " << c.scale);
        World w([](Scene& s) { s.CreateNode("parent"); });
        Scene& s = w.scene();
        Node& node = s.CreateNode("delayed", s.Find("parent"));
        const NodeRef ref = node.ref();
        w.runtime.time.SetTimeScale(0);
        w.Frames(10);  // real time moves on, game time does not
        w.runtime.time.SetTimeScale(c.scale);
        s.Destroy(node, 0.1f);  // 5 frames of 0.02 s at scale 1
        int gone = 0;
        for (int frame = 1; frame <= 300 && !gone; ++frame) {
            w.Frames(1);
            if (!ref) {
                gone = frame;
            } else {
                EXPECT_EQ(s.Find("parent")->childCount(), 1);
            }
        }
        EXPECT_EQ(gone, c.frame);
    }
}

TEST(SceneDestroy, TakesTheSubtreeAndClearsHandles) {
    Strings log;
    World w([&](Scene& s) {
        Node& parent = s.CreateNode("parent");
        Node& child = s.CreateNode("child", &parent);
        AddRecorder(parent, log, "parent");
        AddRecorder(child, log, "child");
        AddRecorder(s.CreateNode("grandchild", &child), log, "grandchild");
        AddRecorder(s.CreateNode("bystander"), log, "bystander");
    });
    Scene& s = w.scene();
    const NodeRef child = s.Find("child");
    const Ref<Recorder> grandchild = s.Find("grandchild")->Get<Recorder>();
    const int before = s.nodeCount();
    w.Frames(1);
    log.clear();
    // Asked more than once, as a physics step that runs twice in a frame would.
    s.Destroy(*s.Find("parent"));
    s.Destroy(*s.Find("parent"));
    s.Destroy(*s.Find("child"));
    w.Frames(1);
    ASSERT_GE(log.size(), 3u);
    const Strings destroyed(log.end() - 3, log.end());
    EXPECT_EQ(destroyed, (Strings{"parent.OnDestroy", "child.OnDestroy", "grandchild.OnDestroy"}));
    EXPECT_EQ(std::count(log.begin(), log.end(), "child.OnDestroy"), 1);
    EXPECT_FALSE(child);
    EXPECT_FALSE(grandchild);
    EXPECT_EQ(s.Find("grandchild"), nullptr);
    EXPECT_EQ(s.nodeCount(), before - 3);
    ASSERT_EQ(s.roots().size(), 1u);
    EXPECT_EQ(s.roots()[0]->name(), "bystander");
}

TEST(SceneDestroy, ComponentGoesAtTheEndOfTheFrameAndItsHandleEmpties) {
    Strings log;
    World w([&](Scene& s) { AddRecorder(s.CreateNode("n"), log, "old"); });
    Scene& s = w.scene();
    Node& n = *s.Find("n");
    const Ref<Recorder> old = n.Get<Recorder>();
    w.Frames(1);
    log.clear();
    s.Destroy(*old);
    EXPECT_TRUE(old);
    EXPECT_TRUE(old->destroyRequested());
    w.Frames(1);
    EXPECT_EQ(log, (Strings{"old.FixedUpdate", "old.Update", "old.OnDestroy"}));
    EXPECT_FALSE(old);
    EXPECT_EQ(n.Get<Recorder>(), nullptr);
    // A newcomer of the same type on the same node does not revive the old handle.
    const Ref<Recorder> fresh = &AddRecorder(n, log, "new");
    EXPECT_FALSE(old);
    EXPECT_TRUE(fresh);
}

TEST(SceneDestroy, OnDestroyMayAskForMoreDestruction) {
    Strings log;
    World w([&](Scene& s) {
        Node& first = s.CreateNode("first");
        Recorder& a = AddRecorder(first, log, "a");
        AddRecorder(first, log, "b");
        AddRecorder(s.CreateNode("other"), log, "other");
        // Asks for the other node and for a component of its own node, which is going anyway.
        a.onDestroy = [&s](Recorder& r) {
            s.Destroy(*s.Find("other"));
            s.Destroy(*r.node().GetAll<Recorder>()[1]);
        };
    });
    Scene& s = w.scene();
    const NodeRef other = s.Find("other");
    log.clear();
    s.Destroy(*s.Find("first"));
    w.Frames(1);
    EXPECT_FALSE(other);
    EXPECT_EQ(s.roots().size(), 0u);
    EXPECT_EQ(std::count(log.begin(), log.end(), "b.OnDestroy"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "other.OnDestroy"), 1);
}

TEST(SceneDestroy, OnDestroyMayRescueAChildOrAddComponents) {
    Strings log;
    World w([&](Scene& s) {
        Node& doomed = s.CreateNode("doomed");
        AddRecorder(s.CreateNode("rescued", &doomed), log, "rescued");
        AddRecorder(s.CreateNode("lost", &doomed), log, "lost");
        AddRecorder(doomed, log, "doomed").onDestroy = [&s](Recorder& r) {
            s.Find("rescued")->SetParent(nullptr);  // saved from the destruction
            for (int i = 0; i < 32; ++i)
                r.node().Add<Recorder>();  // the list has to grow
        };
    });
    Scene& s = w.scene();
    const NodeRef rescued = s.Find("rescued");
    w.Frames(1);
    s.Destroy(*s.Find("doomed"));
    w.Frames(1);
    ASSERT_TRUE(rescued);
    EXPECT_EQ(s.Find("lost"), nullptr);
    ASSERT_EQ(s.roots().size(), 1u);
    EXPECT_EQ(s.roots()[0], rescued.get());
    EXPECT_EQ(rescued->parent(), nullptr);
    log.clear();
    w.Frames(1);
    EXPECT_EQ(log, (Strings{"rescued.FixedUpdate", "rescued.Update"}));
}

// --- Handles ------------------------------------------------------------------------

TEST(SceneHandles, NodeRefDoesNotReviveInAReusedSlot) {
    World w([](Scene&) {});
    Scene& s = w.scene();
    std::vector<NodeRef> old;
    for (int i = 0; i < 5; ++i) {
        Node& n = s.CreateNode("n" + std::to_string(i));
        old.push_back(n.ref());
        s.Destroy(n);
        w.Frames(1);
        const NodeRef fresh = s.CreateNode("fresh" + std::to_string(i)).ref();  // reuses the slot
        EXPECT_TRUE(fresh);
        for (const NodeRef& ref : old) {
            EXPECT_FALSE(ref);
            EXPECT_FALSE(ref == fresh);
        }
        s.Destroy(*fresh);
        w.Frames(1);
    }
    EXPECT_EQ(s.nodeCount(), 0);
    EXPECT_FALSE(NodeRef());
}

// A reload frees the old scene; the new one may sit at the same address with nodes in the
// same slots. A handle from the old load must find nothing there, not a newcomer.
TEST(SceneHandles, HandlesFromAnEarlierLoadAreEmptyAfterAReload) {
    Strings log;
    World w([&](Scene& s) {
        s.CreateNode("a");
        AddRecorder(s.CreateNode("b"), log, "b");
    });
    const NodeRef a = w.scene().Find("a");
    const Ref<Recorder> b = w.scene().Find("b")->Get<Recorder>();
    const uint64_t first = w.scene().serial();
    ASSERT_TRUE(a && b);

    w.runtime.LoadScene(0);  // carried out at the end of the frame, as a button would
    w.Frames(1);
    ASSERT_EQ(w.runner.loads(), 2);
    EXPECT_NE(w.scene().serial(), first);
    EXPECT_FALSE(a);
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_FALSE(b);
    const NodeRef again = w.scene().Find("a");
    EXPECT_TRUE(again);
    EXPECT_FALSE(a == again);

    w.runner.Load(0);  // and a load between frames
    EXPECT_FALSE(again);
    EXPECT_TRUE(NodeRef(w.scene().Find("a")));
}

TEST(SceneHandlesDeathTest, DereferencingAnEmptyHandleStopsWithAMessage) {
    Strings log;
    World w([&](Scene& s) { AddRecorder(s.CreateNode("a"), log, "a"); });
    const NodeRef a = w.scene().Find("a");
    const Ref<Recorder> recorder = w.scene().Find("a")->Get<Recorder>();
    w.scene().Destroy(*a);
    w.Frames(1);
    EXPECT_DEATH((void)a->name(), "NodeRef \\(a node handle\\) dereferenced while empty");
    EXPECT_DEATH((void)recorder->name, "Ref \\(a component handle\\) dereferenced while empty");
    EXPECT_DEATH((void)*NodeRef(), "NodeRef \\(a node handle\\) dereferenced while empty");
}

// --- Transforms ---------------------------------------------------------------------

struct ParentCase {
    const char* what;
    Pose pose;
};

std::vector<ParentCase> ParentCases() {
    return {
        {"plain", {{1, 2, 3}, Identity(), {1, 1, 1}}},
        {"turned", {{-4, 0, 2}, AngleAxis(90, kUp), {1, 1, 1}}},
        {"turned and scaled", {{0, 1, 0}, Euler(30, 45, 10), {2, 2, 2}}},
        {"turned, uneven scale", {{3, -1, 5}, AngleAxis(-60, kUp), {1, 2, 0.5f}}},
    };
}

Node& PosedNode(Scene& s, const char* name, const Pose& pose, Node* parent = nullptr) {
    Node& n = s.CreateNode(name, parent);
    n.SetLocalPosition(pose.position);
    n.SetLocalRotation(pose.rotation);
    n.SetLocalScale(pose.scale);
    return n;
}

TEST(SceneTransform, SetParentKeepsTheWorldPoseWhenAsked) {
    for (const ParentCase& c : ParentCases()) {
        SCOPED_TRACE(c.what);
        World w([](Scene&) {});
        Scene& s = w.scene();
        Node& oldParent = PosedNode(s, "old", {{0, 0, 5}, AngleAxis(30, kUp), {1.5f, 1.5f, 1.5f}});
        Node& target = PosedNode(s, "new", c.pose);
        s.CreateNode("sibling", &target);
        Node& n = PosedNode(s, "n", {{1, 0, 2}, AngleAxis(20, kRight), {1, 2, 1}}, &oldParent);

        const Vec3 position = n.position();
        const Quat rotation = n.rotation();
        const Vec3 scale = n.lossyScale();
        n.SetParent(&target, true);
        EXPECT_EQ(n.parent(), &target);
        EXPECT_EQ(&target.child(1), &n);  // appended as the last child
        EXPECT_EQ(oldParent.childCount(), 0);
        EXPECT_TRUE(PositionsEqual(n.position(), position));
        EXPECT_TRUE(RotationsEqual(n.rotation(), rotation));
        ExpectNear(n.lossyScale(), scale);

        n.SetParent(nullptr, true);  // to the roots, still in place
        EXPECT_EQ(s.roots().back(), &n);
        EXPECT_TRUE(PositionsEqual(n.position(), position));
        EXPECT_TRUE(RotationsEqual(n.rotation(), rotation));
        ExpectNear(n.lossyScale(), scale);
    }
}

TEST(SceneTransform, SetParentWithoutWorldPoseKeepsTheLocalPose) {
    for (const ParentCase& c : ParentCases()) {
        SCOPED_TRACE(c.what);
        World w([](Scene&) {});
        Scene& s = w.scene();
        Node& target = PosedNode(s, "new", c.pose);
        const Pose local{{1, 0, 2}, AngleAxis(20, kRight), {1, 2, 1}};
        Node& n = PosedNode(s, "n", local);
        Node& child = s.CreateNode("child", &n);
        child.SetLocalPosition({0, 0, 1});
        (void)child.position();  // fill the cache before the move

        n.SetParent(&target, false);
        ExpectNear(n.localPosition(), local.position);
        EXPECT_TRUE(RotationsEqual(n.localRotation(), local.rotation));
        ExpectNear(n.localScale(), local.scale);
        // The world pose now follows the new parent, down the subtree.
        ExpectNear(n.position(), target.TransformPoint(local.position));
        EXPECT_TRUE(RotationsEqual(n.rotation(), c.pose.rotation * local.rotation));
        ExpectNear(child.position(), n.TransformPoint({0, 0, 1}));
    }
}

TEST(SceneTransform, WorldPoseFollowsAMovedAncestor) {
    World w([](Scene&) {});
    Scene& s = w.scene();
    Node& root = s.CreateNode("root");
    Node& mid = s.CreateNode("mid", &root);
    Node& leaf = s.CreateNode("leaf", &mid);
    mid.SetLocalPosition({0, 0, 2});
    leaf.SetLocalPosition({0, 0, 1});
    ExpectNear(leaf.position(), {0, 0, 3});
    root.SetLocalRotation(AngleAxis(90, kUp));
    ExpectNear(leaf.position(), {3, 0, 0});
    EXPECT_TRUE(RotationsEqual(leaf.rotation(), AngleAxis(90, kUp)));
    ExpectNear(leaf.forward(), kRight);
    root.SetLocalPosition({1, 1, 1});
    ExpectNear(leaf.position(), {4, 1, 1});
    leaf.SetPosition({0, 0, 0});
    ExpectNear(leaf.position(), {0, 0, 0});
    ExpectNear(leaf.localPosition(), {1, -1, -3});  // undone through the turned ancestor
}

TEST(SceneTransform, InstantiateUsesTheTemplatePoseOrTheGivenWorldPose) {
    World w([](Scene&) {});
    Scene& s = w.scene();
    const Pose own{{5, 6, 7}, AngleAxis(45, kUp), {2, 1, 1}};
    const Template t{"copy", own, [](Node& root) {
                         root.scene().CreateNode("tip", &root).SetLocalPosition({0, 0, 1});
                     }};
    Node& parent = PosedNode(s, "parent", {{10, 0, 0}, AngleAxis(90, kUp), {2, 2, 2}});

    for (Node* p : {&parent, static_cast<Node*>(nullptr)}) {
        SCOPED_TRACE(p ? "under a turned, scaled parent" : "as a root");
        Node& local = s.Instantiate(t, p);
        EXPECT_EQ(local.parent(), p);
        EXPECT_EQ(local.name(), "copy");
        ExpectNear(local.localPosition(), own.position);
        EXPECT_TRUE(RotationsEqual(local.localRotation(), own.rotation));
        ExpectNear(local.localScale(), own.scale);
        ExpectNear(local.position(), p ? p->TransformPoint(own.position) : own.position);
        ExpectNear(local.child(0).position(), local.TransformPoint({0, 0, 1}));

        const Vec3 at{1, 2, 3};
        const Quat facing = Euler(0, 30, 0);
        Node& placed = s.Instantiate(t, at, facing, p);
        EXPECT_EQ(placed.parent(), p);
        EXPECT_TRUE(PositionsEqual(placed.position(), at));
        EXPECT_TRUE(RotationsEqual(placed.rotation(), facing));
        ExpectNear(placed.localScale(), own.scale);  // the template's own scale stays local
        ExpectNear(placed.child(0).position(), placed.TransformPoint({0, 0, 1}));
    }
}

// --- Hook lists ---------------------------------------------------------------------

// Components with work in some hooks only, and overrides further down a class tree.
class Quiet : public Component {};  // no per-frame work at all

class Ticker : public Component {
  public:
    Ticker(Strings* log, std::string name) : log_(log), name_(std::move(name)) {}
    void Update() override { log_->push_back(name_ + ".Update"); }

  protected:
    Strings* log_;
    std::string name_;
};

class Stepper : public Component {
  public:
    Stepper(Strings* log, std::string name) : log_(log), name_(std::move(name)) {}

  private:
    // An override in a private section counts as much as a public one.
    void FixedUpdate() override { log_->push_back(name_ + ".FixedUpdate"); }
    Strings* log_;
    std::string name_;
};

class InheritsTicking : public Ticker {  // Update comes from its base class
  public:
    using Ticker::Ticker;
};

class TicksTwice : public Ticker {  // overrides an override, and calls it
  public:
    using Ticker::Ticker;
    void Update() override {
        Ticker::Update();
        log_->push_back(name_ + ".again");
    }
};

// Only an override of its own can reach the scene's hook lists: the base hooks cannot be
// called (so no override can drop itself by calling them).
template <class T>
concept HasCallableUpdate = requires(T& t) {
    t.Update();
};
template <class T>
concept CanCallTheBaseUpdate = requires(T& t) {
    t.Component::Update();
};
static_assert(!HasCallableUpdate<Component>);
static_assert(!HasCallableUpdate<Quiet>);
static_assert(HasCallableUpdate<Ticker>);
static_assert(!CanCallTheBaseUpdate<Ticker>);

TEST(SceneHookLists, OnlyComponentsWithWorkStayListed) {
    Strings log;
    World w([&](Scene& s) {
        Node& n = s.CreateNode("n");
        for (int i = 0; i < 50; ++i)
            n.Add<Quiet>();
        n.Add<Ticker>(&log, "ticker");
        n.Add<Stepper>(&log, "stepper");
        n.Add<InheritsTicking>(&log, "inherits");
        n.Add<TicksTwice>(&log, "twice");
        for (int i = 0; i < 50; ++i)
            n.Add<Quiet>();
    });
    Scene& s = w.scene();
    EXPECT_EQ(s.hookCounts().starts, 104);
    w.Frames(1);  // every component ran each hook once; those without work are off the lists
    EXPECT_EQ(s.hookCounts().starts, 0);
    EXPECT_EQ(s.hookCounts().updates, 3);
    EXPECT_EQ(s.hookCounts().fixedUpdates, 1);
    log.clear();
    w.Frames(2);
    const Strings frame{"stepper.FixedUpdate", "ticker.Update", "inherits.Update", "twice.Update",
                        "twice.again"};
    Strings two = frame;
    two.insert(two.end(), frame.begin(), frame.end());
    EXPECT_EQ(log, two);
}

// Creation order holds whatever order the components start in: the first one waits for its
// node to be switched on and still runs before the others.
TEST(SceneHookLists, LateStartersKeepTheirPlaceInCreationOrder) {
    Strings log;
    World w([&](Scene& s) {
        Node& late = s.CreateNode("late");
        late.SetActive(false);
        late.Add<Ticker>(&log, "late");
        s.CreateNode("a").Add<Ticker>(&log, "a");
        s.CreateNode("b").Add<Ticker>(&log, "b");
    });
    Scene& s = w.scene();
    w.Frames(2);
    EXPECT_EQ(log, (Strings{"a.Update", "b.Update", "a.Update", "b.Update"}));
    log.clear();
    s.Find("late")->SetActive(true);
    s.CreateNode("c").Add<Ticker>(&log, "c");  // created after the others, listed after them
    w.Frames(1);
    EXPECT_EQ(log, (Strings{"late.Update", "a.Update", "b.Update", "c.Update"}));
    log.clear();
    s.Find("late")->SetActive(false);
    w.Frames(1);
    s.Find("late")->SetActive(true);  // switched off for a frame: still listed
    w.Frames(1);
    EXPECT_EQ(log, (Strings{"a.Update", "b.Update", "c.Update", "late.Update", "a.Update",
                            "b.Update", "c.Update"}));
}

// A waiting component starts once its node is switched on or it is enabled, also when the
// switch happens while newcomers are created, or inside a newcomer's Start.
TEST(SceneHookLists, WaitingComponentsStartOnceSwitchedOnOrEnabled) {
    Strings log;
    World w([&](Scene& s) {
        Node& off = s.CreateNode("off");
        off.SetActive(false);
        AddRecorder(off, log, "off");
        AddRecorder(s.CreateNode("disabled"), log, "disabled").SetEnabled(false);
        Node& byStart = s.CreateNode("byStart");
        byStart.SetActive(false);
        AddRecorder(byStart, log, "byStart");
    });
    Scene& s = w.scene();
    auto starts = [&log] {
        Strings out;
        for (const std::string& line : log)
            if (line.ends_with(".Start")) out.push_back(line);
        return out;
    };
    w.Frames(1);
    AddRecorder(s.CreateNode("newcomer"), log, "newcomer");
    w.Frames(1);
    EXPECT_EQ(starts(), (Strings{"newcomer.Start"}));

    log.clear();
    s.Find("off")->SetActive(true);
    AddRecorder(s.CreateNode("second"), log, "second");
    w.Frames(1);
    EXPECT_EQ(starts(), (Strings{"off.Start", "second.Start"}));

    log.clear();
    s.Find("disabled")->Get<Recorder>()->SetEnabled(true);
    w.Frames(1);
    EXPECT_EQ(starts(), (Strings{"disabled.Start"}));

    // Switched on by a later component's Start: it has been passed in this pass, so it
    // starts in the next frame.
    log.clear();
    AddRecorder(s.CreateNode("switcher"), log, "switcher").onStart = [](Recorder& r) {
        r.scene().Find("byStart")->SetActive(true);
    };
    w.Frames(1);
    EXPECT_EQ(starts(), (Strings{"switcher.Start"}));
    log.clear();
    w.Frames(1);
    EXPECT_EQ(starts(), (Strings{"byStart.Start"}));
}

TEST(SceneHookLists, DestroyedComponentsLeaveTheLists) {
    Strings log;
    World w([&](Scene& s) {
        Node& keep = s.CreateNode("keep");
        keep.Add<Ticker>(&log, "keep");
        Node& doomed = s.CreateNode("doomed");
        doomed.Add<Ticker>(&log, "doomed");
        doomed.Add<Stepper>(&log, "doomed");
        Node& waiting = s.CreateNode("waiting", &doomed);
        waiting.SetActive(false);
        waiting.Add<Ticker>(&log, "waiting");
        s.CreateNode("alone").Add<Ticker>(&log, "alone");
    });
    Scene& s = w.scene();
    w.Frames(1);
    EXPECT_EQ(s.hookCounts().updates, 3);
    EXPECT_EQ(s.hookCounts().starts, 1);
    s.Destroy(*s.Find("doomed"));
    s.Destroy(*s.Find("alone")->Get<Ticker>());
    w.Frames(1);
    EXPECT_EQ(s.hookCounts().updates, 1);
    EXPECT_EQ(s.hookCounts().fixedUpdates, 0);
    EXPECT_EQ(s.hookCounts().starts, 0);
    log.clear();
    w.Frames(1);
    EXPECT_EQ(log, (Strings{"keep.Update"}));
}

// A component switched off leaves the lists (a pass visits only what can run) and comes back
// to its place when switched on: in the same pass when its turn is still ahead, as if it had
// never left, in the next one when it is behind.
TEST(SceneHookLists, SwitchedOffComponentsWaitOffTheListsAndReturnInOrder) {
    Strings log;
    Recorder* early = nullptr;
    Recorder* late = nullptr;
    Recorder* ahead = nullptr;
    Recorder* behind = nullptr;
    Node* sleeper = nullptr;
    World w([&](Scene& s) {
        early = &AddRecorder(s.CreateNode("early"), log, "early");
        behind = &AddRecorder(s.CreateNode("behind"), log, "behind");
        sleeper = &s.CreateNode("sleeper");
        ahead = &AddRecorder(*sleeper, log, "ahead");
        late = &AddRecorder(s.CreateNode("late"), log, "late");
    });
    Scene& s = w.scene();
    w.Frames(1);
    sleeper->SetActive(false);
    behind->SetEnabled(false);
    w.Frames(1);  // the passes find them off and set them aside
    EXPECT_EQ(s.hookCounts().updates, 2);
    EXPECT_EQ(s.hookCounts().fixedUpdates, 2);
    EXPECT_EQ(s.hookCounts().parked, 2);

    // Switched on by the first component's Update: the one ahead runs in this very pass, in
    // its place; the one behind the switch only from the next frame on.
    early->onUpdate = [&](Recorder&) {
        sleeper->SetActive(true);
        early->onUpdate = nullptr;
    };
    late->onUpdate = [&](Recorder&) {
        behind->SetEnabled(true);
        late->onUpdate = nullptr;
    };
    log.clear();
    w.Frames(1);
    EXPECT_EQ(log, (Strings{"early.FixedUpdate", "late.FixedUpdate", "early.Update", "ahead.Update",
                            "late.Update"}));
    EXPECT_EQ(s.hookCounts().parked, 0);
    log.clear();
    w.Frames(1);
    EXPECT_EQ(log, (Strings{"early.FixedUpdate", "behind.FixedUpdate", "ahead.FixedUpdate",
                            "late.FixedUpdate", "early.Update", "behind.Update", "ahead.Update",
                            "late.Update"}));

    // Switched off and on again within one pass: it keeps its place.
    early->onUpdate = [&](Recorder&) { ahead->SetEnabled(false); };
    late->onUpdate = [&](Recorder&) { ahead->SetEnabled(true); };
    log.clear();
    w.Frames(1);
    EXPECT_EQ(s.hookCounts().parked, 0);
    EXPECT_EQ(s.hookCounts().updates, 4);
    EXPECT_EQ(log.back(), "late.Update");

    // Destroyed while set aside, it leaves without a trace.
    early->onUpdate = nullptr;
    late->onUpdate = nullptr;
    sleeper->SetActive(false);
    w.Frames(1);
    EXPECT_EQ(s.hookCounts().parked, 1);
    s.Destroy(*sleeper);
    w.Frames(1);
    EXPECT_EQ(s.hookCounts().parked, 0);
    log.clear();
    w.Frames(1);
    EXPECT_EQ(log, (Strings{"early.FixedUpdate", "behind.FixedUpdate", "late.FixedUpdate",
                            "early.Update", "behind.Update", "late.Update"}));
}

// --- Typed lookups ----------------------------------------------------------------------

class Base : public Component {};
class Derived : public Base {};

// Get keeps its answers; they follow the component list as components come and go.
TEST(SceneLookups, KeptAnswersFollowTheComponentList) {
    World w([](Scene& s) { s.CreateNode("n").Add<Quiet>(); });
    Scene& s = w.scene();
    Node& n = *s.Find("n");
    EXPECT_EQ(n.Get<Base>(), nullptr);
    EXPECT_EQ(n.Get<Base>(), nullptr);  // asked twice: the kept "none"
    Derived& d = n.Add<Derived>();
    EXPECT_EQ(n.Get<Base>(), &d) << "a component added after a miss is found";
    EXPECT_EQ(n.Get<Derived>(), &d);
    EXPECT_EQ(n.Get<const Base>(), &d);
    Base& b = n.Add<Base>();
    EXPECT_EQ(n.Get<Base>(), &d) << "still the first one";
    s.Destroy(d);
    EXPECT_EQ(n.Get<Base>(), &d) << "until the end of the frame";
    w.Frames(1);
    EXPECT_EQ(n.Get<Base>(), &b);
    EXPECT_EQ(n.Get<Derived>(), nullptr);
    EXPECT_EQ(n.Get<Component>(), n.components()[0].get());
}

// --- Activity -------------------------------------------------------------------------

// The kept flag against its definition, after every step of a random sequence of switches,
// moves to other parents and new nodes.
TEST(SceneActivity, TheKeptFlagMatchesTheWalkUpTheTree) {
    World w([](Scene&) {});
    Scene& s = w.scene();
    Random random(99);
    std::vector<Node*> nodes;
    auto walk = [](const Node& n) {
        for (const Node* p = &n; p; p = p->parent())
            if (!p->activeSelf()) return false;
        return true;
    };
    auto isBelow = [](const Node* n, const Node* ancestor) {
        for (; n; n = n->parent())
            if (n == ancestor) return true;
        return false;
    };
    for (int step = 0; step < 2000; ++step) {
        int op = nodes.size() < 8 ? 0 : random.Range(0, 4);
        Node* pick =
            nodes.empty() ? nullptr : nodes[random.Range(0, static_cast<int>(nodes.size()))];
        Node* other =
            nodes.empty() ? nullptr : nodes[random.Range(0, static_cast<int>(nodes.size()))];
        if (op == 0) {  // a new node, under an existing one or as a root
            nodes.push_back(&s.CreateNode("n", random.Range(0, 4) ? other : nullptr));
        } else if (op == 1 || op == 2) {
            pick->SetActive(!pick->activeSelf());
        } else if (!isBelow(other, pick)) {
            pick->SetParent(random.Range(0, 5) ? other : nullptr, random.Range(0, 2) == 0);
        }
        for (const Node* n : nodes)
            ASSERT_EQ(n->activeInHierarchy(), walk(*n)) << "after step " << step;
    }
}

// --- Scene reload -------------------------------------------------------------------

TEST(SceneReload, LoadSceneRequestReplacesTheSceneAtTheEndOfTheFrame) {
    Strings log;
    World w(std::vector<SceneDefinition>{
        {"first",
         [&](Scene& s) {
             AddRecorder(s.CreateNode("a"), log, "first").onUpdate = [](Recorder& r) {
                 if (r.clock().frameCount() == 2) r.runtime().LoadScene(1);
             };
             AddRecorder(s.CreateNode("b"), log, "first.b");
         }},
        {"second", [&](Scene& s) { AddRecorder(s.CreateNode("c"), log, "second"); }},
    });
    w.Frames(1);
    log.clear();
    w.Frames(1);
    // The frame runs to its end; the old scene's components all hear OnDestroy; the new
    // scene is built (Awake) but starts only in the next frame.
    EXPECT_EQ(log,
              (Strings{"first.FixedUpdate", "first.b.FixedUpdate", "first.Update", "first.b.Update",
                       "first.OnDestroy", "first.b.OnDestroy", "second.Awake"}));
    EXPECT_EQ(w.runtime.activeSceneIndex(), 1);
    EXPECT_EQ(w.scene().buildIndex(), 1);
    EXPECT_EQ(w.scene().name(), "second");
    EXPECT_EQ(w.runner.loads(), 2);
    EXPECT_FALSE(w.runtime.pendingLoad());
    log.clear();
    w.Frames(1);
    EXPECT_EQ(log, (Strings{"second.Start", "second.FixedUpdate", "second.Update"}));
}

// A pause or a slow motion ends with the scene that set it, even one that the old scene's
// unload hooks set: the new scene runs its first frame at full speed, while game time and
// real time run on. What the new scene's own build sets stands.
TEST(SceneReload, TheNewSceneStartsAtTimeScaleOne) {
    struct Case {
        float before;    // the time scale when the load is asked for
        float onUnload;  // set by the old scene's OnDestroy; < 0: left alone
        float onBuild;   // set by the new scene's builder; < 0: left alone
        float expected;
    };
    const Case cases[] = {
        {0.1f, -1, -1, 1}, {0, -1, -1, 1}, {0.5f, -1, -1, 1}, {1, 0, -1, 1}, {0.1f, -1, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.before << ", unload " << c.onUnload
                                        << ", build " << c.onBuild);
        Strings log;
        const Case* current = &c;
        World w(std::vector<SceneDefinition>{
            {"first",
             [&](Scene& s) {
                 AddRecorder(s.CreateNode("a"), log, "a").onDestroy = [&](Recorder& r) {
                     if (current->onUnload >= 0) r.clock().SetTimeScale(current->onUnload);
                 };
             }},
            {"second",
             [&](Scene& s) {
                 if (current->onBuild >= 0) s.runtime().time.SetTimeScale(current->onBuild);
             }},
        });
        w.Frames(3);
        w.runtime.time.SetTimeScale(c.before);
        w.Frames(2);
        const double time = w.runtime.time.time(), realtime = w.runtime.time.realtime();
        w.runtime.LoadScene(1);
        w.Frames(1);
        ASSERT_EQ(w.scene().name(), "second");
        EXPECT_FLOAT_EQ(w.runtime.time.timeScale(), c.expected);
        w.Frames(1);
        EXPECT_FLOAT_EQ(w.runtime.time.deltaTime(), 0.02f * c.expected) << "the first frame";
        EXPECT_GT(w.runtime.time.realtime(), realtime);
        EXPECT_GE(w.runtime.time.time(), time) << "game time runs on";
    }
}

TEST(SceneReload, UnloadHooksMayStillCreateComponents) {
    Strings log;
    const Template crowd{"crowd", {}, [&](Node& root) {
                             for (int i = 0; i < 32; ++i)
                                 AddRecorder(root, log, "crowd");
                         }};
    World w([&](Scene& s) {
        AddRecorder(s.CreateNode("a"), log, "a").onDestroy = [&crowd](Recorder& r) {
            if (r.scene().Find("crowd") == nullptr) r.scene().Instantiate(crowd);
        };
    });
    w.Frames(1);
    log.clear();
    w.runtime.LoadScene(0);
    w.Frames(1);
    // Every component of the old scene hears OnDestroy, also those its hooks created.
    EXPECT_EQ(std::count(log.begin(), log.end(), "a.OnDestroy"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "crowd.Awake"), 32);
    EXPECT_EQ(std::count(log.begin(), log.end(), "crowd.OnDestroy"), 32);
}

}  // namespace
}  // namespace Engine
