// Tests of the physics' broad phase: a body is tested only against the static colliders in
// the grid cells its box touches, and that must give exactly the reports of testing it
// against the whole static world, whatever moves, reshapes, switches off, changes owner,
// comes or goes between the steps.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/physics.h"
#include "engine/random.h"
#include "engine/runner.h"

namespace Engine {
namespace {

// Writes every report its node's body hears, and where the body is.
class Listener : public Component {
  public:
    std::vector<std::string>* heard = nullptr;

    void OnContactBegin(const Contact& c) override { Write("begin", c.self, c.other); }
    void OnContactEnd(const Contact& c) override { Write("end", c.self, c.other); }
    void OnTriggerEnter(Collider& other) override { Write("enter", other, other); }

  private:
    void Write(const char* what, const Collider& self, const Collider& other) {
        heard->push_back(std::to_string(clock().frameCount()) + " " + node().name() + " " + what +
                         " " + self.node().name() + " " + other.node().name());
    }
};

// Exact, so that the two worlds must agree bit for bit.
std::string Exact(Vec3 v) {
    char text[96];
    std::snprintf(text, sizeof text, "%a %a %a", v.x, v.y, v.z);
    return text;
}

// A track-sized world of a few hundred static boxes in groups, a runner body with two
// colliders and a falling body, changed at random between the steps. Two arenas with the
// same seed make the same changes; only the broad phase differs.
class Arena {
  public:
    Arena(uint64_t seed, bool broadPhase) : random_(seed) {
        runner_.Load(0);
        runner_.scene().physics().broadPhase = broadPhase;
    }

    const std::vector<std::string>& heard() const { return heard_; }

    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            Change();
            runner_.Frame(0.02f);
            heard_.push_back("faller at " + Exact(faller_->position()));
        }
    }

  private:
    Scene& scene() { return runner_.scene(); }
    float Draw(float lo, float hi) { return random_.Range(lo, hi); }
    int Draw(int n) { return random_.Range(0, n); }

    Node& AddBox(Node* parent, Vec3 at) {
        Node& n = scene().CreateNode("box" + std::to_string(made_++), parent);
        n.SetPosition(at);
        n.SetLocalRotation(Euler(Draw(4) == 0 ? Draw(-40.0f, 40.0f) : 0, Draw(0.0f, 360.0f), 0));
        auto& c = n.Add<BoxCollider>();
        c.size = Vec3(Draw(0.3f, 6.0f), Draw(0.3f, 4.0f), Draw(0.3f, 6.0f));
        c.center = Vec3(0, Draw(0.0f, 2.0f), 0);
        c.isTrigger = Draw(4) == 0;
        boxes_.push_back(&n);
        return n;
    }

    void Build(Scene& s) {
        for (int g = 0; g < 12; ++g) {
            Node& group = s.CreateNode("group" + std::to_string(g));
            group.SetPosition(Vec3(Draw(-60.0f, 60.0f), 0, Draw(-60.0f, 60.0f)));
            groups_.push_back(&group);
            for (int i = 0; i < 25; ++i)
                AddBox(&group,
                       group.position() + Vec3(Draw(-12.0f, 12.0f), 0, Draw(-12.0f, 12.0f)));
        }
        // Ground under the whole arena, in tiles, and one floor far larger than the grid
        // lists cell by cell.
        for (int x = -4; x < 4; ++x) {
            for (int z = -4; z < 4; ++z) {
                Node& tile = s.CreateNode("tile", nullptr);
                tile.SetPosition(Vec3(x * 20.0f + 10, -0.5f, z * 20.0f + 10));
                auto& c = tile.Add<BoxCollider>();
                c.size = Vec3(20, 1, 20);
                c.isGround = true;
            }
        }
        Node& huge = s.CreateNode("huge");
        huge.SetPosition(Vec3(0, -3, 0));
        auto& floor = huge.Add<BoxCollider>();
        floor.size = Vec3(5000, 1, 5000);
        floor.isGround = true;

        body_ = &s.CreateNode("runner");
        body_->Add<Rigidbody>();
        body_->Add<BoxCollider>().size = Vec3(2, 2, 2);
        body_->Add<Listener>().heard = &heard_;
        Node& nose = s.CreateNode("nose", body_);
        nose.SetLocalPosition(Vec3(0, 1, 1.5f));
        nose.Add<BoxCollider>();

        faller_ = &s.CreateNode("faller");
        faller_->Add<Rigidbody>().useGravity = true;
        faller_->Add<BoxCollider>().center = Vec3(0, 0.5f, 0);
        faller_->Add<Listener>().heard = &heard_;
    }

