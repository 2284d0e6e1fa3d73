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
    if (glm::dot(n, n) < 1e-12f) return;
    for (Vec3 p : {a, b, c}) {
        m.vertices.push_back({p, glm::normalize(n)});
        m.indices.push_back(static_cast<uint16_t>(m.vertices.size() - 1));
    }
}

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

// --- Merged smooth pieces ---------------------------------------------------------------

MergedMesh& MergedMesh::Ellipsoid(Vec3 centre, Vec3 radii, int slices, int stacks) {
    constexpr float kPi = std::numbers::pi_v<float>;
    const auto base = static_cast<uint16_t>(mesh_.vertices.size());
    for (int i = 0; i <= stacks; ++i) {
        const float phi = kPi * (static_cast<float>(i) / static_cast<float>(stacks) - 0.5f);
        for (int s = 0; s <= slices; ++s) {
            const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(slices);
            const Vec3 unit(std::cos(phi) * std::sin(a), std::sin(phi),
                            std::cos(phi) * std::cos(a));
            // The normal of a stretched sphere: the unit normal divided by the stretch.
            mesh_.vertices.push_back({centre + unit * radii, glm::normalize(unit / radii)});
        }
    }
    const int stride = slices + 1;
    for (int i = 0; i < stacks; ++i)
        for (int s = 0; s < slices; ++s) {
            const auto i0 = static_cast<uint16_t>(base + i * stride + s);
            const auto i1 = static_cast<uint16_t>(i0 + 1);
            const auto j0 = static_cast<uint16_t>(i0 + stride);
            const auto j1 = static_cast<uint16_t>(j0 + 1);
            mesh_.indices.insert(mesh_.indices.end(), {i0, i1, j1, i0, j1, j0});
        }
    return *this;
}

MergedMesh& MergedMesh::Arc(Vec3 centre, Vec3 across, Vec3 up, float bend, float from, float to,
                            float radius) {
    constexpr int kSteps = 10;
    for (int i = 0; i <= kSteps; ++i) {
        const float a = from + (to - from) * static_cast<float>(i) / kSteps;
        const Vec3 at = centre + (across * std::cos(a) + up * std::sin(a)) * bend;
        Ellipsoid(at, Vec3(radius), 8, 6);
    }
    return *this;
}

MergedMesh::Built MergedMesh::Build(std::string name) const {
    Vec3 lo(1e30f), hi(-1e30f);
    for (const Engine::MeshVertex& v : mesh_.vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    Built out;
    if (mesh_.vertices.empty()) return out;
    out.offset = (lo + hi) * 0.5f;
    out.size = glm::max(hi - lo, Vec3(1e-4f));
    Mesh m;
    m.name = std::move(name);
    m.indices = mesh_.indices;
    m.vertices.reserve(mesh_.vertices.size());
    // Into the unit box; the normals lean the other way, so that the renderer's scale by
    // the size turns them back to the pieces' own.
    for (const Engine::MeshVertex& v : mesh_.vertices)
        m.vertices.push_back(
            {(v.position - out.offset) / out.size, glm::normalize(v.normal * out.size)});
    out.mesh = std::make_shared<const Mesh>(std::move(m));
    return out;
}

}  // namespace Project::SceneData
