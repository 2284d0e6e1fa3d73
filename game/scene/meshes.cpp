/*
 * Generates the gem's geometry in code and keeps one shared copy. BuildGem goes around the
 * vertical axis in eight slices and sends each face through FlatTriangle, which appends three
 * vertices of its own per triangle, so neighbouring facets never share a normal. The first GemMesh
 * call runs all of this.
 */
#include "game/scene/meshes.h"

#include <cmath>
#include <numbers>

namespace Project::SceneData {

using Engine::Mesh;
using Engine::Vec3;

namespace {

// A flat triangle: its normal from the winding (counter-clockwise seen from outside).
void FlatTriangle(Mesh& m, Vec3 a, Vec3 b, Vec3 c) {
    const Vec3 n = glm::cross(b - a, c - a);
    // A triangle of almost no area is skipped, because its zero-length cross product cannot be
    // normalized.
    if (glm::dot(n, n) < 1e-12f) return;
    for (Vec3 p : {a, b, c}) {
        m.vertices.push_back({p, glm::normalize(n)});
        // Indices are 16-bit; the gem needs 8 slices x 4 triangles x 3 = 96.
        m.indices.push_back(static_cast<uint16_t>(m.vertices.size() - 1));
    }
}

// Corners run around the outline, counter-clockwise from outside; the cut goes from a to c.
void FlatQuad(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    FlatTriangle(m, a, b, c);
    FlatTriangle(m, a, c, d);
}

Mesh BuildGem() {
    Mesh m;
    m.name = "gem";
    constexpr int kSides = 8;
    constexpr float kTau = 2 * std::numbers::pi_v<float>;
    const float girdleY = 0.12f, tableY = 0.5f, tableR = 0.27f, tipY = -0.5f;
    const Vec3 table(0, tableY, 0), tip(0, tipY, 0);
    auto at = [&](int i, float r, float y) {
        // The half step puts corner 0 at 22.5 degrees, so a flat side faces +z.
        const float a = kTau * (static_cast<float>(i) + 0.5f) / kSides;
        return Vec3(std::sin(a) * r, y, std::cos(a) * r);
    };
    for (int i = 0; i < kSides; ++i) {
        const Vec3 g0 = at(i, 0.5f, girdleY), g1 = at(i + 1, 0.5f, girdleY);
        const Vec3 t0 = at(i, tableR, tableY), t1 = at(i + 1, tableR, tableY);
        FlatTriangle(m, table, t0, t1);  // the table, one slice at a time
        FlatQuad(m, g0, g1, t1, t0);     // crown facet
        FlatTriangle(m, tip, g1, g0);    // pavilion facet
    }
    return m;
}

}  // namespace

const Engine::MeshRef& GemMesh() {
    static const Engine::MeshRef mesh = std::make_shared<const Mesh>(BuildGem());
    return mesh;
}

}  // namespace Project::SceneData
