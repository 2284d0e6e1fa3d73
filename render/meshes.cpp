#include "render/meshes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Render {

using Engine::Vec3;

namespace {

constexpr float kTau = 2 * std::numbers::pi_v<float>;

uint16_t Add(MeshData& m, Vec3 p, Vec3 n) {
    m.vertices.push_back({p, glm::normalize(n)});
    return static_cast<uint16_t>(m.vertices.size() - 1);
}

// A flat triangle: its normal from the winding (counter-clockwise seen from outside).
void FlatTriangle(MeshData& m, Vec3 a, Vec3 b, Vec3 c) {
    Vec3 n = glm::cross(b - a, c - a);
    if (glm::dot(n, n) < 1e-12f) return;
    for (Vec3 p : {a, b, c})
        m.indices.push_back(Add(m, p, n));
}

void FlatQuad(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    FlatTriangle(m, a, b, c);
    FlatTriangle(m, a, c, d);
}

// Rings of a surface of revolution about y: ring r has `slices + 1` vertices (the seam is
// doubled) at height y(r) and radius rad(r), with the given normals.
struct Ring {
    float y, radius, normalY, normalR;
};

void Revolve(MeshData& m, const std::vector<Ring>& rings, int slices) {
    auto base = static_cast<uint16_t>(m.vertices.size());
    for (const Ring& r : rings)
        for (int s = 0; s <= slices; ++s) {
            float a = kTau * s / slices;
            Vec3 dir(std::sin(a), 0, std::cos(a));
            Add(m, Vec3(dir.x * r.radius, r.y, dir.z * r.radius),
                Vec3(dir.x * r.normalR, r.normalY, dir.z * r.normalR));
        }
    int stride = slices + 1;
    for (size_t r = 0; r + 1 < rings.size(); ++r)
        for (int s = 0; s < slices; ++s) {
            auto i0 = static_cast<uint16_t>(base + r * stride + s);
            auto i1 = static_cast<uint16_t>(i0 + 1);
            auto j0 = static_cast<uint16_t>(i0 + stride);
            auto j1 = static_cast<uint16_t>(j0 + 1);
            // Rings run from the bottom up; seen from outside, s grows to the right.
            m.indices.insert(m.indices.end(), {i0, i1, j1, i0, j1, j0});
        }
}

// A flat disc at height y facing up (+1) or down (-1).
void Cap(MeshData& m, float y, float radius, float facing, int slices) {
    uint16_t centre = Add(m, Vec3(0, y, 0), Vec3(0, facing, 0));
    auto first = static_cast<uint16_t>(m.vertices.size());
    for (int s = 0; s <= slices; ++s) {
        float a = kTau * s / slices;
        Add(m, Vec3(std::sin(a) * radius, y, std::cos(a) * radius), Vec3(0, facing, 0));
    }
    for (int s = 0; s < slices; ++s) {
        auto a = static_cast<uint16_t>(first + s), b = static_cast<uint16_t>(first + s + 1);
        if (facing > 0)
            m.indices.insert(m.indices.end(), {centre, a, b});
        else
            m.indices.insert(m.indices.end(), {centre, b, a});
    }
}

}  // namespace

MeshData BuildBox() {
    MeshData m;
    const float h = 0.5f;
    // Each face: its normal axis and two in-plane axes ordered so that u x v = normal.
    const Vec3 normals[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (Vec3 n : normals) {
        // Two in-plane axes with u x v = n, so the quad below winds counter-clockwise.
        Vec3 u = std::abs(n.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
        Vec3 v = glm::cross(n, u);
        Vec3 c = n * h;
        FlatQuad(m, c - u * h - v * h, c + u * h - v * h, c + u * h + v * h, c - u * h + v * h);
    }
    return m;
}

MeshData BuildSphere(int slices, int stacks) {
    MeshData m;
    std::vector<Ring> rings;
    for (int i = 0; i <= stacks; ++i) {
        float phi = std::numbers::pi_v<float> * (static_cast<float>(i) / stacks - 0.5f);
        float y = std::sin(phi), r = std::cos(phi);
        rings.push_back({y * 0.5f, r * 0.5f, y, r});
    }
    Revolve(m, rings, slices);
    return m;
}

MeshData BuildCapsule(float aspect, int slices, int capStacks) {
    if (!(aspect > 1)) return BuildSphere(slices, capStacks * 2 + 2);
    MeshData m;
    // Length `aspect` diameters squeezed to height 1: the radius across stays 0.5, each
    // cap is 0.5 / aspect high. Rings run from the bottom pole to the top pole; the two
    // equator rings bound the straight middle.
    float capH = 0.5f / aspect, bodyHalf = 0.5f - capH;
    std::vector<Ring> rings;
    for (float centre : {-bodyHalf, bodyHalf})
        for (int i = 0; i <= capStacks; ++i) {
            float t = static_cast<float>(i) / capStacks;
            float phi = std::numbers::pi_v<float> / 2 * (centre < 0 ? t - 1 : t);
            float y = std::sin(phi), r = std::cos(phi);
            // The normal of a squeezed sphere: y scaled by the inverse of the squeeze.
            rings.push_back({centre + y * capH, r * 0.5f, y * 0.5f / capH, r});
        }
    Revolve(m, rings, slices);
    return m;
}

MeshData BuildCylinder(int slices) {
    MeshData m;
    Revolve(m, {{-0.5f, 0.5f, 0, 1}, {0.5f, 0.5f, 0, 1}}, slices);
    Cap(m, 0.5f, 0.5f, 1, slices);
    Cap(m, -0.5f, 0.5f, -1, slices);
    return m;
}

MeshData BuildCone(int slices) {
    MeshData m;
    // The side's normal leans up by the slope: radius 0.5 over height 1. The tip is a ring
    // of radius 0 whose slivers carry the side's normals.
    Revolve(m, {{-0.5f, 0.5f, 0.5f, 1}, {0.5f, 0, 0.5f, 1}}, slices);
    Cap(m, -0.5f, 0.5f, -1, slices);
    return m;
}

}  // namespace Render
