#include "render/draw_list.h"

#include <algorithm>
#include <cmath>

#include "engine/media.h"
#include "render/patterns.h"
#include "render/world_shaders.h"

namespace Render {

using namespace Engine;
namespace WS = WorldShaders;

namespace {

// The longest axis of `size`; y wins ties, then z.
int LongestAxis(Vec3 size) {
    Vec3 a = glm::abs(size);
    if (a.y >= a.x && a.y >= a.z) return 1;
    return a.z >= a.x ? 2 : 0;
}

// Game time mixed into a stable pseudo-random number in [0, 1) per particle.
float Hash(uint32_t n) {
    n = (n << 13U) ^ n;
    n = n * (n * n * 15731U + 789221U) + 1376312589U;
    return static_cast<float>(n & 0x7fffffffU) / 2147483648.0f;
}

void Grow(ShadowCaster& c, const Mat4& m) {
    Vec3 centre(m[3]);
    Vec3 half = 0.5f * (glm::abs(Vec3(m[0])) + glm::abs(Vec3(m[1])) + glm::abs(Vec3(m[2])));
    c.min = glm::min(c.min, centre - half);
    c.max = glm::max(c.max, centre + half);
}

// The world box round an item's mesh: its centre and half extents.
struct Bounds {
    Vec3 centre, half;
};

Bounds BoundsOf(const DrawItem& item) {
    const Mat4 m = item.base * glm::scale(Mat4(1), item.size);
    return {Vec3(m[3]),
            0.5f * (glm::abs(Vec3(m[0])) + glm::abs(Vec3(m[1])) + glm::abs(Vec3(m[2])))};
}

// Whether the segment from `a` to `b` passes through the box from `lo` to `hi` (slab test).
bool SegmentMeetsBox(Vec3 a, Vec3 b, Vec3 lo, Vec3 hi) {
    float t0 = 0, t1 = 1;
    for (int k = 0; k < 3; ++k) {
        const float d = b[k] - a[k];
        if (std::abs(d) < 1e-6f) {
            if (a[k] < lo[k] || a[k] > hi[k]) return false;
            continue;
        }
        float near = (lo[k] - a[k]) / d, far = (hi[k] - a[k]) / d;
        if (near > far) std::swap(near, far);
        t0 = std::max(t0, near);
        t1 = std::min(t1, far);
        if (t0 > t1) return false;
    }
    return true;
}

}  // namespace

Mat4 AxisTurn(int axis) {
    Mat4 m(1);
    if (axis == 2) {
        m[0] = Vec4(0, 1, 0, 0);
        m[1] = Vec4(0, 0, 1, 0);
        m[2] = Vec4(1, 0, 0, 0);
    } else if (axis == 0) {
        m[0] = Vec4(0, 0, 1, 0);
        m[1] = Vec4(1, 0, 0, 0);
        m[2] = Vec4(0, 1, 0, 0);
    }
    return m;
}

int ThinnestAxis(Vec3 size) {
    Vec3 a = glm::abs(size);
    if (a.x <= a.y && a.x <= a.z) return 0;
    return a.y <= a.z ? 1 : 2;
}

int PatternWork(const DrawItem& item) {
    if (!item.patterned()) return 0;
    const Pattern kind = item.material->pattern;
    return item.mesh == kBoxMesh || Directed(kind) || kind == Pattern::Gradient ? 2 : 1;
}

float DrawList::Pulse(const DrawItem& item) const {
    if (!item.material || item.material->pulse <= 0) return 0;
    double phase = std::fmod(time_ * item.material->pulse, 1.0);
    return 0.5f - 0.5f * static_cast<float>(std::cos(phase * 6.283185307));
}

// --- Collecting ------------------------------------------------------------------------------

void DrawList::Collect(const Scene& scene, const Node* companion, MeshSource& meshes) {
    opaque_.clear();
    transparent_.clear();
    shaded_.clear();
    casters_.clear();
    camera_ = nullptr;
    meshes_ = &meshes;
    haveLight_ = false;
    light_ = Light{};
    view_ = View{};
    time_ = scene.time().time();
    for (const Node* root : scene.roots())
        Visit(*root, -1);
    if (companion) {
        asGhost_ = true;
        Visit(*companion, -1);
        asGhost_ = false;
    }
    meshes_ = nullptr;
}

void DrawList::Visit(const Node& node, int caster) {
    if (!node.activeSelf()) return;
    // A node whose child carries the animated figure is a character: it casts a shadow
    // the size of everything drawn below it.
    if (caster < 0 && static_cast<int>(casters_.size()) < WS::kMaxShadows)
        for (const Node* child : node.children())
            if (child->activeSelf() && child->Get<SkinnedMeshRenderer>()) {
                caster = static_cast<int>(casters_.size());
                casters_.emplace_back();
                break;
            }
    for (const auto& c : node.components()) {
        if (!c->enabled()) continue;
        Component* p = c.get();
        // A companion brings its meshes and figures alone: its scene's light, camera and
        // effects are not this one's.
        if (asGhost_ && !dynamic_cast<MeshRenderer*>(p) && !dynamic_cast<SkinnedMeshRenderer*>(p))
            continue;
        if (auto* m = dynamic_cast<MeshRenderer*>(p))
            AddMesh(*m, caster);
        else if (auto* s = dynamic_cast<SkinnedMeshRenderer*>(p))
            AddFigure(*s, caster);
        else if (auto* fx = dynamic_cast<ParticleEffect*>(p)) {
            if (fx->isPlaying()) AddParticles(*fx);
        } else if (auto* cam = dynamic_cast<Camera*>(p)) {
            if (!camera_) SetView(*cam);
        } else if (auto* l = dynamic_cast<DirectionalLight*>(p); l && !haveLight_) {
            haveLight_ = true;
            light_ = {l->direction(), Rgb(l->color), Rgb(l->ambient), Rgb(l->groundAmbient)};
        }
    }
    for (const Node* child : node.children())
        Visit(*child, caster);
}

void DrawList::Push(const Mat4& node, Vec3 offset, Quat turn, Vec3 size, int axis, MeshId mesh,
                    const MaterialRef& mat, float specular) {
    Color c = mat ? mat->color : Color{};
    Shader shader = mat ? mat->shader : Shader::Lit;
    if (mat) specular = std::max(specular, mat->specular);
    Mat4 base = glm::translate(node, offset);
    if (!RotationsEqual(turn, Identity())) base *= glm::mat4_cast(turn);
    DrawItem item{base,
                  size,
                  axis,
                  mesh,
                  Vec4(c.r, c.g, c.b, c.a),
                  shader == Shader::Ghost || asGhost_ ? Look::Ghost : Look::Solid,
                  specular};
    // An unlit material shows its colour as it is: all glow, no light.
    item.emission = shader == Shader::Unlit ? 1.0f : mat ? mat->emission : 0.0f;
    item.offset = offset;
    item.turn = turn;
    item.material = mat.get();
    if (item.look == Look::Ghost)
        transparent_.push_back(item);
    else
        opaque_.push_back(item);
}

// The unit mesh of `shape` for a mesh of `size`, and the node axis it runs along.
MeshId DrawList::Shape(const MeshRenderer* r, MeshShape shape, Vec3 size, int along, int& axis) {
    axis = 1;
    const bool given = along >= 0 && along <= 2;
    switch (shape) {
        case MeshShape::Sphere:
            return kSphereMesh;
        case MeshShape::Capsule: {
            axis = given ? along : LongestAxis(size);
            Vec3 s = glm::abs(size);
            float across = std::max(axis == 0 ? s.y : s.x, axis == 2 ? s.y : s.z);
            return meshes_->Capsule(across > 0 ? s[axis] / across : 1);
        }
        case MeshShape::Cylinder:
            axis = given ? along : LongestAxis(size);
            return kCylinderMesh;
        case MeshShape::Cone:
            axis = given ? along : 1;
            return kConeMesh;
        case MeshShape::Custom:
            if (r && r->mesh && !r->mesh->indices.empty()) return meshes_->Custom(r->mesh);
            break;
        case MeshShape::Box:
            break;
    }
    return kBoxMesh;
}

void DrawList::AddMesh(const MeshRenderer& r, int caster) {
    const Mat4& node = r.node().worldMatrix();
    int axis = 1;
    const MeshId m = Shape(&r, r.shape, r.meshSize, r.meshAxis, axis);
    Push(node, r.meshOffset, r.meshRotation, r.meshSize, axis, m, r.material(), 0.0f);
    if (caster >= 0)
        Grow(casters_[static_cast<size_t>(caster)],
             glm::translate(node, r.meshOffset) * glm::scale(Mat4(1), r.meshSize));
}

// A figure with bones: one shape per bone at the bone's node. Without bones: a pair of round
// feet side by side (across its local z) in its bounds.
void DrawList::AddFigure(const SkinnedMeshRenderer& r, int caster) {
    const auto& slots = r.materials();
    static const MaterialRef kNone;
    for (const SkinnedMeshRenderer::Bone& bone : r.bones) {
        const Node* n = bone.node.get();
        if (!n || !n->activeInHierarchy()) continue;
        int axis = 1;
        const MeshId m = Shape(nullptr, bone.shape, bone.size, -1, axis);
        auto slot = static_cast<size_t>(std::max(bone.materialSlot, 0));
        Push(n->worldMatrix(), bone.offset, Identity(), bone.size, axis, m,
             slot < slots.size() ? slots[slot] : kNone, 0.3f);
    }
    Mat4 base = glm::translate(r.node().worldMatrix(), r.meshOffset);
    Vec3 size = r.meshSize;
    if (r.bones.empty()) {
        Vec3 foot(size.x, size.y, size.z * 0.46f);
        for (float side : {-1.0f, 1.0f})
            Push(base, Vec3(0, 0, side * size.z * 0.27f), Identity(), foot, 1, kSphereMesh,
                 r.material(), 0.3f);
    }
    if (caster >= 0) Grow(casters_[static_cast<size_t>(caster)], base * glm::scale(Mat4(1), size));
}

// Pieces thrown out from the effect's node: cubes that fall, spin, shrink and fade, or
// flakes that drift down slowly, fluttering.
void DrawList::AddParticles(const ParticleEffect& fx) {
    float duration = fx.duration > 0 ? fx.duration : 1;
    float t = static_cast<float>(time_ - fx.playStartedAt());
    if (fx.duration <= 0) t = std::fmod(t, duration);
    float k = Clamp01(t / duration);
    Mat4 frame = fx.node().worldMatrix();
    Vec3 origin = fx.node().position();
    bool flakes = fx.look == ParticleEffect::Look::Flakes;
    int count = std::clamp(fx.burst, 0, 96);
    for (int i = 0; i < count; ++i) {
        uint32_t seed = static_cast<uint32_t>(i * 7919 + fx.plays() * 104729);
        float a = Hash(seed) * 6.2831853f, up = 0.35f + 0.9f * Hash(seed + 1);
        float speed = fx.speed * (0.63f + 0.74f * Hash(seed + 2));
        Vec3 dir = glm::normalize(Vec3(std::cos(a), up, std::sin(a)));
        Vec3 start(Hash(seed + 5) * 2 - 1, Hash(seed + 6) * 2 - 1, Hash(seed + 7) * 2 - 1);
        Vec3 p = origin + Vec3(frame * Vec4(start * fx.emitBox, 0));
        Color color = fx.palette.empty() ? fx.color : fx.palette[seed % fx.palette.size()];
        float size = fx.size * (0.7f + 0.62f * Hash(seed + 3));
        Mat4 base;
        Vec3 extent;
        if (flakes) {
            // Air slows a flake within a fraction of a second; then it sinks, swaying.
            float drag = 1 - std::exp(-4 * t);
            p += dir * speed * drag / 4.0f + Vec3(0, -fx.gravity * 0.12f * t, 0);
            p.x += 0.35f * std::sin(t * 5 + a * 3);
            p.z += 0.35f * std::cos(t * 4 + a * 2);
            base = glm::translate(Mat4(1), p);
            base = glm::rotate(base, t * (5 + 5 * Hash(seed + 4)) + a,
                               glm::normalize(Vec3(Hash(seed + 8), 1, Hash(seed + 9))));
            extent = Vec3(size, size * 0.06f, size * 0.62f);
        } else {
            p += dir * speed * t * (1 - 0.35f * k) + Vec3(0, -fx.gravity * t * t, 0);
            size *= 1 - 0.5f * k;
            base = glm::translate(Mat4(1), p);
            base = glm::rotate(base, t * (4 + 6 * Hash(seed + 4)),
                               glm::normalize(dir + Vec3(0.3f, 0, 0)));
            extent = Vec3(size);
        }
        float alpha = flakes ? 1 - Clamp01((k - 0.8f) / 0.2f) : 1 - k * k;
        DrawItem item{base, extent, 1, kBoxMesh, Vec4(Rgb(color), alpha), Look::Fade, 0.5f};
        transparent_.push_back(item);
    }
}

void DrawList::SetView(const Camera& c) {
    camera_ = &c;
    view_.view = c.ViewMatrix();
    view_.position = c.node().position();
    view_.horizon = Rgb(c.clearColor);
    view_.top = Rgb(c.skyTopColor);
    view_.fogColor = Rgb(c.fogColor);
    view_.fogStart = c.fogStart;
    view_.fogEnd = c.fogEnd;
    view_.hills = Vec4(c.hillColor.r, c.hillColor.g, c.hillColor.b, c.hillColor.a);
    view_.clouds = c.cloudCover;
    view_.tint = Vec4(c.screenTint.r, c.screenTint.g, c.screenTint.b, c.screenTint.a);
    view_.speedLines = c.speedLines;
}

// --- Culling and ordering ----------------------------------------------------------------------

void DrawList::Prepare(float aspect) {
    view_.aspect = aspect;
    view_.proj = camera_ ? camera_->ProjectionMatrix(aspect)
                         : glm::perspective(glm::radians(60.0f), aspect, 0.3f, 200.0f);
    view_.viewProj = view_.proj * view_.view;
    Cull();
    FadeNearCamera();
    for (DrawItem& item : transparent_)
        item.sortKey = glm::length(Vec3(item.base[3]) - view_.position);
    std::sort(transparent_.begin(), transparent_.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.sortKey > b.sortKey; });
    // Solid things by program and mesh (a run of one is one draw call), and near to far
    // within one.
    for (DrawItem& item : opaque_)
        item.sortKey = glm::length(Vec3(item.base[3]) - view_.position);
    std::sort(opaque_.begin(), opaque_.end(), [](const DrawItem& a, const DrawItem& b) {
        int pa = PatternWork(a), pb = PatternWork(b);
        if (pa != pb) return pa < pb;
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        return a.sortKey < b.sortKey;
    });
    FindShaded();
}

