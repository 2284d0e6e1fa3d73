// The world round the track: drawn only (no node, no collider: the scene's state is the same
// with it as without), dressed in the theme of the level's band, and the floor's and kerbs'
// patterns running on from one segment to the next.
#include "game/flow/scenery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/media.h"
#include "game/base/keys.h"
#include "game/scene/content.h"
#include "game/scene/themes.h"
#include "game/track/ground.h"
#include "support/game_fixture.h"

namespace {

using namespace Engine;
using Project::SceneData::ThemeOfLevel;
using Project::Track::Ground;

// Every node's name and position, depth first: what the scene's state hash reads of a node.
void Describe(const Node& node, std::string& out) {
    const Vec3 p = node.localPosition();
    out += node.name() + " " + std::to_string(p.x) + "," + std::to_string(p.y) + "," +
           std::to_string(p.z) + (node.activeSelf() ? "\n" : " off\n");
    for (const Node* child : node.children())
        Describe(*child, out);
}

std::string SceneAfterFrames(bool drawn, uint64_t seed) {
    TestSupport::Fixture fx(TestSupport::OneLevel(12, 8), seed);
    fx.runtime().drawn = drawn;
    fx.Load(Project::SceneData::kGameScene);
    fx.Frames(3);
    // The track and the camera carry the scenery (the character's idle pose moves only where
    // it is drawn, and is not the scenery's).
    std::string out;
    for (const Node* root : fx.scene().roots())
        if (root->name() == "Track" || root->name() == "Camera") Describe(*root, out);
    return out;
}

int CustomMeshes(const Node& node) {
    int n = 0;
    for (const MeshRenderer* m : node.GetAll<MeshRenderer>())
        n += m->shape == MeshShape::Custom;
    for (const Node* child : node.children())
        n += CustomMeshes(*child);
    return n;
}

TEST(SceneryTest, DressesEverySegmentWithoutAddingANode) {
    EXPECT_EQ(SceneAfterFrames(true, 4), SceneAfterFrames(false, 4));

    TestSupport::Fixture fx(TestSupport::OneLevel(12, 8), 4);
    fx.runtime().drawn = true;
    fx.Load(Project::SceneData::kGameScene);
    fx.Frames(2);
    ASSERT_NE(Ground::instance(), nullptr);
    for (const Node* segment : Ground::instance()->node().children()) {
        const Node* floor = segment->FindChild("floor");
        ASSERT_NE(floor, nullptr) << segment->name();
        EXPECT_GE(CustomMeshes(*floor), 2) << segment->name() << ": props beside it";
    }
}

TEST(SceneryTest, EachBandOfLevelsHasItsOwnWorldAndEndlessOneOfItsOwn) {
    using Project::SceneData::EndlessTheme;
    using Project::SceneData::kLevelsPerTheme;
    const auto& first = ThemeOfLevel(0);
    EXPECT_EQ(&ThemeOfLevel(kLevelsPerTheme - 1), &first);
    EXPECT_NE(&ThemeOfLevel(kLevelsPerTheme), &first);
    EXPECT_NE(ThemeOfLevel(19).props, first.props) << "the last level looks unlike the first";
    EXPECT_NE(ThemeOfLevel(19).ground, first.ground);
    for (int level = 0; level < 20; ++level)
        EXPECT_NE(EndlessTheme().props, ThemeOfLevel(level).props) << level;

    // The land below follows the camera in the band's colour.
    for (int level : {0, 19}) {
        TestSupport::Fixture fx(TestSupport::OneLevel(6, 8));
        fx.store().SetInt(Project::Base::StoreKey::kLevel, level);
        fx.Load(Project::SceneData::kGameScene);
        fx.Frames(1);
        bool found = false;
        for (const Node* root : fx.scene().roots())
            if (root->name() == "Camera")
                for (const MeshRenderer* m : root->GetAll<MeshRenderer>())
                    found |= m->material() && m->material()->color == ThemeOfLevel(level).ground;
        EXPECT_TRUE(found) << "level " << level;
    }
}

// Where one tile of floor ends and the next begins, the pattern's coordinate along the track
// (the tile's own z, moved by its material's shift) is the same on both sides, modulo the
// pattern's repeat: the bands run on across the join.
TEST(SceneryTest, FloorAndKerbPatternsRunOnAcrossSegmentJoins) {
    const auto& content = Project::SceneData::GetContent();
    struct Edge {
        Vec3 at;
        float coordinate;
    };
    for (uint64_t seed : {1, 2, 3, 4, 5, 6}) {
        TestSupport::Fixture fx(TestSupport::OneLevel(30, 8), seed);
        fx.runtime().drawn = true;
        fx.Load(Project::SceneData::kGameScene);
        fx.Frames(2);
        for (const MaterialRef& running : {content.runningFloor, content.runningKerb}) {
            const float repeat = running->patternScale;
            std::vector<Edge> starts, ends;
            for (const Node* segment : Ground::instance()->node().children())
                for (const Node* tile : segment->FindChild("floor")->children())
                    for (const MeshRenderer* m : tile->GetAll<MeshRenderer>()) {
                        if (!m->material() || m->material()->name != running->name) continue;
                        if (m->shape != MeshShape::Box) continue;  // straight pieces
                        const float half = m->meshSize.z / 2, shift = m->material()->patternShift.z;
                        const Vec3 x = m->meshOffset;
                        const Mat4& w = tile->worldMatrix();
                        starts.push_back({Vec3(w * Vec4(x - Vec3(0, 0, half), 1)), -half + shift});
                        ends.push_back({Vec3(w * Vec4(x + Vec3(0, 0, half), 1)), half + shift});
                    }
            int joins = 0;
            for (const Edge& e : ends)
                for (const Edge& s : starts) {
                    if (glm::length(e.at - s.at) > 1e-3f) continue;
                    ++joins;
                    const float gap = std::fmod(std::abs(e.coordinate - s.coordinate), repeat);
                    EXPECT_LT(std::min(gap, repeat - gap), 1e-3f)
                        << running->name << ", seed " << seed << ": at " << e.at.x << ", "
                        << e.at.z;
                }
            EXPECT_GT(joins, 2) << running->name << ", seed " << seed;
        }
    }
}

}  // namespace
