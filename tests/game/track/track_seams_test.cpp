// How the track is drawn where its pieces meet: the floor's and kerbs' top faces through a
// curve and into the segments on either side cover each spot once (no two faces in one plane,
// no kerb through another), and the floor is covered wherever the runner can stand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/media.h"
#include "engine/physics.h"
#include "game/scene/content.h"

namespace {

using namespace Engine;

// A top face of the track, flattened onto the ground plane, at height `y`.
struct Top {
    Vec2 a, b, c;
    float y;
};

float Cross(Vec2 u, Vec2 v) {
    return u.x * v.y - u.y * v.x;
}

// Strictly inside: a spot on the edge two triangles of one face share counts for neither.
bool Inside(const Top& t, Vec2 p) {
    constexpr float e = 1e-5f;
    const float d1 = Cross(t.b - t.a, p - t.a), d2 = Cross(t.c - t.b, p - t.b),
                d3 = Cross(t.a - t.c, p - t.c);
    return (d1 > e && d2 > e && d3 > e) || (d1 < -e && d2 < -e && d3 < -e);
}

// The upward faces of every box and custom mesh drawn under `root`.
void CollectTops(const Node& root, std::vector<Top>& out) {
    for (const MeshRenderer* m : root.GetAll<MeshRenderer>()) {
        const Mat4 model = glm::translate(root.worldMatrix(), m->meshOffset) *
                           glm::mat4_cast(m->meshRotation) * glm::scale(Mat4(1), m->meshSize);
        auto world = [&model](Vec3 p) { return Vec3(model * Vec4(p, 1)); };
        if (m->shape == MeshShape::Box) {
            const Vec3 a = world({-0.5f, 0.5f, -0.5f}), b = world({0.5f, 0.5f, -0.5f}),
                       c = world({0.5f, 0.5f, 0.5f}), d = world({-0.5f, 0.5f, 0.5f});
            out.push_back({{a.x, a.z}, {b.x, b.z}, {c.x, c.z}, a.y});
            out.push_back({{a.x, a.z}, {c.x, c.z}, {d.x, d.z}, a.y});
        } else if (m->shape == MeshShape::Custom && m->mesh) {
            const Mesh& mesh = *m->mesh;
            for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
                const Vec3 a = world(mesh.vertices[mesh.indices[i]].position),
                           b = world(mesh.vertices[mesh.indices[i + 1]].position),
                           c = world(mesh.vertices[mesh.indices[i + 2]].position);
                const Vec3 n = glm::cross(b - a, c - a);
                if (glm::length(n) < 1e-9f || n.y < 0.99f * glm::length(n)) continue;
                out.push_back({{a.x, a.z}, {b.x, b.z}, {c.x, c.z}, a.y});
            }
        }
    }
    for (const Node* child : root.children())
        CollectTops(*child, out);
}

// Whether the ground point lies on the floor collider of a leg or a straight (a hair inside
// its edges). The square under each bend of a curve is left out: its corners reach past the
// track's edges, where no runner goes.
bool OnGround(const Node& root, Vec2 p) {
    if (const auto* box = root.Get<BoxCollider>(); box && box->isGround && box->size.z > 7) {
        const Vec3 local = Vec3(glm::inverse(root.worldMatrix()) * Vec4(p.x, 0, p.y, 1));
        if (std::abs(local.x - box->center.x) < box->size.x / 2 - 0.05f &&
            std::abs(local.z - box->center.z) < box->size.z / 2 - 0.05f)
            return true;
    }
    for (const Node* child : root.children())
        if (OnGround(*child, p)) return true;
    return false;
}