// Leaves out what lies wholly outside the view or beyond the fog's end (a bounding sphere
// test against the six planes of the view's frustum).
void DrawList::Cull() {
    const Mat4 m = glm::transpose(view_.viewProj);
    const Vec4 planes[6] = {m[3] + m[0], m[3] - m[0], m[3] + m[1],
                            m[3] - m[1], m[3] + m[2], m[3] - m[2]};
    const bool fog = view_.fogEnd > view_.fogStart;
    auto outside = [&](const DrawItem& item) {
        const Vec3 centre(item.base[3]);
        const Vec3 extent = glm::abs(item.size) * Vec3(glm::length(Vec3(item.base[0])),
                                                       glm::length(Vec3(item.base[1])),
                                                       glm::length(Vec3(item.base[2])));
        const float radius = 0.5f * glm::length(extent);
        if (fog && glm::length(centre - view_.position) - radius > view_.fogEnd) return true;
        for (const Vec4& p : planes)
            if (glm::dot(Vec3(p), centre) + p.w < -radius * glm::length(Vec3(p))) return true;
        return false;
    };
    opaque_.erase(std::remove_if(opaque_.begin(), opaque_.end(), outside), opaque_.end());
    transparent_.erase(std::remove_if(transparent_.begin(), transparent_.end(), outside),
                       transparent_.end());
}