    // One random change of the world, as game code between two steps might make it.
    void Change() {
        // The runner wanders, now and then jumps across the arena, and reshapes.
        Vec3 p = body_->position();
        if (Draw(40) == 0)
            p = Vec3(Draw(-70.0f, 70.0f), 0, Draw(-70.0f, 70.0f));
        else
            p += Vec3(Draw(-1.5f, 1.5f), 0, Draw(-1.5f, 1.5f));
        p.y = Draw(-0.5f, 2.0f);
        body_->SetPosition(p);
        body_->SetLocalRotation(body_->localRotation() * AngleAxis(Draw(-10.0f, 10.0f), kUp));
        body_->Get<BoxCollider>()->size = Vec3(2, Draw(1.0f, 5.0f), 2);
        if (Draw(30) == 0) {
            faller_->SetPosition(Vec3(Draw(-80.0f, 80.0f), Draw(0.5f, 6.0f), Draw(-80.0f, 80.0f)));
            faller_->Get<Rigidbody>()->velocity = Vec3(0);
        }

        Node& box = *boxes_[static_cast<size_t>(Draw(static_cast<int>(boxes_.size())))];
        Node& group = *groups_[static_cast<size_t>(Draw(static_cast<int>(groups_.size())))];
        Collider* collider = box.Get<Collider>();
        switch (Draw(14)) {
            case 0:
                group.Translate(Vec3(Draw(-3.0f, 3.0f), 0, Draw(-3.0f, 3.0f)));
                break;
            case 1:
                group.SetLocalRotation(group.localRotation() * AngleAxis(15, kUp));
                break;
            case 2:
                collider->size = Vec3(Draw(0.3f, 12.0f), Draw(0.3f, 4.0f), Draw(0.3f, 12.0f));
                break;
            case 3:
                collider->center = Vec3(Draw(-3.0f, 3.0f), Draw(0.0f, 2.0f), Draw(-3.0f, 3.0f));
                break;
            case 4:
                box.SetActive(!box.activeSelf());
                break;
            case 5:
                group.SetActive(!group.activeSelf());
                break;
            case 6:
                collider->SetEnabled(!collider->enabled());
                break;
            case 7:
                box.SetParent(Draw(3) == 0 ? body_ : &group, true);
                break;  // rides along
            case 8:
                box.SetPosition(body_->position() + Vec3(Draw(-3.0f, 3.0f), 0, Draw(-3.0f, 3.0f)));
                break;
            case 9:
                box.SetPosition(Vec3(Draw(0, 2) ? 1e9f : -3e7f, 0, 5));
                break;  // off the grid
            case 10:
                box.SetLocalScale(Vec3(Draw(0.5f, 3.0f)));
                break;
            case 11:
                if (!box.Get<Rigidbody>())
                    box.Add<Rigidbody>();  // the box becomes a body
                else
                    scene().Destroy(*box.Get<Rigidbody>());
                break;
            case 12:
                scene().Destroy(box);
                boxes_.erase(std::find(boxes_.begin(), boxes_.end(), &box));
                break;
            case 13:
                AddBox(Draw(2) ? &group : nullptr,
                       body_->position() + Vec3(Draw(-4.0f, 4.0f), 0, 2));
                break;
        }
    }

    MemorySettingsStore store_;
    EmbeddedAssets assets_{nullptr};
    Runtime runtime_{store_, assets_};
    Runner runner_{runtime_, {SceneDefinition{"arena", [this](Scene& s) { Build(s); }}}};
    Random random_;
    std::vector<std::string> heard_;
    std::vector<Node*> groups_, boxes_;
    Node* body_ = nullptr;
    Node* faller_ = nullptr;
    int made_ = 0;
};

TEST(BroadPhase, ReportsExactlyWhatTestingEveryPairReports) {
    for (uint64_t seed : {1u, 2u, 3u}) {
        Arena grid(seed, true), everyPair(seed, false);
        grid.Run(700);
        everyPair.Run(700);
        ASSERT_EQ(grid.heard().size(), everyPair.heard().size()) << "seed " << seed;
        for (size_t i = 0; i < grid.heard().size(); ++i)
            ASSERT_EQ(grid.heard()[i], everyPair.heard()[i]) << "seed " << seed << ", line " << i;
        // The world is busy enough to mean something: contacts, ends and trigger entries.
        int reports = 0;
        for (const std::string& line : grid.heard())
            reports += line.find(" at ") == std::string::npos;
        EXPECT_GT(reports, 150) << "seed " << seed;
    }
}

// A static collider far from every body that grows until it reaches one is found: assigning
// its size is enough for the grid to list it where it now reaches.
TEST(BroadPhase, AStaticColliderThatGrowsTowardsABodyIsFound) {
    std::vector<std::string> heard;
    MemorySettingsStore store;
    EmbeddedAssets assets{nullptr};
    Runtime runtime{store, assets};
    Runner runner{runtime,
                  {SceneDefinition{"grow", [&heard](Scene& s) {
                                       Node& body = s.CreateNode("runner");
                                       body.Add<Rigidbody>();
                                       body.Add<BoxCollider>();
                                       body.Add<Listener>().heard = &heard;
                                       s.CreateNode("wall").SetLocalPosition(Vec3(40, 0, 0));
                                       s.Find("wall")->Add<BoxCollider>();
                                   }}}};
    runner.Load(0);
    Collider& wall = *runner.scene().Find("wall")->Get<Collider>();
    runner.Frame(0.02f);
    wall.size = Vec3(81, 1, 1);  // now reaches from x = -0.5 to 80.5
    runner.Frame(0.02f);
    wall.center = Vec3(2, 0, 0);  // and now stops short of the body
    runner.Frame(0.02f);
    EXPECT_EQ(heard,
              (std::vector<std::string>{"2 runner begin runner wall", "3 runner end runner wall"}));
}

}  // namespace
}  // namespace Engine