TEST(TrackSeamsTest, CurvesAreMitredAndEachSpotOfFloorAndKerbIsDrawnOnce) {
    const auto& c = Project::SceneData::GetContent();
    for (const Template* curve : {&c.curveRight, &c.curveLeft}) {
        SCOPED_TRACE(curve->name);
        MemorySettingsStore store;
        EmbeddedAssets assets(nullptr);
        Runtime rt(store, assets);
        Scene scene(rt);
        // A straight, the curve, and a straight (then the other curve) after it.
        Node& track = scene.CreateNode("track");
        Node* last = &scene.Instantiate(c.straightShort, &track);
        for (const Template* t :
             {curve, &c.straightLong, curve == &c.curveRight ? &c.curveLeft : &c.curveRight}) {
            const Node& anchor = last->child(0);
            last = &scene.Instantiate(*t, anchor.position(), anchor.rotation(), &track);
        }
        std::vector<Top> tops;
        CollectTops(track, tops);
        int doubled = 0, kerbCrossings = 0, bare = 0, probed = 0;
        for (float x = -40; x <= 40; x += 0.17f)
            for (float z = -5; z <= 80; z += 0.17f) {
                const Vec2 p(x, z);
                int floor = 0, kerb = 0;
                for (const Top& t : tops) {
                    if (!Inside(t, p)) continue;
                    if (std::abs(t.y) < 0.004f) ++floor;  // the floor's top
                    if (std::abs(t.y - 0.1f) < 0.004f) ++kerb;
                }
                doubled += floor > 1;
                kerbCrossings += kerb > 1;
                if (OnGround(track, p)) {
                    ++probed;
                    bare += floor + kerb == 0;
                }
            }
        ASSERT_GT(probed, 1000);
        EXPECT_EQ(doubled, 0) << "spots where two floor faces lie in one plane";
        EXPECT_EQ(kerbCrossings, 0) << "spots where two kerbs run through each other";
        EXPECT_EQ(bare, 0) << "spots the runner can stand on with no floor drawn";
    }
}

// An axis-aligned face of a box: its outward axis and sign, the plane it lies in, and its
// rectangle in the other two axes.
struct Face {
    int axis;
    float sign, plane;
    Vec2 lo, hi;
};

// The faces of every unturned box drawn under `node` (positions in `root`'s frame).
void CollectFaces(const Node& node, Vec3 at, std::vector<Face>& out) {
    if (!RotationsEqual(node.localRotation(), Identity())) return;
    at += node.localPosition();
    for (const MeshRenderer* m : node.GetAll<MeshRenderer>()) {
        if (m->shape != MeshShape::Box || !RotationsEqual(m->meshRotation, Identity())) continue;
        const Vec3 c = at + m->meshOffset, h = glm::abs(m->meshSize) * 0.5f;
        for (int axis = 0; axis < 3; ++axis) {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            for (float sign : {-1.0f, 1.0f})
                out.push_back({axis, sign, c[axis] + sign * h[axis], Vec2(c[u] - h[u], c[v] - h[v]),
                               Vec2(c[u] + h[u], c[v] + h[v])});
        }
    }
    for (const Node* child : node.children())
        CollectFaces(*child, at, out);
}

// No two faces of a block or a straight segment lie in one plane facing the same way where
// they overlap (undersides resting on the floor aside): the two would flicker through each other
// (the rim round a wall's opening, a kerb along the floor's side).
TEST(TrackSeamsTest, NoTwoFacesOfABlockOrAStraightShareAPlane) {
    const auto& c = Project::SceneData::GetContent();
    std::vector<const Template*> templates{&c.straightLong, &c.straightShort, &c.start, &c.rails,
                                           &c.finish};
    for (const Template& block : c.blocks)
        templates.push_back(&block);
    MemorySettingsStore store;
    EmbeddedAssets assets(nullptr);
    Runtime rt(store, assets);
    Scene scene(rt);
    for (const Template* t : templates) {
        std::vector<Face> faces;
        CollectFaces(scene.Instantiate(*t), Vec3(0), faces);
        int shared = 0;
        for (size_t i = 0; i < faces.size(); ++i)
            for (size_t j = i + 1; j < faces.size(); ++j) {
                const Face &a = faces[i], &b = faces[j];
                if (a.axis != b.axis || a.sign != b.sign || std::abs(a.plane - b.plane) > 1e-4f)
                    continue;
                // What stands on the floor hides its undersides in the floor's top.
                if (a.axis == 1 && a.sign < 0 && std::abs(a.plane) < 1e-4f) continue;
                const Vec2 lo = glm::max(a.lo, b.lo), hi = glm::min(a.hi, b.hi);
                shared += hi.x - lo.x > 1e-3f && hi.y - lo.y > 1e-3f;
            }
        EXPECT_EQ(shared, 0) << t->name << ": pairs of faces in one plane";
    }
}

}  // namespace
