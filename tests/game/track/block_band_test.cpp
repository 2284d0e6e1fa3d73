#include "game/track/block_opening.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics.h"
#include "game/flow/game_manager.h"
#include "game/player/player_behavior.h"
#include "game/player/player_move.h"
#include "game/scene/content.h"
#include "support/game_fixture.h"

namespace {

using namespace Engine;
using Project::Flow::GameManager;
using Project::Player::PlayerBehavior;
using Project::Player::PlayerMove;
using Project::Track::BlockOpening;
namespace SceneData = Project::SceneData;

constexpr float kDt = 1.0f / 60;
constexpr Vec2 kFinger{540, 960};
// Headings a block can stand at: straight track and the legs of a curve.
constexpr float kHeadings[] = {0, 30, -60};

// The real game scene with the character running but held in place, shaped by the real
// drag. Copied blocks stand far away from the track; the runner is carried through them by
// hand and the character's collider is tested against the block's solid colliders.
class BlockBandTest : public ::testing::Test {
  protected:
    TestSupport::Fixture f;

    void SetUp() override {
        f.Load();
        f.Frames(1, kDt);
        GameManager::instance()->IsPlay();
        ASSERT_TRUE(f.FramesUntil([] { return PlayerBehavior::instance()->isRun(); }, 200, kDt));
        PlayerMove::instance()->isRun = false;
        home = Runner().position();
    }

    PlayerBehavior& pb() { return *PlayerBehavior::instance(); }
    Node& Runner() { return *pb().node().parent(); }

    // Drags the character to sizeY `target` (sensitivity 2 on the default 1920-pixel screen).
    void ShapeTo(float target) {
        float dy = (target - pb().sizeY()) / (kDt * 2 * 0.07f);
        Vec2 to = kFinger + Vec2(0, dy);
        f.runner().Frame(kDt, [](Input& in) { in.PointerDown(kFinger); });
        f.runner().Frame(kDt, [to](Input& in) { in.PointerMove(to); });
        f.runner().Frame(kDt, [to](Input& in) { in.PointerUp(to); });
        ASSERT_NEAR(pb().sizeY(), target, 1e-4f);
    }

    Node& CopyBlock(const Template& t, int index, float heading) {
        Vec3 at(1000 + 40.0f * static_cast<float>(index), 0, 1000);
        return f.scene().Instantiate(t, at, AngleAxis(heading, kUp));
    }

    // Runs the character square through `block`, from 4 units before its wall to 4 units
    // behind it, and tells whether its collider touches a solid collider of the block.
    bool TouchesOnTheWayThrough(const Node& block) {
        const BoxCollider& body = *pb().node().Get<BoxCollider>();
        std::vector<const Collider*> solids;
        for (const Collider* c : block.GetAll<Collider>())
            if (!c->isTrigger) solids.push_back(c);
        EXPECT_FALSE(solids.empty()) << block.name();
        Runner().SetRotation(block.rotation());
        bool touched = false;
        for (int i = 0; i <= 160 && !touched; ++i) {
            Runner().SetPosition(block.position() + block.forward() * (-4 + 0.05f * i));
            for (const Collider* c : solids)
                touched = touched || Overlaps(body.worldBox(), c->worldBox());
        }
        Runner().SetPosition(home);
        Runner().SetRotation(Identity());
        return touched;
    }

    Vec3 home{0, 0, 0};
};

struct Sample {
    float sizeY;
    bool fits;
};

// Inside the band near both ends and in the middle; outside it just past each end and at
// the limit of the drag, where those lie outside the band.
std::vector<Sample> SamplesOf(const BlockOpening& band) {
    constexpr float kInside = 0.01f, kOutside = 0.02f;
    float lo = band.minSizeY, hi = band.maxSizeY;
    std::vector<Sample> out{{lo + kInside, true}, {(lo + hi) / 2, true}, {hi - kInside, true}};
    if (lo - kOutside >= 0.5f) out.insert(out.end(), {{lo - kOutside, false}, {0.5f, false}});
    if (hi + kOutside <= 2.5f) out.insert(out.end(), {{hi + kOutside, false}, {2.5f, false}});
    return out;
}

TEST_F(BlockBandTest, EveryBlockLetsThroughExactlyItsDeclaredBand) {
    const SceneData::Content& content = SceneData::GetContent();
    ASSERT_EQ(content.blocks.size(), content.blockBands.size());
    for (size_t i = 0; i < content.blocks.size(); ++i) {
        const Template& t = content.blocks[i];
        SCOPED_TRACE(t.name);
        std::vector<Node*> copies;
        for (float heading : kHeadings)
            copies.push_back(&CopyBlock(t, static_cast<int>(copies.size() + 10 * i), heading));
        Node& block = *copies.front();
        EXPECT_EQ(block.tag(), "block");
        const BlockOpening* band = block.Get<BlockOpening>();
        ASSERT_NE(band, nullptr) << "every block root carries its band";
        EXPECT_EQ(band->minSizeY, content.blockBands[i].minSizeY);
        EXPECT_EQ(band->maxSizeY, content.blockBands[i].maxSizeY);
        ASSERT_GE(band->minSizeY, 0.5f);
        ASSERT_LE(band->maxSizeY, 2.5f);
        ASSERT_LT(band->minSizeY + 0.05f, band->maxSizeY) << "the band leaves room to aim";

        for (Sample s : SamplesOf(*band)) {
            ShapeTo(s.sizeY);
            EXPECT_EQ(band->Fits(pb().sizeY()), s.fits) << "sizeY " << s.sizeY;
            for (Node* copy : copies)
                EXPECT_EQ(TouchesOnTheWayThrough(*copy), !s.fits)
                    << "sizeY " << s.sizeY << " heading " << HeadingDegrees(copy->rotation());
        }
    }
}

TEST_F(BlockBandTest, TheNeutralShapeFailsAtLeastHalfTheBlocks) {
    ASSERT_EQ(pb().sizeY(), 1.0f);
    const auto& blocks = SceneData::GetContent().blocks;
    int failed = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        Node& copy = CopyBlock(blocks[i], static_cast<int>(i), 0);
        bool touches = TouchesOnTheWayThrough(copy);
        EXPECT_EQ(touches, !copy.Get<BlockOpening>()->Fits(1)) << blocks[i].name;
        failed += touches ? 1 : 0;
    }
    EXPECT_GE(2 * failed, static_cast<int>(blocks.size()));
}

// The four kinds of opening the player meets: squash down, stretch up, stay near neutral,
// squash almost all the way.
TEST(BlockBandKindsTest, TheFourKindsOfOpeningExist) {
    const auto& bands = SceneData::GetContent().blockBands;
    auto any = [&bands](auto kind) {
        for (const SceneData::BlockBand& b : bands)
            if (kind(b)) return true;
        return false;
    };
    EXPECT_TRUE(any([](auto b) { return b.maxSizeY < 1 && b.maxSizeY >= 0.75f; }))
        << "a low wide block: squash down";
    EXPECT_TRUE(any([](auto b) { return b.minSizeY > 1 && b.maxSizeY >= 2; }))
        << "a tall narrow block: stretch up";
    EXPECT_TRUE(any([](auto b) {
        return b.minSizeY > 0.5f && b.minSizeY < 1 && b.maxSizeY > 1 && b.maxSizeY < 2.5f;
    })) << "a middle window: near neutral, closed above and at the sides";
    EXPECT_TRUE(any([](auto b) { return b.maxSizeY < 0.75f; }))
        << "a very low block: squash almost all the way";
}

}  // namespace
