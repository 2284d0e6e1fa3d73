/*
 * Builds triangle meshes in code, in two styles. Flat-shaded shapes give each corner of a triangle
 * its own vertex with the face's normal, so facets keep hard edges; smooth pieces share vertices
 * between neighbouring triangles and carry curved normals. The two merging classes append each
 * shape to one growing mesh, and their last step, Finish or Build, copies it into a unit box round
 * the origin and returns the centre and size that restore it. The gem, pit and ground grid already
 * lie within such a box and are each built once, on first request.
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
    // The cross product is as long as twice the triangle's area, so the test below drops collapsed
    // triangles before normalize would divide by a length near zero.
    const Vec3 n = glm::cross(b - a, c - a);
    if (glm::dot(n, n) < 1e-12f) return;
    for (Vec3 p : {a, b, c}) {
        m.vertices.push_back({p, glm::normalize(n)});
        m.indices.push_back(static_cast<uint16_t>(m.vertices.size() - 1));
    }
}

// Split along the a-c diagonal: the corners must be planar, convex and in winding order for both
// halves to face the same way.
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
        // The half step makes facets rather than corners face the axes: corner 0 is at 22.5
        // degrees and corner 7 at 337.5, so the side between them is centred on +z.
        const float a = kTau * (static_cast<float>(i) + 0.5f) / kSides;
        return Vec3(std::sin(a) * r, y, std::cos(a) * r);
    };
    for (int i = 0; i < kSides; ++i) {
        const Vec3 g0 = at(i, 0.5f, girdleY), g1 = at(i + 1, 0.5f, girdleY);
        const Vec3 t0 = at(i, tableR, tableY), t1 = at(i + 1, tableR, tableY);
        FlatTriangle(m, table, t0, t1);  // the table, one slice at a time
        FlatQuad(m, g0, g1, t1, t0);     // crown facet
        // g1 comes before g0 because this facet is seen from below; the table's order would turn
        // its normal inwards.
        FlatTriangle(m, tip, g1, g0);    // pavilion facet
    }
    return m;
}

// The inside of an open-topped box: four walls and a floor, every face turned inwards.
Mesh BuildPit() {
    Mesh m;
    m.name = "pit";
    const float h = 0.5f;
    const Vec3 c[8] = {{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h},
                       {-h, h, -h},  {h, h, -h},  {h, h, h},  {-h, h, h}};
    // Corners 0 to 3 go round the bottom and 4 to 7 stand above them; no quad spans 4 to 7, which
    // leaves the top open.
    FlatQuad(m, c[0], c[3], c[2], c[1]);  // the floor, facing up
    FlatQuad(m, c[0], c[1], c[5], c[4]);  // the near wall, facing +z
    FlatQuad(m, c[2], c[3], c[7], c[6]);  // the far wall, facing -z
    FlatQuad(m, c[3], c[0], c[4], c[7]);  // the left wall, facing +x
    FlatQuad(m, c[1], c[2], c[6], c[5]);  // the right wall, facing -x
    return m;
}

}  // namespace

void MeshMerger::Triangle(Vec3 a, Vec3 b, Vec3 c) {
    const Vec3 n = glm::cross(b - a, c - a);
    // Indices are 16 bits wide, so a triangle that would take the mesh past 65535 vertices is
    // dropped silently: 21845 triangles fit.
    if (glm::dot(n, n) < 1e-12f || mesh_.vertices.size() + 3 > 65535) return;
    for (Vec3 p : {a, b, c}) {
        mesh_.vertices.push_back({p, glm::normalize(n)});
        mesh_.indices.push_back(static_cast<uint16_t>(mesh_.vertices.size() - 1));
    }
}

void MeshMerger::Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    Triangle(a, b, c);
    Triangle(a, c, d);
}

// `size` is the full extent, halved here, and the yaw turns the box about its own centre. Its
// components must be positive, since a single negative one mirrors the corners and turns the faces
// inwards.
void MeshMerger::Box(Vec3 centre, Vec3 size, float yawDeg) {
    const Engine::Quat turn = Engine::AngleAxis(yawDeg, Engine::kUp);
    Vec3 c[8];
    for (int i = 0; i < 8; ++i)
        c[i] = centre +
               turn * (0.5f * size *
                       Vec3(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f));
    // Corners by bits: x 1, y 2, z 4. Each face counter-clockwise seen from outside.
    Quad(c[0], c[4], c[6], c[2]);  // -x
    Quad(c[1], c[3], c[7], c[5]);  // +x
    Quad(c[0], c[1], c[5], c[4]);  // -y
    Quad(c[2], c[6], c[7], c[3]);  // +y
    Quad(c[0], c[2], c[3], c[1]);  // -z
    Quad(c[4], c[5], c[7], c[6]);  // +z
}

void MeshMerger::Column(Vec3 base, float height, float bottom, float top, int sides) {
    constexpr float kTau = 2 * std::numbers::pi_v<float>;
    const Vec3 up(0, height, 0);
    auto ring = [&](int i, float r) {
        const float a = kTau * static_cast<float>(i) / static_cast<float>(sides);
        return Vec3(std::sin(a) * r, 0, std::cos(a) * r);
    };
    for (int i = 0; i < sides; ++i) {
        const Vec3 b0 = base + ring(i, bottom), b1 = base + ring(i + 1, bottom);
        const Vec3 t0 = base + up + ring(i, top), t1 = base + up + ring(i + 1, top);
        // With a top radius of 0 the upper ring shrinks to a point, so one triangle per side
        // replaces the quad and the cap slice.
        if (top > 0) {
            Quad(b0, b1, t1, t0);
            Triangle(base + up, t0, t1);
        } else {
            Triangle(b0, b1, base + up);
        }
        Triangle(base, b1, b0);
    }
}

void MeshMerger::Ball(Vec3 centre, Vec3 radii, int sides) {
    constexpr float kPi = std::numbers::pi_v<float>;
    // Half as many rings as sides keeps the angular steps equal: 8 sides give 4 rings, both in
    // steps of 45 degrees. Two is the least that gives the top and bottom poles a row each.
    const int rings = std::max(2, sides / 2);
    auto at = [&](int ring, int i) {
        const float polar = kPi * static_cast<float>(ring) / static_cast<float>(rings);
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(sides);
        return centre + radii * Vec3(std::sin(polar) * std::sin(a), std::cos(polar),
                                     std::sin(polar) * std::cos(a));
    };
    for (int r = 0; r < rings; ++r)
        for (int i = 0; i < sides; ++i) {
            // In the first row a and d meet at the top pole and in the last row b and c meet at
            // the bottom one, so those rows need one triangle per side.
            const Vec3 a = at(r, i), b = at(r + 1, i), c = at(r + 1, i + 1), d = at(r, i + 1);
            if (r == 0)
                Triangle(a, b, c);
            else if (r == rings - 1)
                Triangle(a, b, d);
            else
                Quad(a, b, c, d);
        }
}

// The caps are fans from corner 0, which is why the footprint must be convex: 4 corners give 2
// triangles per cap. `top` must be above `bottom`, as the caps face fixed directions.
void MeshMerger::Prism(const std::vector<Engine::Vec2>& footprint, float bottom, float top) {
    const size_t n = footprint.size();
    if (n < 3) return;
    auto at = [&](size_t i, float y) { return Vec3(footprint[i % n].x, y, footprint[i % n].y); };
    Vec3 middle(0);
    for (size_t i = 0; i < n; ++i)
        middle += at(i, (bottom + top) / 2) / static_cast<float>(n);
    // Each face turned to face `out`, whichever way round the footprint goes.
    auto facing = [this](Vec3 a, Vec3 b, Vec3 c, Vec3 out) {
        if (glm::dot(glm::cross(b - a, c - a), out) < 0) std::swap(b, c);
        Triangle(a, b, c);
    };
    for (size_t i = 1; i + 1 < n; ++i) {
        facing(at(0, top), at(i, top), at(i + 1, top), Vec3(0, 1, 0));
        facing(at(0, bottom), at(i, bottom), at(i + 1, bottom), Vec3(0, -1, 0));
    }
    for (size_t i = 0; i < n; ++i) {
        // From the prism's middle to the centre of side i, taken as the midpoint of its diagonal.
        const Vec3 out = (at(i, bottom) + at(i + 1, top)) * 0.5f - middle;
        facing(at(i, bottom), at(i + 1, bottom), at(i + 1, top), out);
        facing(at(i, bottom), at(i + 1, top), at(i, top), out);
    }
}

MeshMerger::Fitted MeshMerger::Finish(std::string name) const {
    Vec3 lo(1e30f), hi(-1e30f);
    for (const auto& v : mesh_.vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    // Without vertices the bounds are still at their inverted start values; the result is then a
    // mesh with no vertices, placed at the origin.
    if (mesh_.vertices.empty()) lo = hi = Vec3(0);
    // The minimum size keeps a flat mesh from dividing by zero below. Bounds of 2 and 6 on an axis
    // give centre 4 and size 4, and so map to -0.5 and 0.5.
    const Vec3 centre = (lo + hi) * 0.5f, size = glm::max(hi - lo, Vec3(1e-3f));
    Mesh m = mesh_;
    m.name = std::move(name);
    // Drawn scaled by `size`: the normals of the unit copy lean the other way.
    for (auto& v : m.vertices) {
        v.position = (v.position - centre) / size;
        // For size (2, 1, 1) a normal along (1, 1, 0) is stored along (2, 1, 0); dividing by the
        // size when drawing gives (1, 1, 0) again.
        v.normal = glm::normalize(v.normal * size);
    }
    return {std::make_shared<const Mesh>(std::move(m)), centre, size};
}

std::vector<Engine::Vec2> ClipPolygon(const std::vector<Engine::Vec2>& polygon, Engine::Vec2 normal,
                                      float limit) {
    std::vector<Engine::Vec2> out;
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i) {
        const Engine::Vec2 a = polygon[i], b = polygon[(i + 1) % n];
        const float da = glm::dot(normal, a) - limit, db = glm::dot(normal, b) - limit;
        if (da <= 0) out.push_back(a);
        // The signs differ here, so the fraction lies between 0 and 1: da -0.25 and db 0.75 cut a
        // quarter of the way along. The strict tests skip a corner on the line, which is already
        // kept above and would appear twice.
        if ((da < 0 && db > 0) || (da > 0 && db < 0)) out.push_back(a + (b - a) * (da / (da - db)));
    }
    return out.size() >= 3 ? out : std::vector<Engine::Vec2>{};
}

// A flat square facing up, in `cells` x `cells` quads: the renderer works the fog out at the
// corners, so a plane that reaches into the fog needs corners all over it.
Mesh BuildGrid(int cells) {
    Mesh m;
    m.name = "grid";
    const float step = 1.0f / static_cast<float>(cells);
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j) {
            const float x0 = -0.5f + step * static_cast<float>(i), x1 = x0 + step;
            const float z0 = -0.5f + step * static_cast<float>(j), z1 = z0 + step;
            FlatQuad(m, Vec3(x0, 0, z0), Vec3(x0, 0, z1), Vec3(x1, 0, z1), Vec3(x1, 0, z0));
        }
    return m;
}

const Engine::MeshRef& GroundGridMesh() {
    // 40 cells make 40 x 40 x 6 = 9600 vertices, well within 16-bit indices.
    static const Engine::MeshRef mesh = std::make_shared<const Mesh>(BuildGrid(40));
    return mesh;
}

const Engine::MeshRef& PitMesh() {
    static const Engine::MeshRef mesh = std::make_shared<const Mesh>(BuildPit());
    return mesh;
}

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
        // The last column repeats the first one's positions to close the seam, so a row holds
        // slices + 1 vertices: the defaults make 15 x 11 = 165.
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
    // The tube is a chain of 11 balls, so `radius` must be well above a twentieth of the arc's
    // length or gaps show between them.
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
    // With nothing merged the mesh stays unset, with offset 0 and size 1, unlike
    // MeshMerger::Finish, which still returns a mesh.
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