// Solid things between the camera and the character turn see-through while the character
// moves on beyond them, so they never fill the screen or hide it: those that reach the
// camera's height (a wall the character just ran through, the finish banner) and those that
// stand in the line of sight to the character's body (the frame of a smashed door).
void DrawList::FadeNearCamera() {
    static constexpr float kSolidUntil = 2.0f, kGoneAt = 4.5f;  // character beyond, units
    const ShadowCaster* nearest = nullptr;
    float character = 1e30f;
    for (const ShadowCaster& c : casters_) {
        if (c.empty()) continue;
        const float d = glm::length((c.min + c.max) * 0.5f - view_.position);
        if (d < character) character = d, nearest = &c;
    }
    if (!nearest) return;
    // The lines of sight: to the middle of the character and to its upper body. None reaches
    // its feet, so the floor it runs on never counts.
    const Vec3 middle = (nearest->min + nearest->max) * 0.5f;
    const Vec3 sights[] = {middle, middle + Vec3(0, 0.3f * (nearest->max.y - nearest->min.y), 0)};
    auto hides = [this, &sights, nearest](const Bounds& b) {
        // The character's own parts, and whatever touches it, are never in its way.
        const Vec3 lo = b.centre - b.half, hi = b.centre + b.half;
        if (glm::all(glm::lessThanEqual(lo, nearest->max)) &&
            glm::all(glm::greaterThanEqual(hi, nearest->min)))
            return false;
        for (const Vec3& to : sights)
            if (SegmentMeetsBox(view_.position, to, lo, hi)) return true;
        return false;
    };
    auto fades = [this, character, &hides](DrawItem& item) {
        if (item.look != Look::Solid) return false;
        if (item.material && !item.material->fadesNearCamera) return false;
        const Bounds b = BoundsOf(item);
        // What spans the camera's height or hides the character; the camera never passes
        // through the floor.
        const bool spans = view_.position.y >= b.centre.y - b.half.y - 1 &&
                           view_.position.y <= b.centre.y + b.half.y + 1;
        if (!spans && !hides(b)) return false;
        Vec3 outside = glm::max(glm::abs(view_.position - b.centre) - b.half, Vec3(0));
        float beyond = character - glm::length(outside);
        if (beyond <= kSolidUntil) return false;
        item.look = Look::Fade;
        item.color.w = 1 - Clamp01((beyond - kSolidUntil) / (kGoneAt - kSolidUntil));
        if (item.color.w > 0.02f) transparent_.push_back(item);
        return true;
    };
    opaque_.erase(std::remove_if(opaque_.begin(), opaque_.end(), fades), opaque_.end());
}

