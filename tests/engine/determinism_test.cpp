// Determinism: a scene whose components draw from the runtime's random source, stepped the
// same number of frames from the same seed, ends in the same state (compared by a hash of
// every node's name and pose).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "engine/scene.h"
#include "tests/engine/test_world.h"

namespace Engine {
namespace {

using Testing::World;

// Wanders about, now and then drops a marker that goes after a random delay, and pauses
// itself for random spans in a sequence: every frame phase draws from the same source.
class Wanderer : public Component {
  public:
    explicit Wanderer(const Template& marker) : marker_(marker) {}

    void Start() override { StartSequence(Rest()); }
    void FixedUpdate() override { drift_ = runtime().random.Range(-1.0f, 1.0f); }
    void Update() override {
        if (resting_) return;
        Random& r = runtime().random;
        node().Translate(Vec3(drift_, 0, r.Range(0.0f, 2.0f)) * clock().deltaTime());
        node().SetLocalRotation(node().localRotation() * AngleAxis(r.Range(-5.0f, 5.0f), kUp));
        if (r.Range(0, 10) == 0) {
            Node& dropped = scene().Instantiate(marker_, node().position(), node().rotation());
            scene().Destroy(dropped, r.Range(0.1f, 0.5f));
        }
    }

  private:
    Sequence Rest() {
        for (;;) {
            co_await WaitSeconds(runtime().random.Range(0.2f, 0.6f));
            resting_ = !resting_;
        }
    }

    const Template& marker_;
    float drift_ = 0;
    bool resting_ = false;
};

uint64_t Mix(uint64_t h, uint64_t v) {
    // FNV-1a over the 8 bytes of v.
    for (int i = 0; i < 8; ++i)
        h = (h ^ ((v >> (8 * i)) & 0xff)) * 0x100000001b3ull;
    return h;
}

uint64_t HashTree(const Node& n, uint64_t h) {
    for (char ch : n.name())
        h = Mix(h, static_cast<unsigned char>(ch));
    const Vec3 p = n.position();
    const Quat q = n.rotation();
    for (float f : {p.x, p.y, p.z, q.w, q.x, q.y, q.z})
        h = Mix(h, std::bit_cast<uint32_t>(f));
    for (const Node* c : n.children())
        h = HashTree(*c, h);
    return h;
}

struct Outcome {
    uint64_t hash;
    int nodes;
};

Outcome RunScene(uint64_t seed, int frames) {
    const Template marker{"marker", {}, nullptr};
    World w(
        [&marker](Scene& s) {
            for (int i = 0; i < 4; ++i) {
                Node& n = s.CreateNode("wanderer" + std::to_string(i));
                n.SetLocalPosition(Vec3(static_cast<float>(i) * 2, 0, 0));
                n.Add<Wanderer>(marker);
            }
        },
        seed);
    w.Frames(frames, 1.0f / 60);
    uint64_t h = 0xcbf29ce484222325ull;
    for (const Node* r : w.scene().roots())
        h = HashTree(*r, h);
    return {h, w.scene().nodeCount()};
}

TEST(Determinism, SameSeedSameState) {
    const Outcome first = RunScene(1234, 300);
    const Outcome second = RunScene(1234, 300);
    EXPECT_EQ(first.hash, second.hash);
    EXPECT_EQ(first.nodes, second.nodes);
    EXPECT_GT(first.nodes, 4);  // markers were dropped and are still alive
    EXPECT_NE(RunScene(1235, 300).hash, first.hash);
}

}  // namespace
}  // namespace Engine
