// What a frame of the world draws, worked out without OpenGL: which items are left out of
// sight, the order the solids are drawn in and the runs that one draw call can take.
#include "render/draw_list.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "support/game_fixture.h"

namespace {

using namespace Engine;

// Capsules (by aspect) and the game's meshes get ids of their own, one per distinct request.
class FakeMeshes : public Render::MeshSource {
  public:
    Render::MeshId Capsule(float aspect) override { return Id(capsules_, aspect); }
    Render::MeshId Custom(const MeshRef& mesh) override { return Id(custom_, mesh.get()); }

  private:
    template <typename K>
    Render::MeshId Id(std::map<K, Render::MeshId>& ids, K key) {
        auto it = ids.find(key);
        if (it == ids.end()) it = ids.emplace(key, Render::kFirstOtherMesh + next_++).first;
        return it->second;
    }
    std::map<float, Render::MeshId> capsules_;
    std::map<const Mesh*, Render::MeshId> custom_;
    Render::MeshId next_ = 0;
};

struct Thing {
    const char* name;
    Vec3 at;
    Vec3 size = Vec3(1);
    MeshShape shape = MeshShape::Box;
    Pattern pattern = Pattern::None;
    Shader shader = Shader::Lit;
};

// A camera at the origin looking along +z (70 degrees of view, fog ending 40 units away) and
// `things` in front of it.
std::function<void(Scene&)> Stage(std::vector<Thing> things, float fogEnd = 40) {
    return [things, fogEnd](Scene& scene) {
        Node& cam = scene.CreateNode("Camera");
        auto& camera = cam.Add<Camera>();
        camera.fogStart = 10;
        camera.fogEnd = fogEnd;
        for (const Thing& t : things) {
            Node& n = scene.CreateNode(t.name);
            n.SetLocalPosition(t.at);
            auto& r = n.Add<MeshRenderer>();
            r.shape = t.shape;
            r.meshSize = t.size;
            auto m = MakeMaterial(t.name, Color{0.5f, 0.5f, 0.5f, 1});
            m->pattern = t.pattern;
            m->shader = t.shader;
            r.SetMaterial(m);
        }
    };
}

// The names of the items' materials, in the list's order.
std::vector<std::string> Names(const std::vector<Render::DrawItem>& items) {
    std::vector<std::string> names;
    for (const auto& item : items)
        names.push_back(item.material ? item.material->name : "?");
    return names;
}

struct Prepared {
    TestSupport::Fixture fixture;
    FakeMeshes meshes;
    Render::DrawList list;
    explicit Prepared(std::vector<Thing> things, float fogEnd = 40)
        : fixture(Stage(std::move(things), fogEnd)) {
        fixture.Load();
        fixture.Frames(1);
        list.Collect(fixture.scene(), nullptr, meshes);
        list.Prepare(9.0f / 16.0f);
    }
};

struct CullCase {
    const char* what;
    Thing thing;
    bool drawn;
};

class Culling : public testing::TestWithParam<CullCase> {};

// Left out: what lies wholly outside the view's frustum or wholly beyond the fog's end;
// kept: whatever reaches into both, however little.
TEST_P(Culling, LeavesOutWhatCannotBeSeen) {
    const CullCase& c = GetParam();
    for (Shader shader : {Shader::Lit, Shader::Ghost}) {
        Thing thing = c.thing;
        thing.shader = shader;
        Prepared p({thing});
        const auto& list = shader == Shader::Ghost ? p.list.transparent() : p.list.opaque();
        EXPECT_EQ(list.size(), c.drawn ? 1u : 0u)
            << c.what << (shader == Shader::Ghost ? " (ghost)" : " (solid)");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Items, Culling,
    testing::Values(
        CullCase{"ahead", {"a", Vec3(0, 0, 10)}, true},
        CullCase{"behind the camera", {"a", Vec3(0, 0, -5)}, false},
        CullCase{"far to the side", {"a", Vec3(30, 0, 10)}, false},
        CullCase{"just reaching in from the side", {"a", Vec3(8, 0, 10), Vec3(10)}, true},
        CullCase{"above the view", {"a", Vec3(0, 40, 10)}, false},
        CullCase{"beyond the fog", {"a", Vec3(0, 0, 45)}, false},
        CullCase{
            "past the fog's end but reaching back into it", {"a", Vec3(0, 0, 44), Vec3(12)}, true},
        CullCase{"beyond the far clip", {"a", Vec3(0, 0, 260)}, false}),
    [](const testing::TestParamInfo<CullCase>& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    });

// Without fog, only the frustum decides: far things stay until the far clip.
TEST(DrawList, WithoutFogFarThingsStayUntilTheFarClip) {
    Prepared p({{"near", Vec3(0, 0, 5)}, {"far", Vec3(0, 0, 150)}}, /*fogEnd=*/0);
    EXPECT_EQ(Names(p.list.opaque()), (std::vector<std::string>{"near", "far"}));
}

// Solids of one program go near to far, so hidden surfaces fail the depth test before they
// are shaded; a program's group comes whole, whatever the distances in the next one.
TEST(DrawList, SolidsGoByProgramThenNearToFar) {
    Prepared p({{"plain far", Vec3(0, 0, 20)},
                {"striped near", Vec3(0, 0, 3), Vec3(1), MeshShape::Box, Pattern::Stripes},
                {"plain near", Vec3(0, 0, 4)},
                {"plain middle", Vec3(1, 0, 12)},
                {"striped far", Vec3(0, 0, 25), Vec3(1), MeshShape::Box, Pattern::Stripes}});
    EXPECT_EQ(Names(p.list.opaque()),
              (std::vector<std::string>{"plain near", "plain middle", "plain far", "striped near",
                                        "striped far"}));
}

// Translucent things go far to near, so each blends over what lies behind it.
TEST(DrawList, TranslucentThingsGoFarToNear) {
    Prepared p({{"near", Vec3(0, 0, 4), Vec3(1), MeshShape::Box, Pattern::None, Shader::Ghost},
                {"far", Vec3(0, 0, 20), Vec3(1), MeshShape::Box, Pattern::None, Shader::Ghost},
                {"middle", Vec3(0, 0, 9), Vec3(1), MeshShape::Box, Pattern::None, Shader::Ghost}});
    EXPECT_EQ(Names(p.list.transparent()), (std::vector<std::string>{"far", "middle", "near"}));
    EXPECT_TRUE(p.list.opaque().empty());
}

// A batch is a run of solids that one program draws with one mesh, in one draw call: the
// solids of one mesh come together (near to far among themselves) whatever lies between
// them, a change of mesh or of program starts a new batch, and the batches cover the list in
// order.
TEST(DrawList, BatchesAreRunsOfOneProgramAndMesh) {
    Prepared p({{"box 1", Vec3(0, 0, 3)},
                {"box 2", Vec3(0, 0, 4)},
                {"ball", Vec3(0, 0, 5), Vec3(1), MeshShape::Sphere},
                {"box 3", Vec3(0, 0, 6)},
                {"pill 1", Vec3(0, 0, 7), Vec3(1, 3, 1), MeshShape::Capsule},
                {"pill 2", Vec3(0, 0, 8), Vec3(1, 3, 1), MeshShape::Capsule},
                {"fat pill", Vec3(0, 0, 9), Vec3(1, 1.5f, 1), MeshShape::Capsule},
                {"striped box", Vec3(0, 0, 10), Vec3(1), MeshShape::Box, Pattern::Stripes}});
    const auto& items = p.list.opaque();
    ASSERT_EQ(items.size(), 8u);
    std::vector<std::vector<std::string>> runs;
    size_t next = 0;
    for (const Render::Batch& b : p.list.OpaqueBatches()) {
        EXPECT_EQ(b.first, next) << "batches cover the list in order";
        next = b.first + b.count;
        std::vector<std::string> run;
        for (size_t i = b.first; i < b.first + b.count; ++i)
            run.push_back(items[i].material->name);
        runs.push_back(run);
    }
    EXPECT_EQ(next, items.size());
    EXPECT_EQ(runs, (std::vector<std::vector<std::string>>{{"box 1", "box 2", "box 3"},
                                                           {"ball"},
                                                           {"pill 1", "pill 2"},
                                                           {"fat pill"},
                                                           {"striped box"}}));
}

// Solids at least two units nearer than the character turn see-through when they reach the
// camera's height or stand in the line of sight to its body; a bar beside that line, the
// floor under the character and a wall around it stay solid.
TEST(DrawList, WhatHidesTheCharacterFades) {
    // The camera at the origin looks along +z, down at a character 4 units below it.
    auto stage = [](Scene& scene) {
        Stage({{"bar in the way", Vec3(0, -2.8f, 7), Vec3(3, 0.4f, 0.4f)},
               {"bar beside", Vec3(2.2f, -2.8f, 7), Vec3(3, 0.4f, 0.4f)},
               {"floor", Vec3(0, -5.1f, 8), Vec3(3, 0.2f, 12)},
               {"bar just before it", Vec3(0, -3.8f, 9.5f), Vec3(4, 0.6f, 0.4f)},
               {"post at the camera's height", Vec3(1.5f, -1, 7), Vec3(0.3f, 3, 0.3f)}})(scene);
        Node& runner = scene.CreateNode("runner");
        runner.SetLocalPosition(Vec3(0, -4, 10));
        Node& figure = scene.CreateNode("figure");
        figure.SetParent(&runner, false);
        auto& skin = figure.Add<SkinnedMeshRenderer>();
        skin.meshOffset = Vec3(0);
        skin.SetMaterial(MakeMaterial("runner", Color{1, 0.5f, 0.2f, 1}));
        // A long part of its own, reaching far towards the camera, stays solid.
        Node& pole = scene.CreateNode("pole");
        pole.SetParent(&runner, false);
        pole.SetLocalPosition(Vec3(0, 0.4f, 0));
        auto& r = pole.Add<MeshRenderer>();
        r.meshSize = Vec3(0.2f, 0.2f, 4.8f);
        r.SetMaterial(MakeMaterial("its own pole", Color{1, 1, 1, 1}));
    };
    TestSupport::Fixture fixture(stage);
    fixture.Load();
    fixture.Frames(1);
    FakeMeshes meshes;
    Render::DrawList list;
    list.Collect(fixture.scene(), nullptr, meshes);
    list.Prepare(9.0f / 16.0f);
    std::map<std::string, float> faded;
    for (const auto& item : list.transparent())
        if (item.look == Render::Look::Fade) faded[item.material->name] = item.color.w;
    EXPECT_EQ(faded.count("bar in the way"), 1u);
    EXPECT_EQ(faded.count("post at the camera's height"), 1u);
    for (const char* solid : {"bar beside", "floor", "bar just before it", "its own pole"})
        EXPECT_EQ(faded.count(solid), 0u) << solid;
    for (const auto& [name, alpha] : faded)
        EXPECT_LT(alpha, 1.0f) << name;
    const auto solids = Names(list.opaque());
    for (const char* solid : {"bar beside", "floor", "bar just before it", "its own pole"})
        EXPECT_NE(std::find(solids.begin(), solids.end(), solid), solids.end()) << solid;
}

}  // namespace