// The solid items that a character's shadow may fall on: those that reach under its disc,
// from a little above its lowest point to 4 units below it (the shadow fades out there).
void DrawList::FindShaded() {
    shaded_.clear();
    for (const DrawItem& item : opaque_) {
        const Bounds b = BoundsOf(item);
        for (const ShadowCaster& c : casters_) {
            if (c.empty()) continue;
            const Vec3 centre = (c.min + c.max) * 0.5f;
            const float radius = std::max(c.max.x - c.min.x, c.max.z - c.min.z) * 0.5f * 1.15f;
            const float top = b.centre.y + b.half.y, bottom = b.centre.y - b.half.y;
            if (top < c.min.y - 4 || bottom > c.min.y + 0.05f) continue;
            const float dx = std::max(std::abs(centre.x - b.centre.x) - b.half.x, 0.0f);
            const float dz = std::max(std::abs(centre.z - b.centre.z) - b.half.z, 0.0f);
            if (dx * dx + dz * dz > radius * radius) continue;
            shaded_.push_back(&item);
            break;
        }
    }
}

std::vector<Batch> DrawList::OpaqueBatches() const {
    std::vector<Batch> batches;
    for (size_t i = 0; i < opaque_.size(); ++i) {
        const DrawItem& item = opaque_[i];
        if (!batches.empty()) {
            const DrawItem& last = opaque_[batches.back().first];
            if (last.mesh == item.mesh && PatternWork(last) == PatternWork(item) &&
                last.look == item.look) {
                ++batches.back().count;
                continue;
            }
        }
        batches.push_back({i, 1});
    }
    return batches;
}

