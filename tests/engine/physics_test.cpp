// Tests of the physics: the oriented-box overlap test, world boxes of colliders, the
// contact and trigger reports of a running scene, and gravity with landing on ground.
#include "engine/physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/random.h"
#include "engine/runner.h"
#include "engine/scene.h"

namespace glm {
// Readable vectors in failure messages.
static void PrintTo(const vec3& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
}  // namespace glm

namespace Engine {
namespace {

// A test name made of the case's name.
std::string CaseName(std::string name) {
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

// --- Overlap test ------------------------------------------------------------------

// One box of a case: a collider on a node under a parent node.
struct BoxSpec {
    Vec3 parentPosition{0, 0, 0};
    Vec3 parentEuler{0, 0, 0};
    Vec3 position{0, 0, 0};
    Vec3 euler{0, 0, 0};
    Vec3 scale{1, 1, 1};
    Vec3 size{1, 1, 1};
    Vec3 center{0, 0, 0};
};

struct OverlapCase {
    const char* name;
    BoxSpec a;
    BoxSpec b;
    bool overlaps;
};

const float kDiagonal = 1.41421356f;  // a unit box turned 45 degrees reaches this far

const OverlapCase kOverlapCases[] = {
    {"apart along x", {}, {.position = {1.5f, 0, 0}}, false},
    {"overlapping", {}, {.position = {0.9f, 0.2f, 0}}, true},
    {"faces touching side by side", {}, {.position = {1, 0, 0}}, false},
    {"resting on top", {}, {.position = {0, 1, 0}}, false},
    {"resting on top far from the origin",
     {.parentPosition = {120.7f, 0, 537.3f}, .size = {2, 0.6f, 2}},
     {.parentPosition = {120.7f, 0, 537.3f}, .position = {0.5f, 0.65f, 0}, .size = {1, 0.7f, 1}},
     false},
    {"sunk 1 mm into the top far from the origin",
     {.parentPosition = {120.7f, 0, 537.3f}, .size = {2, 0.6f, 2}},
     {.parentPosition = {120.7f, 0, 537.3f}, .position = {0.5f, 0.649f, 0}, .size = {1, 0.7f, 1}},
     true},
    {"side by side under a turned parent far from the origin",
     {.parentPosition = {120.7f, 0, 537.3f}, .parentEuler = {0, 58, 0}},
     {.parentPosition = {120.7f, 0, 537.3f}, .parentEuler = {0, 58, 0}, .position = {1, 0, 0}},
     false},
    {"turned 45 degrees, corner reaches in",
     {},
     {.position = {1.2f, 0, 0}, .euler = {0, 45, 0}},
     true},
    {"turned 45 degrees, corner short of the face",
     {},
     {.position = {1.25f, 0, 0}, .euler = {0, 45, 0}},
     false},
    {"turned 45 degrees beside a corner, bounds overlapping",
     {},
     {.position = {0.9f, 0, 0.9f}, .euler = {0, 45, 0}},
     false},
    {"turned 45 degrees into a corner",
     {},
     {.position = {0.8f, 0, 0.8f}, .euler = {0, 45, 0}},
     true},
    {"crossed edges apart",
     {.euler = {45, 0, 0}},
     {.position = {0, kDiagonal + 0.05f, 0}, .euler = {0, 0, 45}},
     false},
    {"crossed edges overlapping",
     {.euler = {45, 0, 0}},
     {.position = {0, kDiagonal - 0.05f, 0}, .euler = {0, 0, 45}},
     true},
    {"same turn, parallel edges, overlapping",
     {.parentEuler = {0, 30, 0}},
     {.parentEuler = {0, 30, 0}, .position = {0.9f, 0.3f, 0}},
     true},
    {"same turn, parallel edges, apart",
     {.parentEuler = {0, 30, 0}},
     {.parentEuler = {0, 30, 0}, .position = {1.1f, 0.3f, 0}},
     false},
    {"node scale stretches the box", {.scale = {3, 1, 1}}, {.position = {1.9f, 0, 0}}, true},
    {"negative scale still spans the box", {.scale = {-3, 1, 1}}, {.position = {1.9f, 0, 0}}, true},
    {"collider centre moves with the node scale",
     {.scale = {1, 2, 1}, .center = {0, 1, 0}},
     {.position = {0, 0.4f, 0}},
     false},
    {"child under a turned parent lies along the turned axis",
     {.parentEuler = {0, 90, 0}, .position = {2, 0, 0}, .size = {4, 1, 1}},
     {.position = {0, 0, -3.8f}},
     true},
    {"child under a turned parent leaves its unturned place",
     {.parentEuler = {0, 90, 0}, .position = {2, 0, 0}, .size = {4, 1, 1}},
     {.position = {1.9f, 0, 0}},
     false},
};

void PrintTo(const OverlapCase& c, std::ostream* os) {
    *os << c.name;
}

class PhysicsOverlap : public ::testing::TestWithParam<OverlapCase> {
  protected:
    Collider& Make(const BoxSpec& s) {
        Node& parent = scene_.CreateNode("parent");
        parent.SetLocalPosition(s.parentPosition);
        parent.SetLocalRotation(Euler(s.parentEuler.x, s.parentEuler.y, s.parentEuler.z));
        Node& node = scene_.CreateNode("box", &parent);
        node.SetLocalPosition(s.position);
        node.SetLocalRotation(Euler(s.euler.x, s.euler.y, s.euler.z));
        node.SetLocalScale(s.scale);
        auto& c = node.Add<BoxCollider>();
        c.size = s.size;
        c.center = s.center;
        return c;
    }

    MemorySettingsStore store_;
    EmbeddedAssets assets_{nullptr};
    Runtime runtime_{store_, assets_};
    Scene scene_{runtime_};
};

TEST_P(PhysicsOverlap, MatchesTheCase) {
    const OverlapCase& tc = GetParam();
    Collider& a = Make(tc.a);
    Collider& b = Make(tc.b);
    EXPECT_EQ(Overlaps(a.worldBox(), b.worldBox()), tc.overlaps);
    EXPECT_EQ(Overlaps(b.worldBox(), a.worldBox()), tc.overlaps) << "the test must be symmetric";
    if (tc.overlaps) {
        // The bounds are the cheap rejection in front of the exact test: they must never
        // reject a real overlap.
        Vec3 aMin, aMax, bMin, bMax;
        a.worldBounds(aMin, aMax);
        b.worldBounds(bMin, bMax);
        for (int i = 0; i < 3; ++i) {
            EXPECT_LE(aMin[i], bMax[i]);
            EXPECT_LE(bMin[i], aMax[i]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Physics, PhysicsOverlap, ::testing::ValuesIn(kOverlapCases),
                         [](const auto& info) { return CaseName(info.param.name); });

// The separating-axis test written out in full (all 15 axes, in double precision), for the
// boxes it can tell apart with room to spare: how far the boxes overlap along the axis that
// separates them best (negative: a gap), in units.
double DeepestSeparation(const OrientedBox& a, const OrientedBox& b) {
    using D3 = glm::dvec3;
    auto radius = [](const OrientedBox& box, D3 axis) {
        double r = 0;
        for (int i = 0; i < 3; ++i)
            r +=
                box.halfExtents[i] * std::abs(glm::dot(D3(box.axes[static_cast<size_t>(i)]), axis));
        return r;
    };
    std::vector<D3> axes;
    for (const Vec3& e : a.axes)
        axes.emplace_back(e);
    for (const Vec3& e : b.axes)
        axes.emplace_back(e);
    for (const Vec3& ea : a.axes)
        for (const Vec3& eb : b.axes)
            if (D3 c = glm::cross(D3(ea), D3(eb)); glm::length(c) > 1e-6)
                axes.push_back(glm::normalize(c));
    const D3 d = D3(b.center) - D3(a.center);
    double least = 1e30;
    for (const D3& axis : axes)
        least = std::min(least, radius(a, axis) + radius(b, axis) - std::abs(glm::dot(d, axis)));
    return least;
}

// Boxes that share an axis (turned only about the vertical, or both tilted the same way) are
// told apart by their face axes alone; the answer must be that of the full test, including
// edge-to-edge cases where only an edge axis could separate boxes turned apart.
TEST(PhysicsOverlapSharedAxis, AgreesWithTheFullTest) {
    Random random;
    random.Seed(7);
    int tested = 0, overlapping = 0;
    for (int i = 0; i < 4000; ++i) {
        const Quat common = i % 2 ? Identity() : Euler(random.Range(-40.0f, 40.0f), 0, 0);
        auto box = [&](Vec3 center) {
            OrientedBox out;
            const Quat yaw = AngleAxis(random.Range(0.0f, 360.0f), Vec3(0, 1, 0));
            out.center = center;
            out.axes = {common * (yaw * Vec3(1, 0, 0)), common * (yaw * Vec3(0, 1, 0)),
                        common * (yaw * Vec3(0, 0, 1))};
            out.halfExtents =
                Vec3(random.Range(0.1f, 2.0f), random.Range(0.1f, 2.0f), random.Range(0.1f, 2.0f));
            return out;
        };
        const OrientedBox a = box(Vec3(0));
        const OrientedBox b = box(
            Vec3(random.Range(-4.0f, 4.0f), random.Range(-4.0f, 4.0f), random.Range(-4.0f, 4.0f)));
        ASSERT_EQ(a.axes[1], b.axes[1]) << "the fixture must share the turned axis exactly";
        const double depth = DeepestSeparation(a, b);
        if (std::abs(depth) < 1e-3) continue;  // within rounding of touching: either answer
        ++tested;
        overlapping += depth > 0;
        EXPECT_EQ(Overlaps(a, b), depth > 0) << "case " << i << ", overlap depth " << depth;
        EXPECT_EQ(Overlaps(b, a), depth > 0) << "case " << i << " swapped";
    }
    // Both answers must be well represented, or the sweep proves nothing.
    EXPECT_GT(overlapping, tested / 10);
    EXPECT_LT(overlapping, tested - tested / 10);
}

TEST(PhysicsCollider, WorldBoxFollowsTheNodeAndTheBox) {
    MemorySettingsStore store;
    EmbeddedAssets assets{nullptr};
    Runtime runtime{store, assets};
    Scene scene{runtime};
    Node& parent = scene.CreateNode("parent");
    Node& node = scene.CreateNode("box", &parent);
    auto& c = node.Add<BoxCollider>();
    Vec3 min, max;
    c.worldBounds(min, max);
    EXPECT_EQ(max, Vec3(0.5f));

    parent.SetLocalPosition({10, 0, 0});  // moving a parent moves the box
    c.worldBounds(min, max);
    EXPECT_EQ(min, Vec3(9.5f, -0.5f, -0.5f));

    c.size = {4, 2, 2};  // so does changing the box itself
    c.center = {0, 1, 0};
    c.worldBounds(min, max);
    EXPECT_EQ(min, Vec3(8, 0, -1));
    EXPECT_EQ(max, Vec3(12, 2, 1));

    parent.SetLocalScale({1, 2, 1});
    OrientedBox box = c.worldBox();
    EXPECT_EQ(box.center, Vec3(10, 2, 0));
    EXPECT_EQ(box.halfExtents, Vec3(2, 2, 1));
}

// --- Reports in a running scene ------------------------------------------------------

// Writes what its node's body hears, as "<frame> begin|end|enter <other> [by <self>]".
class ContactRecorder : public Component {
  public:
    std::vector<std::string>* heard = nullptr;
    std::string prefix;
    bool withSelf = false;
    bool destroyTriggers = false;  // destroys each trigger collider it enters

    void OnContactBegin(const Contact& c) override { Write("begin", c.other, &c.self); }
    void OnContactEnd(const Contact& c) override { Write("end", c.other, &c.self); }
    void OnTriggerEnter(Collider& other) override {
        Write("enter", other, nullptr);
        if (destroyTriggers) scene().Destroy(other);
    }

  private:
    void Write(const char* what, const Collider& other, const Collider* self) {
        std::string line =
            prefix + std::to_string(clock().frameCount()) + " " + what + " " + other.node().name();
        if (withSelf && self) line += " by " + self->node().name();
        heard->push_back(line);
    }
};

Collider& AddBox(Scene& scene, const std::string& name, Vec3 position, Node* parent = nullptr) {
    Node& node = scene.CreateNode(name, parent);
    node.SetLocalPosition(position);
    return node.Add<BoxCollider>();
}

// A body "runner" with a unit box and a ContactRecorder; walls at x = 0 and x = 10, a trigger
// "gate" at x = 3; every frame runs one physics step.
class PhysicsReports : public ::testing::Test {
  protected:
    void SetUp() override {
        runner_.Load(0);
        body_ = runner_.scene().Find("runner");
    }
    virtual void Build(Scene& scene) {
        Node& body = scene.CreateNode("runner");
        body.Add<Rigidbody>();
        body.Add<BoxCollider>();
        auto& rec = body.Add<ContactRecorder>();
        rec.heard = &heard_;
        AddBox(scene, "wall", {0, 0, 0});
        AddBox(scene, "wall2", {10, 0, 0});
        AddBox(scene, "gate", {3, 0, 0}).isTrigger = true;
    }
    void Frame() { runner_.Frame(0.02f); }
    void FrameAt(float x) {
        body_->SetPosition({x, 0, 0});
        Frame();
    }

    std::vector<std::string> heard_;
    MemorySettingsStore store_;
    EmbeddedAssets assets_{nullptr};
    Runtime runtime_{store_, assets_};
    Runner runner_{runtime_, {SceneDefinition{"physics", [this](Scene& s) { Build(s); }}}};
    Node* body_ = nullptr;
};

struct PathCase {
    const char* name;
    std::vector<float> xs;  // the body's x in frames 1, 2, ...
    std::vector<std::string> heard;
};

const PathCase kPathCases[] = {
    {"passing a wall begins and ends one contact",
     {-2, -0.5f, 0.5f, 2},
     {"2 begin wall", "4 end wall"}},
    {"touching faces make no contact", {-2, -1, -2}, {}},
    {"a trigger is entered once while inside", {2, 3, 3.2f, 3.4f, 5}, {"2 enter gate"}},
    {"a trigger is entered again after leaving", {3, 5, 3}, {"1 enter gate", "3 enter gate"}},
    {"moving from wall to wall ends before it begins",
     {0, 10},
     {"1 begin wall", "2 end wall", "2 begin wall2"}},
};

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

class PhysicsPath : public PhysicsReports, public ::testing::WithParamInterface<PathCase> {};

TEST_P(PhysicsPath, HearsTheCase) {
    for (float x : GetParam().xs)
        FrameAt(x);
    EXPECT_EQ(heard_, GetParam().heard);
}

INSTANTIATE_TEST_SUITE_P(Physics, PhysicsPath, ::testing::ValuesIn(kPathCases),
                         [](const auto& info) { return CaseName(info.param.name); });

TEST_F(PhysicsReports, DestroyedCollidersStopReporting) {
    body_->Get<ContactRecorder>()->destroyTriggers = true;  // like a switch that works once
    FrameAt(3);
    FrameAt(5);
    FrameAt(3);
    EXPECT_EQ(heard_, std::vector<std::string>{"1 enter gate"});

    heard_.clear();
    FrameAt(0);
    runner_.scene().Destroy(*runner_.scene().Find("wall")->Get<Collider>());
    FrameAt(0);  // still there during this frame; gone at its end, which ends the contact
    FrameAt(0);
    FrameAt(-2);
    FrameAt(0);
    EXPECT_EQ(heard_, (std::vector<std::string>{"4 begin wall", "5 end wall"}));
    EXPECT_EQ(runner_.scene().physics().colliders().size(), 2u);
}

TEST_F(PhysicsReports, SwitchedOffCollidersAndBodiesTakeNoPart) {
    Node& group = runner_.scene().CreateNode("group");
    Collider& box = AddBox(runner_.scene(), "box", {0, 5, 0}, &group);
    group.SetActive(false);
    body_->SetPosition({0, 5, 0});
    Frame();  // 1: under a switched-off node
    group.SetActive(true);
    Frame();  // 2
    box.SetEnabled(false);
    Frame();  // 3
    box.SetEnabled(true);
    Frame();  // 4
    body_->SetActive(false);
    Frame();  // 5: the body is off; its contacts end
    Frame();  // 6
    body_->SetActive(true);
    Frame();  // 7
    body_->Get<Rigidbody>()->SetEnabled(false);
    Frame();  // 8: a disabled body takes no part
    body_->Get<Rigidbody>()->SetEnabled(true);
    Frame();  // 9
    EXPECT_EQ(heard_,
              (std::vector<std::string>{"2 begin box", "3 end box", "4 begin box", "5 end box",
                                        "7 begin box", "8 end box", "9 begin box"}));
}

TEST_F(PhysicsReports, OwnershipFollowsBodiesThatComeAndGo) {
    Node& wall = *runner_.scene().Find("wall");
    FrameAt(0);  // 1
    auto& claim = wall.Add<Rigidbody>();
    FrameAt(0);  // 2: the wall is a body now, and bodies do not report each other
    runner_.scene().Destroy(claim);
    FrameAt(0);  // 3: the body goes at the end of this frame
    FrameAt(0);  // 4
    EXPECT_EQ(heard_, (std::vector<std::string>{"1 begin wall", "2 end wall", "4 begin wall"}));
}

// A body whose colliders sit on child nodes, a child with its own body, and a second body
// overlapping the first: each body hears its own colliders only, and bodies do not report
// each other.
class PhysicsOwnership : public PhysicsReports {
  protected:
    void Build(Scene& scene) override {
        // The second body's collider registers first, its body last: reports still come
        // body by body.
        Node& other = scene.CreateNode("other");
        other.SetLocalPosition({20, 0, 0});
        other.Add<BoxCollider>();

        Node& body = scene.CreateNode("runner");
        body.Add<Rigidbody>();
        Listen(body, "a:");
        Listen(body, "b:");
        AddBox(scene, "foot", {0, 0, 0}, &body);
        Node& pet = scene.CreateNode("pet", &body);
        pet.Add<Rigidbody>();
        pet.Add<BoxCollider>();
        Listen(pet, "pet:");
        AddBox(scene, "ear", {0, 0.5f, 0}, &pet);

        other.Add<Rigidbody>();
        Listen(other, "other:");
        AddBox(scene, "wall", {20, 0, 0}).size = {4, 4, 4};
    }
    void Listen(Node& node, const char* prefix) {
        auto& rec = node.Add<ContactRecorder>();
        rec.heard = &heard_;
        rec.prefix = prefix;
        rec.withSelf = true;
    }
};

TEST_F(PhysicsOwnership, EachBodyHearsItsOwnColliders) {
    FrameAt(20);
    // The pet's two colliders touch the one wall: that is one contact with the wall.
    EXPECT_EQ(heard_,
              (std::vector<std::string>{"a:1 begin wall by foot", "b:1 begin wall by foot",
                                        "pet:1 begin wall by pet", "other:1 begin wall by other"}));
}

// --- Gravity and landing --------------------------------------------------------------

enum class Outcome { Rests, FallsAway, StaysPut };

struct FallCase {
    const char* name;
    Vec3 start;
    Vec3 velocity;
    bool gravity;
    int frames;
    Outcome outcome;
    bool groundOn = true;
};

// The ground's top is at y = 0 and covers x and z in [-2, 2].
const FallCase kFallCases[] = {
    // name, then start, velocity, gravity, frames, outcome
    {"lands on top and stays", {0, 2, 0}, {0, 0, 0}, true, 100, Outcome::Rests},
    {"a fast fall lands instead of passing through",
     {0, 1, 0},
     {0, -100, 0},
     true,
     1,
     Outcome::Rests},
    {"beside the ground it falls past the edge",
     {3, 2, 0},
     {0, 0, 0},
     true,
     100,
     Outcome::FallsAway},
    {"slides off the edge and keeps falling",
     {1.5f, 0, 0},
     {2, 0, 0},
     true,
     50,
     Outcome::FallsAway},
    {"starting below the top it falls through",
     {0, -0.2f, 0},
     {0, 0, 0},
     true,
     50,
     Outcome::FallsAway},
    {"without gravity it stays put", {0, 2, 0}, {1, -5, 0}, false, 20, Outcome::StaysPut},
    {"a switched-off ground does not catch",
     {0, 2, 0},
     {0, 0, 0},
     true,
     100,
     Outcome::FallsAway,
     false},
};

void BuildFallScene(Scene& scene) {
    Collider& ground = AddBox(scene, "ground", {0, -0.5f, 0});
    ground.size = {4, 1, 4};
    ground.isGround = true;
    Node& body = scene.CreateNode("body");
    body.Add<Rigidbody>();
    AddBox(scene, "shape", {0, 1.3f, 0}, &body);
}

void PrintTo(const FallCase& c, std::ostream* os) {
    *os << c.name;
}

class PhysicsGravity : public ::testing::TestWithParam<FallCase> {
  protected:
    MemorySettingsStore store_;
    EmbeddedAssets assets_{nullptr};
    Runtime runtime_{store_, assets_};
    Runner runner_{runtime_, {SceneDefinition{"fall", &BuildFallScene}}};
};

TEST_P(PhysicsGravity, MatchesTheCase) {
    const FallCase& tc = GetParam();
    runner_.Load(0);
    Node& node = *runner_.scene().Find("body");
    auto& body = *node.Get<Rigidbody>();
    runner_.scene().Find("ground")->SetActive(tc.groundOn);
    node.SetPosition(tc.start);
    body.velocity = tc.velocity;
    body.useGravity = tc.gravity;
    for (int i = 0; i < tc.frames; ++i)
        runner_.Frame(0.02f);

    switch (tc.outcome) {
        case Outcome::Rests:
            EXPECT_FLOAT_EQ(node.position().y, 0);
            EXPECT_EQ(body.velocity.y, 0);
            break;
        case Outcome::FallsAway:
            EXPECT_LT(node.position().y, -1);
            EXPECT_LT(body.velocity.y, 0);
            break;
        case Outcome::StaysPut:
            EXPECT_EQ(node.position(), tc.start);
            EXPECT_EQ(body.velocity, tc.velocity);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Physics, PhysicsGravity, ::testing::ValuesIn(kFallCases),
                         [](const auto& info) { return CaseName(info.param.name); });

// A body lands where its footprint (the x-z extent of its solid colliders) is over the
// ground, not only its origin: with two rails 2 apart and the origin over the gap between
// them, a body 3 wide rests on both rails, a body 1.5 wide drops through, and a wide trigger
// on the body does not count.
TEST(PhysicsGravity, AWideBodyRestsOnTwoRailsWhereANarrowOneDropsThrough) {
    struct Case {
        const char* name;
        float width;
        bool trigger;
        bool rests;
    };
    for (Case c : {Case{"wide", 3, false, true}, Case{"narrow", 1.5f, false, false},
                   Case{"wide trigger", 3, true, false}}) {
        SCOPED_TRACE(c.name);
        MemorySettingsStore store;
        EmbeddedAssets assets{nullptr};
        Runtime runtime{store, assets};
        Runner runner{
            runtime,
            {SceneDefinition{"rails", [c](Scene& scene) {
                                 for (float x : {-2.0f, 2.0f}) {
                                     Collider& rail = AddBox(scene, "rail", {x, -0.5f, 0});
                                     rail.size = {2, 1, 10};
                                     rail.isGround = true;
                                 }
                                 Node& body = scene.CreateNode("body");
                                 body.SetPosition({0, 1, 0});
                                 body.Add<Rigidbody>().useGravity = true;
                                 Collider& shape = AddBox(scene, "shape", {0, 1.3f, 0}, &body);
                                 shape.size = {c.width, 1, 1};
                                 shape.isTrigger = c.trigger;
                             }}}};
        runner.Load(0);
        for (int i = 0; i < 100; ++i)
            runner.Frame(0.02f);
        Node& body = *runner.scene().Find("body");
        if (c.rests)
            EXPECT_FLOAT_EQ(body.position().y, 0);
        else
            EXPECT_LT(body.position().y, -1);
    }
}

}  // namespace
}  // namespace Engine