bool DrawList::ShadowRect(int width, int height, int& x0, int& y0, int& x1, int& y1) const {
    Vec2 lo(1e30f), hi(-1e30f);
    for (const ShadowCaster& c : casters_) {
        if (c.empty()) continue;
        const Vec3 centre = (c.min + c.max) * 0.5f;
        const float radius = std::max(c.max.x - c.min.x, c.max.z - c.min.z) * 0.5f * 1.15f;
        for (int corner = 0; corner < 8; ++corner) {
            const Vec3 p(centre.x + ((corner & 1) ? radius : -radius),
                         (corner & 2) ? c.min.y + 0.05f : c.min.y - 4,
                         centre.z + ((corner & 4) ? radius : -radius));
            const Vec4 clip = view_.viewProj * Vec4(p, 1);
            if (clip.w <= 1e-3f) return false;
            const Vec2 ndc = Vec2(clip) / clip.w;
            lo = glm::min(lo, ndc);
            hi = glm::max(hi, ndc);
        }
    }
    auto pixel = [](float ndc, int size) {
        return static_cast<int>(std::floor((Clamp(ndc, -1.0f, 1.0f) * 0.5f + 0.5f) * size));
    };
    x0 = pixel(lo.x, width);
    y0 = pixel(lo.y, height);
    x1 = std::min(pixel(hi.x, width) + 1, width);
    y1 = std::min(pixel(hi.y, height) + 1, height);
    return true;
}

}  // namespace Render
