#include "render/renderer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/camera.h"
#include "engine/media.h"
#include "render/gl_program.h"
#include "render/meshes.h"
#include "render/patterns.h"
#include "render/world_scale.h"
#include "render/world_shaders.h"

#if __has_include("render/ui_renderer.h")
#include "render/ui_renderer.h"
#define SQUASH_RENDER_HAS_UI 1
#endif

namespace Render {

using namespace Engine;
namespace WS = WorldShaders;

namespace {

// --- GL objects ---------------------------------------------------------------------------

const std::vector<GlAttribute> kMeshAttributes{{0, 3, offsetof(MeshVertex, position)},
                                               {1, 3, offsetof(MeshVertex, normal)}};

GlMesh Upload(const MeshData& data) {
    return GlMesh(data.vertices.data(), data.vertices.size() * sizeof(MeshVertex),
                  sizeof(MeshVertex), kMeshAttributes, data.indices);
}

// --- What a frame draws ---------------------------------------------------------------------

// How an item is drawn: lit and solid, lit and fading (its colour's alpha), or the ghost.
enum class Look { Solid, Fade, Ghost };

// One mesh instance: model = base * scale(size) * axis turn, where base is the node's world
// matrix moved to the mesh's centre `offset` (node-local) and turned by the mesh's own turn.
// Patterns are laid out in the node's own units: offset + turn * size * axis turn * unit
// position.
struct DrawItem {
    Mat4 base;
    Vec3 size;
    int axis;  // the node axis the unit mesh's y runs along
    const GlMesh* mesh;
    Vec4 color;
    Look look;
    float specular;
    float emission = 0;
    float sortKey = 0;  // distance from the camera
    Vec3 offset{0};
    Quat turn = Identity();
    const Material* material = nullptr;  // pattern, outline, pulse; null for plain
    bool patterned() const { return material && material->pattern != Pattern::None; }
};

struct ShadowCaster {
    Vec3 min{1e30f}, max{-1e30f};
    bool empty() const { return min.x > max.x; }
};

struct View {
    Mat4 view{1}, proj{1}, viewProj{1};
    Vec3 position{0, 5, -8};
    Vec3 horizon{0.8f, 0.9f, 1}, top{0.36f, 0.62f, 0.98f}, fogColor{0.8f, 0.9f, 1};
    float fogStart = 30, fogEnd = 90;
    Vec4 hills{0};
    float clouds = 0;
    Vec4 tint{0};
    float speedLines = 0;
    float aspect = 1;
};

struct Light {
    Vec3 direction = glm::normalize(Vec3(0.35f, -1, 0.45f));
    Vec3 color{1, 0.97f, 0.92f};
    Vec3 ambient{0.56f, 0.6f, 0.7f}, groundAmbient{0.4f, 0.38f, 0.42f};
};

Vec3 Rgb(const Color& c) {
    return Vec3(c.r, c.g, c.b);
}

// Turns the unit mesh's y axis onto node axis `axis` (a cyclic swap, so no mirror).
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

// The longest axis of `size`; y wins ties, then z.
int LongestAxis(Vec3 size) {
    Vec3 a = glm::abs(size);
    if (a.y >= a.x && a.y >= a.z) return 1;
    return a.z >= a.x ? 2 : 0;
}

int ThinnestAxis(Vec3 size) {
    Vec3 a = glm::abs(size);
    if (a.x <= a.y && a.x <= a.z) return 0;
    return a.y <= a.z ? 1 : 2;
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

}  // namespace

// --- The renderer ------------------------------------------------------------------------

// A mesh program and its uniform locations (-1 for those its variant leaves out).
struct MeshProgram {
    GlProgram program;
    struct {
        GLint model, normalMatrix, viewProj, cameraPos, fog, color, specular, emission, lightDir,
            lightColor, ambientSky, ambientGround, fogColor, local, localNormal, patternColor,
            patternScale, patternDir, meshOffset, meshSize, layer, directed, gradient, mode, glow,
            shadows, shadowCount;
    } u{};
    bool normals = false, patterned = false;
    mutable long frame = -1;  // the frame whose shared uniforms it holds

    bool Build(const char* fragment, const char* defines, const char* what, std::string& error) {
        if (!program.Build(WS::kMeshVertex, fragment, defines, what, error)) return false;
        const GlProgram& p = program;
        u = {p.Uniform("uModel"),        p.Uniform("uNormalMatrix"), p.Uniform("uViewProj"),
             p.Uniform("uCameraPos"),    p.Uniform("uFog"),          p.Uniform("uColor"),
             p.Uniform("uSpecular"),     p.Uniform("uEmission"),     p.Uniform("uLightDir"),
             p.Uniform("uLightColor"),   p.Uniform("uAmbientSky"),   p.Uniform("uAmbientGround"),
             p.Uniform("uFogColor"),     p.Uniform("uLocal"),        p.Uniform("uLocalNormal"),
             p.Uniform("uPatternColor"), p.Uniform("uPatternScale"), p.Uniform("uPatternDir"),
             p.Uniform("uMeshOffset"),   p.Uniform("uMeshSize"),     p.Uniform("uLayer"),
             p.Uniform("uDirected"),     p.Uniform("uGradient"),     p.Uniform("uMode"),
             p.Uniform("uGlow"),         p.Uniform("uShadows"),      p.Uniform("uShadowCount")};
        normals = u.normalMatrix >= 0;
        patterned = u.local >= 0;
        if (patterned) {
            glUseProgram(p.id());
            glUniform1i(p.Uniform("uPatterns"), 1);  // texture unit 1
            glUseProgram(0);
        }
        return true;
    }
};

// Where the world is drawn when it gets its own buffer: a colour and a depth-and-stencil
// buffer of that size, made again when the size changes. Where the context gives
// multisampled renderbuffers, both are multisampled (up to kWorldSamples samples) and
// resolved into a plain colour buffer before the stretch, so the world's edges are smooth.
class WorldTarget {
  public:
    WorldTarget() = default;
    WorldTarget(const WorldTarget&) = delete;
    WorldTarget& operator=(const WorldTarget&) = delete;
    ~WorldTarget() { Release(); }

    /// The samples the target asks for (1: none); set before the first Bind.
    void SetSamples(int samples) { wanted_ = std::max(1, samples); }
    /// The samples of the buffers made (1 when single-sampled).
    int samples() const { return samples_; }

    /// Binds the target at `width` x `height` pixels; false if the context cannot make it.
    bool Bind(int width, int height) {
        if (width != width_ || height != height_) Make(width, height);
        if (!fbo_) return false;
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        return true;
    }
    /// Resolves the samples and stretches what was drawn onto framebuffer `screen` (`width` x
    /// `height`), smoothly, and leaves `screen` bound. The depth and stencil are done with: a
    /// tiled GPU need not write them back.
    void StretchOnto(GLuint screen, int width, int height) const {
        const GLenum done[] = {GL_DEPTH_STENCIL_ATTACHMENT};
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, done);
        GLuint from = fbo_;
        if (resolveFbo_) {
            // A multisampled buffer resolves only into one of its own size and format.
            glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
            glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                              GL_NEAREST);
            from = resolveFbo_;
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, screen);
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          width == width_ && height == height_ ? GL_NEAREST : GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, screen);
    }

  private:
    // A renderbuffer of `format`, multisampled when `samples` > 1.
    static GLuint Storage(GLenum format, int samples, int width, int height) {
        GLuint id = 0;
        glGenRenderbuffers(1, &id);
        glBindRenderbuffer(GL_RENDERBUFFER, id);
        if (samples > 1)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
        return id;
    }
    // Whether framebuffer `fbo` is complete; leaves framebuffer 0 bound.
    static bool Complete(GLuint fbo) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return complete;
    }
    void Make(int width, int height) {
        Release();
        width_ = width;
        height_ = height;
        GLint most = 1;
        glGetIntegerv(GL_MAX_SAMPLES, &most);
        samples_ = std::clamp(wanted_, 1, std::max(1, static_cast<int>(most)));
        color_ = Storage(GL_RGBA8, samples_, width, height);
        depthStencil_ = Storage(GL_DEPTH24_STENCIL8, samples_, width, height);
        glGenFramebuffers(1, &fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  depthStencil_);
        bool complete = Complete(fbo_);
        if (complete && samples_ > 1) {
            resolveColor_ = Storage(GL_RGBA8, 1, width, height);
            glGenFramebuffers(1, &resolveFbo_);
            glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                      resolveColor_);
            complete = Complete(resolveFbo_);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        if (complete) return;
        // Refused (some drivers refuse multisampled depth and stencil): try again without
        // samples, and failing that the world goes straight to the screen.
        Release();
        if (wanted_ > 1) {
            const int wanted = wanted_;
            wanted_ = 1;
            Make(width, height);
            wanted_ = wanted;
        }
    }
    void Release() {
        if (fbo_) glDeleteFramebuffers(1, &fbo_);
        if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
        for (GLuint* rb : {&color_, &depthStencil_, &resolveColor_})
            if (*rb) glDeleteRenderbuffers(1, rb);
        fbo_ = resolveFbo_ = color_ = depthStencil_ = resolveColor_ = 0;
        samples_ = 1;
    }

    GLuint fbo_ = 0, color_ = 0, depthStencil_ = 0;
    GLuint resolveFbo_ = 0, resolveColor_ = 0;  // where the samples resolve, if multisampled
    int width_ = 0, height_ = 0;
    int wanted_ = 1, samples_ = 1;
};

// Whether the context's driver rasterises on the CPU (Mesa's llvmpipe and softpipe,
// SwiftShader).
bool SoftwareRasteriser() {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!name) return false;
    const std::string renderer(name);
    for (const char* software : {"llvmpipe", "softpipe", "SwiftShader"})
        if (renderer.find(software) != std::string::npos) return true;
    return false;
}

// A game's own mesh on the GPU, kept while the game holds the mesh.
struct CustomMesh {
    std::weak_ptr<const Engine::Mesh> source;
    GlMesh gpu;
};

struct Renderer::Impl {
    GlProgram sky, overlay;
    // Lit [patterned][fading], the outlines, the ghost and the blob shadows.
    mutable MeshProgram lit[3][2], flat, ghost, shadow;  // lit[PatternWork][fades]
    GLuint patterns = 0;                                 // the pattern pictures, one layer each
    std::vector<uint8_t> patternPixels;                  // painted ahead of Init, if at all
    mutable const MeshProgram* current = nullptr;        // the mesh program in use
    long frame = 0;
    int widthPx = 1, heightPx = 1;  // the size the world is drawn at this frame
    WorldScale worldScale;
    WorldTarget world;
    int samplesFixed = 0;      // SetWorldSamples's count, 0 when not given
    bool multisample = false;  // the world's buffer asks for samples (until it turns out not)
    std::chrono::steady_clock::time_point lastDrawn;  // when the previous frame was drawn
    double lastTime = -1;                             // its game time
    GLuint emptyVao = 0;
    GlMesh box, sphere, cylinder, cone;
    std::map<int, GlMesh> capsules;  // by aspect in tenths
    std::unordered_map<const Engine::Mesh*, CustomMesh> custom;

    struct {
        GLint invViewProj, horizon, top, sunDir, hills, clouds, time, cameraPos;
    } skyU{};
    struct {
        GLint tint, lines, time, aspect, streaks;
    } overlayU{};

    std::vector<DrawItem> opaque, transparent;
    std::vector<const DrawItem*> shaded;  // solid items below a shadow caster
    std::vector<ShadowCaster> casters;
    View view;
    Light light;
    const Camera* camera = nullptr;  // during Draw only
    double time = 0;
    bool haveLight = false;

#ifdef SQUASH_RENDER_HAS_UI
    UiRenderer ui;
#endif

    ~Impl() {
        if (emptyVao) glDeleteVertexArrays(1, &emptyVao);
        if (patterns) glDeleteTextures(1, &patterns);
    }

    bool Init(std::string& error);
    void Collect(const Scene& scene);
    const Node* companion = nullptr;  // another scene's node, drawn as a ghost
    bool asGhost = false;             // Visit is collecting the companion
    void Visit(const Node& node, int caster);
    void AddMesh(const MeshRenderer& r, int caster);
    void AddFigure(const SkinnedMeshRenderer& r, int caster);
    void AddParticles(const ParticleEffect& fx);
    void Push(const Mat4& node, Vec3 offset, Quat turn, Vec3 size, int axis, const GlMesh& m,
              const MaterialRef& mat, float specular);
    const GlMesh& Shape(const MeshRenderer* r, MeshShape shape, Vec3 size, int along, int& axis);
    const GlMesh& Capsule(float aspect);
    const GlMesh& Custom(const MeshRef& mesh);
    void ForgetCustomMeshes();
    void SetView(const Camera& c);
    void FadeNearCamera();
    void FindShaded();
    void DrawSky() const;
    void DrawOverlay() const;
    void SetFrameUniformsOf(const MeshProgram& p) const;
    void Use(const MeshProgram& p) const;
    const MeshProgram& LitProgram(const DrawItem& item) const;
    int PatternWork(const DrawItem& item) const;
    void UploadPatterns();
    void Cull();
    void DrawItemPass(const DrawItem& item, float grow) const;
    void DrawOpaque() const;
    bool ShadowRect(int& x0, int& y0, int& x1, int& y1) const;
    void DrawShadows() const;
    void DrawOutlines() const;
    void DrawTransparent() const;
    void DrawGhost(const DrawItem& item) const;
    float Pulse(const DrawItem& item) const;
};

// 0 to 1 and back, `pulse` times a second of game time, for a material that pulses; 0 for
// one that does not.
float Renderer::Impl::Pulse(const DrawItem& item) const {
    if (!item.material || item.material->pulse <= 0) return 0;
    double phase = std::fmod(time * item.material->pulse, 1.0);
    return 0.5f - 0.5f * static_cast<float>(std::cos(phase * 6.283185307));
}

bool Renderer::Impl::Init(std::string& error) {
    if (!sky.Build(WS::kSkyVertex, WS::kSkyFragment, WS::kNoDefines, "sky", error)) return false;
    const struct {
        MeshProgram& program;
        const char* fragment;
        const char* defines;
        const char* what;
    } programs[] = {
        {lit[0][0], WS::kLitFragment, WS::kLitDefines, "lit"},
        {lit[1][0], WS::kLitFragment, WS::kLitPatternDefines, "patterned"},
        {lit[0][1], WS::kLitFragment, WS::kFadeDefines, "fading"},
        {lit[1][1], WS::kLitFragment, WS::kFadePatternDefines, "fading patterned"},
        {lit[2][0], WS::kLitFragment, WS::kLitCornerPatternDefines, "patterned at the corners"},
        {lit[2][1], WS::kLitFragment, WS::kFadeCornerPatternDefines,
         "fading patterned at the corners"},
        {flat, WS::kFlatFragment, WS::kNoDefines, "outline"},
        {ghost, WS::kGhostFragment, WS::kLitDefines, "ghost"},
        {shadow, WS::kShadowFragment, WS::kShadowDefines, "shadow"},
    };
    for (const auto& p : programs)
        if (!p.program.Build(p.fragment, p.defines, p.what, error)) return false;
    UploadPatterns();
    if (!overlay.Build(WS::kOverlayVertex, WS::kOverlayFragment, WS::kNoDefines, "overlay", error))
        return false;
    skyU = {sky.Uniform("uInvViewProj"), sky.Uniform("uHorizon"),  sky.Uniform("uTop"),
            sky.Uniform("uSunDir"),      sky.Uniform("uHills"),    sky.Uniform("uClouds"),
            sky.Uniform("uTime"),        sky.Uniform("uCameraPos")};
    overlayU = {overlay.Uniform("uTint"), overlay.Uniform("uLines"), overlay.Uniform("uTime"),
                overlay.Uniform("uAspect"), overlay.Uniform("uStreaks")};
    glGenVertexArrays(1, &emptyVao);
    box = Upload(BuildBox());
    sphere = Upload(BuildSphere());
    cylinder = Upload(BuildCylinder());
    cone = Upload(BuildCone());
    opaque.reserve(1024);
    transparent.reserve(256);
    casters.reserve(4);
    GLenum e = glGetError();
    if (e != GL_NO_ERROR) {
        error = "the OpenGL ES context reported error " + std::to_string(e) +
                " while the world renderer set up its meshes";
        return false;
    }
#ifdef SQUASH_RENDER_HAS_UI
    return ui.Init(error);
#else
    return true;
#endif
}

const GlMesh& Renderer::Impl::Capsule(float aspect) {
    int key = static_cast<int>(std::lround(Clamp(aspect, 1.0f, 8.0f) * 10));
    auto it = capsules.find(key);
    if (it == capsules.end()) it = capsules.emplace(key, Upload(BuildCapsule(key / 10.0f))).first;
    return it->second;
}

// The GPU copy of a game's mesh, uploaded on first use. A mesh at the address of one that
// is gone is a new mesh.
const GlMesh& Renderer::Impl::Custom(const MeshRef& mesh) {
    auto it = custom.find(mesh.get());
    if (it != custom.end() && it->second.source.lock() == mesh) return it->second.gpu;
    CustomMesh& entry = custom[mesh.get()];
    entry.source = mesh;
    entry.gpu = Upload(*mesh);
    return entry.gpu;
}

// Drops the GPU copies of meshes the game no longer holds.
void Renderer::Impl::ForgetCustomMeshes() {
    for (auto it = custom.begin(); it != custom.end();)
        it = it->second.source.expired() ? custom.erase(it) : std::next(it);
}

// --- Collecting ------------------------------------------------------------------------------

void Renderer::Impl::Collect(const Scene& scene) {
    opaque.clear();
    transparent.clear();
    casters.clear();
    camera = nullptr;
    haveLight = false;
    light = Light{};
    view = View{};
    time = scene.time().time();
    for (const Node* root : scene.roots())
        Visit(*root, -1);
    if (companion) {
        asGhost = true;
        Visit(*companion, -1);
        asGhost = false;
    }
}

void Renderer::Impl::Visit(const Node& node, int caster) {
    if (!node.activeSelf()) return;
    // A node whose child carries the animated figure is a character: it casts a shadow
    // the size of everything drawn below it.
    if (caster < 0 && static_cast<int>(casters.size()) < WS::kMaxShadows)
        for (const Node* child : node.children())
            if (child->activeSelf() && child->Get<SkinnedMeshRenderer>()) {
                caster = static_cast<int>(casters.size());
                casters.emplace_back();
                break;
            }
    for (const auto& c : node.components()) {
        if (!c->enabled()) continue;
        Component* p = c.get();
        // A companion brings its meshes and figures alone: its scene's light, camera and
        // effects are not this one's.
        if (asGhost && !dynamic_cast<MeshRenderer*>(p) && !dynamic_cast<SkinnedMeshRenderer*>(p))
            continue;
        if (auto* m = dynamic_cast<MeshRenderer*>(p))
            AddMesh(*m, caster);
        else if (auto* s = dynamic_cast<SkinnedMeshRenderer*>(p))
            AddFigure(*s, caster);
        else if (auto* fx = dynamic_cast<ParticleEffect*>(p)) {
            if (fx->isPlaying()) AddParticles(*fx);
        } else if (auto* cam = dynamic_cast<Camera*>(p)) {
            if (!camera) SetView(*cam);
        } else if (auto* l = dynamic_cast<DirectionalLight*>(p); l && !haveLight) {
            haveLight = true;
            light = {l->direction(), Rgb(l->color), Rgb(l->ambient), Rgb(l->groundAmbient)};
        }
    }
    for (const Node* child : node.children())
        Visit(*child, caster);
}

void Renderer::Impl::Push(const Mat4& node, Vec3 offset, Quat turn, Vec3 size, int axis,
                          const GlMesh& m, const MaterialRef& mat, float specular) {
    Color c = mat ? mat->color : Color{};
    Shader shader = mat ? mat->shader : Shader::Lit;
    if (mat) specular = std::max(specular, mat->specular);
    Mat4 base = glm::translate(node, offset);
    if (!RotationsEqual(turn, Identity())) base *= glm::mat4_cast(turn);
    DrawItem item{base,
                  size,
                  axis,
                  &m,
                  Vec4(c.r, c.g, c.b, c.a),
                  shader == Shader::Ghost || asGhost ? Look::Ghost : Look::Solid,
                  specular};
    // An unlit material shows its colour as it is: all glow, no light.
    item.emission = shader == Shader::Unlit ? 1.0f : mat ? mat->emission : 0.0f;
    item.offset = offset;
    item.turn = turn;
    item.material = mat.get();
    if (item.look == Look::Ghost)
        transparent.push_back(item);
    else
        opaque.push_back(item);
}

// The unit mesh of `shape` for a mesh of `size`, and the node axis it runs along.
const GlMesh& Renderer::Impl::Shape(const MeshRenderer* r, MeshShape shape, Vec3 size, int along,
                                    int& axis) {
    axis = 1;
    const bool given = along >= 0 && along <= 2;
    switch (shape) {
        case MeshShape::Sphere:
            return sphere;
        case MeshShape::Capsule: {
            axis = given ? along : LongestAxis(size);
            Vec3 s = glm::abs(size);
            float across = std::max(axis == 0 ? s.y : s.x, axis == 2 ? s.y : s.z);
            return Capsule(across > 0 ? s[axis] / across : 1);
        }
        case MeshShape::Cylinder:
            axis = given ? along : LongestAxis(size);
            return cylinder;
        case MeshShape::Cone:
            axis = given ? along : 1;
            return cone;
        case MeshShape::Custom:
            if (r && r->mesh && !r->mesh->indices.empty()) return Custom(r->mesh);
            break;
        case MeshShape::Box:
            break;
    }
    return box;
}

void Renderer::Impl::AddMesh(const MeshRenderer& r, int caster) {
    const Mat4& node = r.node().worldMatrix();
    int axis = 1;
    const GlMesh& m = Shape(&r, r.shape, r.meshSize, r.meshAxis, axis);
    Push(node, r.meshOffset, r.meshRotation, r.meshSize, axis, m, r.material(), 0.0f);
    if (caster >= 0)
        Grow(casters[static_cast<size_t>(caster)],
             glm::translate(node, r.meshOffset) * glm::scale(Mat4(1), r.meshSize));
}

// A figure with bones: one shape per bone at the bone's node. Without bones: a pair of round
// feet side by side (across its local z) in its bounds.
void Renderer::Impl::AddFigure(const SkinnedMeshRenderer& r, int caster) {
    const auto& slots = r.materials();
    static const MaterialRef kNone;
    for (const SkinnedMeshRenderer::Bone& bone : r.bones) {
        const Node* n = bone.node.get();
        if (!n || !n->activeInHierarchy()) continue;
        int axis = 1;
        const GlMesh& m = Shape(nullptr, bone.shape, bone.size, -1, axis);
        auto slot = static_cast<size_t>(std::max(bone.materialSlot, 0));
        Push(n->worldMatrix(), bone.offset, Identity(), bone.size, axis, m,
             slot < slots.size() ? slots[slot] : kNone, 0.3f);
    }
    Mat4 base = glm::translate(r.node().worldMatrix(), r.meshOffset);
    Vec3 size = r.meshSize;
    if (r.bones.empty()) {
        Vec3 foot(size.x, size.y, size.z * 0.46f);
        for (float side : {-1.0f, 1.0f})
            Push(base, Vec3(0, 0, side * size.z * 0.27f), Identity(), foot, 1, sphere, r.material(),
                 0.3f);
    }
    if (caster >= 0) Grow(casters[static_cast<size_t>(caster)], base * glm::scale(Mat4(1), size));
}

// Pieces thrown out from the effect's node: cubes that fall, spin, shrink and fade, or
// flakes that drift down slowly, fluttering.
void Renderer::Impl::AddParticles(const ParticleEffect& fx) {
    float duration = fx.duration > 0 ? fx.duration : 1;
    float t = static_cast<float>(time - fx.playStartedAt());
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
        DrawItem item{base, extent, 1, &box, Vec4(Rgb(color), alpha), Look::Fade, 0.5f};
        transparent.push_back(item);
    }
}

void Renderer::Impl::SetView(const Camera& c) {
    camera = &c;
    view.view = c.ViewMatrix();
    view.position = c.node().position();
    view.horizon = Rgb(c.clearColor);
    view.top = Rgb(c.skyTopColor);
    view.fogColor = Rgb(c.fogColor);
    view.fogStart = c.fogStart;
    view.fogEnd = c.fogEnd;
    view.hills = Vec4(c.hillColor.r, c.hillColor.g, c.hillColor.b, c.hillColor.a);
    view.clouds = c.cloudCover;
    view.tint = Vec4(c.screenTint.r, c.screenTint.g, c.screenTint.b, c.screenTint.a);
    view.speedLines = c.speedLines;
}

namespace {

// The world box round an item's mesh: its centre and half extents.
struct Bounds {
    Vec3 centre, half;
};

Bounds BoundsOf(const DrawItem& item) {
    const Mat4 m = item.base * glm::scale(Mat4(1), item.size);
    return {Vec3(m[3]),
            0.5f * (glm::abs(Vec3(m[0])) + glm::abs(Vec3(m[1])) + glm::abs(Vec3(m[2])))};
}

}  // namespace

// Leaves out what lies wholly outside the view or beyond the fog's end (a bounding sphere
// test against the six planes of the view's frustum).
void Renderer::Impl::Cull() {
    const Mat4 m = glm::transpose(view.viewProj);
    const Vec4 planes[6] = {m[3] + m[0], m[3] - m[0], m[3] + m[1],
                            m[3] - m[1], m[3] + m[2], m[3] - m[2]};
    const bool fog = view.fogEnd > view.fogStart;
    auto outside = [&](const DrawItem& item) {
        const Vec3 centre(item.base[3]);
        const Vec3 extent = glm::abs(item.size) * Vec3(glm::length(Vec3(item.base[0])),
                                                       glm::length(Vec3(item.base[1])),
                                                       glm::length(Vec3(item.base[2])));
        const float radius = 0.5f * glm::length(extent);
        if (fog && glm::length(centre - view.position) - radius > view.fogEnd) return true;
        for (const Vec4& p : planes)
            if (glm::dot(Vec3(p), centre) + p.w < -radius * glm::length(Vec3(p))) return true;
        return false;
    };
    opaque.erase(std::remove_if(opaque.begin(), opaque.end(), outside), opaque.end());
    transparent.erase(std::remove_if(transparent.begin(), transparent.end(), outside),
                      transparent.end());
}

// Solid things between the camera and the character that reach the camera's height (a
// wall the character just ran through, the finish banner) turn see-through while the
// character moves on beyond them, so they never fill the screen and hide it.
void Renderer::Impl::FadeNearCamera() {
    static constexpr float kSolidUntil = 2.0f, kGoneAt = 4.5f;  // character beyond, units
    float character = 1e30f;
    for (const ShadowCaster& c : casters)
        if (!c.empty())
            character = std::min(character, glm::length((c.min + c.max) * 0.5f - view.position));
    if (character > 1e29f) return;
    auto fades = [this, character](DrawItem& item) {
        if (item.look != Look::Solid) return false;
        if (item.material && !item.material->fadesNearCamera) return false;
        const Bounds b = BoundsOf(item);
        // Only what spans the camera's height: the camera never passes through the floor.
        if (view.position.y < b.centre.y - b.half.y - 1 ||
            view.position.y > b.centre.y + b.half.y + 1)
            return false;
        Vec3 outside = glm::max(glm::abs(view.position - b.centre) - b.half, Vec3(0));
        float beyond = character - glm::length(outside);
        if (beyond <= kSolidUntil) return false;
        item.look = Look::Fade;
        item.color.w = 1 - Clamp01((beyond - kSolidUntil) / (kGoneAt - kSolidUntil));
        if (item.color.w > 0.02f) transparent.push_back(item);
        return true;
    };
    opaque.erase(std::remove_if(opaque.begin(), opaque.end(), fades), opaque.end());
}

// The solid items that a character's shadow may fall on: those that reach under its disc,
// from a little above its lowest point to 4 units below it (the shadow fades out there).
void Renderer::Impl::FindShaded() {
    shaded.clear();
    for (const DrawItem& item : opaque) {
        const Bounds b = BoundsOf(item);
        for (const ShadowCaster& c : casters) {
            if (c.empty()) continue;
            const Vec3 centre = (c.min + c.max) * 0.5f;
            const float radius = std::max(c.max.x - c.min.x, c.max.z - c.min.z) * 0.5f * 1.15f;
            const float top = b.centre.y + b.half.y, bottom = b.centre.y - b.half.y;
            if (top < c.min.y - 4 || bottom > c.min.y + 0.05f) continue;
            const float dx = std::max(std::abs(centre.x - b.centre.x) - b.half.x, 0.0f);
            const float dz = std::max(std::abs(centre.z - b.centre.z) - b.half.z, 0.0f);
            if (dx * dx + dz * dz > radius * radius) continue;
            shaded.push_back(&item);
            break;
        }
    }
}

// --- Drawing ------------------------------------------------------------------------------

// The sky lies at the far plane and is drawn after the solid world, only where that left
// the depth cleared, so no pixel pays for it twice.
void Renderer::Impl::DrawSky() const {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(sky.id());
    current = nullptr;
    Mat4 inv = glm::inverse(view.viewProj);
    glUniformMatrix4fv(skyU.invViewProj, 1, GL_FALSE, glm::value_ptr(inv));
    glUniform3fv(skyU.horizon, 1, glm::value_ptr(view.horizon));
    glUniform3fv(skyU.top, 1, glm::value_ptr(view.top));
    Vec3 sun = -light.direction;
    glUniform3fv(skyU.sunDir, 1, glm::value_ptr(sun));
    glUniform4fv(skyU.hills, 1, glm::value_ptr(view.hills));
    glUniform1f(skyU.clouds, view.clouds);
    glUniform3fv(skyU.cameraPos, 1, glm::value_ptr(view.position));
    glUniform1f(skyU.time, static_cast<float>(std::fmod(time, 10000.0)));
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
}

// The camera's tint and speed streaks over the whole world, under the interface: a coarse
// grid for the tint and thin strips for the streaks, so that only the streaks' own pixels
// pay for them.
void Renderer::Impl::DrawOverlay() const {
    const bool tint = view.tint.w > 0.001f, lines = view.speedLines > 0.001f;
    if (!tint && !lines) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(overlay.id());
    current = nullptr;
    glUniform4fv(overlayU.tint, 1, glm::value_ptr(view.tint));
    glUniform1f(overlayU.lines, view.speedLines);
    glUniform1f(overlayU.time, static_cast<float>(std::fmod(time, 1000.0)));
    glUniform1f(overlayU.aspect, view.aspect);
    glBindVertexArray(emptyVao);
    if (tint) {
        glUniform1i(overlayU.streaks, 0);
        glDrawArrays(GL_TRIANGLES, 0, WS::kTintVertices);
    }
    if (lines) {
        glUniform1i(overlayU.streaks, 1);
        glDrawArrays(GL_TRIANGLES, 0, WS::kStreakVertices);
    }
    glDisable(GL_BLEND);
}

// Puts `p` in use, giving it the frame's shared uniforms once a frame.
void Renderer::Impl::Use(const MeshProgram& p) const {
    if (current != &p) glUseProgram(p.program.id());
    current = &p;
    if (p.frame != frame) {
        p.frame = frame;
        SetFrameUniformsOf(p);
    }
}

// Where an item's pattern is worked out: 0 none, 1 at every pixel, 2 at the corners. The
// corners do where the coordinates are linear across each triangle (a box's flat faces, a
// pattern laid along a direction, a gradient), which saves the fragments the choice of face
// and two interpolated vectors; a round mesh's faces change within a triangle.
int Renderer::Impl::PatternWork(const DrawItem& item) const {
    if (!item.patterned()) return 0;
    const Pattern kind = item.material->pattern;
    return item.mesh == &box || Directed(kind) || kind == Pattern::Gradient ? 2 : 1;
}

const MeshProgram& Renderer::Impl::LitProgram(const DrawItem& item) const {
    return lit[PatternWork(item)][item.look == Look::Fade ? 1 : 0];
}

// The pattern pictures as a texture array with their mipmaps, which average the 2 x 2
// texels below (the layers repeat, so wrapping round is right).
void Renderer::Impl::UploadPatterns() {
    int size = kPatternSize;
    std::vector<uint8_t> level =
        patternPixels.empty() ? PaintPatterns(size) : std::move(patternPixels);
    glGenTextures(1, &patterns);
    glBindTexture(GL_TEXTURE_2D_ARRAY, patterns);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int mip = 0; size >= 1; ++mip) {
        glTexImage3D(GL_TEXTURE_2D_ARRAY, mip, GL_RG8, size, size, kPatternLayers, 0, GL_RG,
                     GL_UNSIGNED_BYTE, level.data());
        if (size == 1) break;
        const int half = size / 2;
        std::vector<uint8_t> next(static_cast<size_t>(half) * half * 2 * kPatternLayers);
        for (int l = 0; l < kPatternLayers; ++l)
            for (int y = 0; y < half; ++y)
                for (int x = 0; x < half; ++x)
                    for (int c = 0; c < 2; ++c) {
                        auto at = [&](int xx, int yy) {
                            return level[((static_cast<size_t>(l) * size + yy) * size + xx) * 2 +
                                         c];
                        };
                        const int sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) +
                                        at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1);
                        next[((static_cast<size_t>(l) * half + y) * half + x) * 2 + c] =
                            static_cast<uint8_t>((sum + 2) / 4);
                    }
        level = std::move(next);
        size = half;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The nearest mipmap level, filtered within it: half the lookups of blending two levels,
    // and the patterns are soft enough not to show the step.
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
}

void Renderer::Impl::SetFrameUniformsOf(const MeshProgram& p) const {
    const auto& u = p.u;
    glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, glm::value_ptr(view.viewProj));
    glUniform3fv(u.cameraPos, 1, glm::value_ptr(view.position));
    const bool fog = view.fogEnd > view.fogStart;
    glUniform2f(u.fog, fog ? view.fogStart : 0, fog ? 1 / (view.fogEnd - view.fogStart) : 0);
    glUniform3fv(u.fogColor, 1, glm::value_ptr(view.fogColor));
    glUniform3fv(u.lightDir, 1, glm::value_ptr(light.direction));
    glUniform3fv(u.lightColor, 1, glm::value_ptr(light.color));
    glUniform3fv(u.ambientSky, 1, glm::value_ptr(light.ambient));
    glUniform3fv(u.ambientGround, 1, glm::value_ptr(light.groundAmbient));
    if (u.shadows < 0) return;
    std::array<Vec4, WS::kMaxShadows> shadows{};
    int n = 0;
    for (const ShadowCaster& c : casters) {
        if (c.empty() || n >= WS::kMaxShadows) continue;
        Vec3 centre = (c.min + c.max) * 0.5f, half = (c.max - c.min) * 0.5f;
        shadows[static_cast<size_t>(n++)] =
            Vec4(centre.x, c.min.y, centre.z, std::max(half.x, half.z) * 1.15f);
    }
    glUniform4fv(u.shadows, WS::kMaxShadows, glm::value_ptr(shadows[0]));
    glUniform1i(u.shadowCount, n);
}

// Draws one item with the program in use; `grow` widens it by that many world units on
// every side (the outline pass draws the back faces of a slightly larger copy).
void Renderer::Impl::DrawItemPass(const DrawItem& item, float grow) const {
    const MeshProgram& p = *current;
    const auto& u = p.u;
    Vec3 size = item.size;
    if (grow > 0) {
        // A box is not grown along its thinnest side but a hair thinner: grown that way, its
        // outline would poke out of a neighbour it touches (the pieces of a wall, floor
        // tiles), and flush with it, it would flicker along the neighbour's surface.
        int keep = item.mesh == &box ? ThinnestAxis(item.size) : -1;
        for (int i = 0; i < 3; ++i) {
            float worldScale = glm::length(Vec3(item.base[i]));
            if (worldScale <= 1e-6f) continue;
            float by = i == keep ? -std::min(0.01f, 0.2f * std::abs(size[i]) * worldScale) : grow;
            size[i] += 2 * by / worldScale;
        }
    }
    Mat4 shape = glm::scale(Mat4(1), size) * AxisTurn(item.axis);
    Mat4 model = item.base * shape;
    glm::mat3 linear(model);
    if (!(std::abs(glm::determinant(linear)) > 1e-12f)) return;  // squashed flat: nothing
    glUniformMatrix4fv(u.model, 1, GL_FALSE, glm::value_ptr(model));
    if (p.normals) {
        glm::mat3 normal = glm::inverseTranspose(linear);
        glUniformMatrix3fv(u.normalMatrix, 1, GL_FALSE, glm::value_ptr(normal));
    }
    glUniform4fv(u.color, 1, glm::value_ptr(item.color));
    glUniform1f(u.specular, item.specular);
    glUniform1f(u.emission, item.emission);
    if (p.patterned && item.patterned()) {
        const Material* mat = item.material;
        const Pattern kind = mat->pattern;
        const Vec3 origin = item.offset + mat->patternShift;
        Mat4 local = glm::translate(Mat4(1), origin) * glm::mat4_cast(item.turn) * shape;
        glm::mat3 localNormal = glm::inverseTranspose(glm::mat3(local));
        glUniformMatrix4fv(u.local, 1, GL_FALSE, glm::value_ptr(local));
        glUniformMatrix3fv(u.localNormal, 1, GL_FALSE, glm::value_ptr(localNormal));
        Vec3 ink = Rgb(mat->patternColor);
        glUniform3fv(u.patternColor, 1, glm::value_ptr(ink));
        glUniform1f(u.patternScale, std::max(mat->patternScale * TileUnits(kind), 1e-3f));
        glUniform1f(u.layer, static_cast<float>(std::max(PatternLayer(kind), 0)));
        glUniform1i(u.directed, Directed(kind) ? 1 : 0);
        glUniform1i(u.gradient, kind == Pattern::Gradient ? 1 : 0);
        float len = glm::length(mat->patternDirection);
        Vec3 dir = len > 1e-6f ? mat->patternDirection / len : Vec3(0, 1, 0);
        glUniform3fv(u.patternDir, 1, glm::value_ptr(dir));
        glUniform3fv(u.meshOffset, 1, glm::value_ptr(origin));
        Vec3 sizeSafe = glm::max(glm::abs(item.size), Vec3(1e-4f));
        glUniform3fv(u.meshSize, 1, glm::value_ptr(sizeSafe));
    }
    item.mesh->Draw();
}

void Renderer::Impl::DrawOpaque() const {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Near to far within each program (sorted in Draw), so hidden surfaces fail the depth
    // test before shading.
    for (const DrawItem& item : opaque) {
        Use(LitProgram(item));
        DrawItemPass(item, 0);
    }
}

// The pixels that the blob shadows can darken: the screen rectangle round the boxes from
// each shadow's disc down to where it has faded out. False when a box reaches behind the
// camera (then the whole screen may be shaded).
bool Renderer::Impl::ShadowRect(int& x0, int& y0, int& x1, int& y1) const {
    Vec2 lo(1e30f), hi(-1e30f);
    for (const ShadowCaster& c : casters) {
        if (c.empty()) continue;
        const Vec3 centre = (c.min + c.max) * 0.5f;
        const float radius = std::max(c.max.x - c.min.x, c.max.z - c.min.z) * 0.5f * 1.15f;
        for (int corner = 0; corner < 8; ++corner) {
            const Vec3 p(centre.x + ((corner & 1) ? radius : -radius),
                         (corner & 2) ? c.min.y + 0.05f : c.min.y - 4,
                         centre.z + ((corner & 4) ? radius : -radius));
            const Vec4 clip = view.viewProj * Vec4(p, 1);
            if (clip.w <= 1e-3f) return false;
            const Vec2 ndc = Vec2(clip) / clip.w;
            lo = glm::min(lo, ndc);
            hi = glm::max(hi, ndc);
        }
    }
    auto pixel = [](float ndc, int size) {
        return static_cast<int>(std::floor((Clamp(ndc, -1.0f, 1.0f) * 0.5f + 0.5f) * size));
    };
    x0 = pixel(lo.x, widthPx);
    y0 = pixel(lo.y, heightPx);
    x1 = std::min(pixel(hi.x, widthPx) + 1, widthPx);
    y1 = std::min(pixel(hi.y, heightPx) + 1, heightPx);
    return true;
}

// The blob shadows, multiplied into the surfaces below the characters where they show: a
// floor below a character may fill half the screen, so only the pixels round the shadows
// are drawn again.
void Renderer::Impl::DrawShadows() const {
    if (shaded.empty()) return;
    int x0 = 0, y0 = 0, x1 = widthPx, y1 = heightPx;
    const bool clipped = ShadowRect(x0, y0, x1, y1);
    if (clipped && (x1 <= x0 || y1 <= y0)) return;
    if (clipped) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(x0, y0, x1 - x0, y1 - y0);
    }
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_SRC_COLOR);
    // Each pixel darkened once: where two surfaces meet in the same plane (the pieces of a
    // floor) both pass the depth test, and a second multiply would draw dark seams.
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 0, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    Use(shadow);
    for (const DrawItem* item : shaded)
        DrawItemPass(*item, 0);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
}

// The outline: the back faces of a copy grown by about a pixel and a half, in a dark shade
// of the colour.
void Renderer::Impl::DrawOutlines() const {
    Use(flat);
    glCullFace(GL_FRONT);
    for (const DrawItem& item : opaque) {
        if (item.material && !item.material->outline) continue;
        float dist = glm::length(Vec3(item.base[3]) - view.position);
        DrawItem dark = item;
        dark.color = Vec4(Vec3(item.color) * 0.32f, 1);
        DrawItemPass(dark, std::max(0.035f, dist * 0.0028f));
    }
    glCullFace(GL_BACK);
}

void Renderer::Impl::DrawTransparent() const {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDepthFunc(GL_LEQUAL);
    for (const DrawItem& item : transparent) {
        if (item.look == Look::Ghost) {
            DrawGhost(item);
            continue;
        }
        Use(LitProgram(item));
        DrawItemPass(item, 0);
    }
    glDepthMask(GL_TRUE);
}

// Faintly, the part of the ghost inside or behind something solid; then its depth alone, so
// that the back faces of a grown copy show only outside its silhouette, as a dark outline;
// then its see-through body.
void Renderer::Impl::DrawGhost(const DrawItem& item) const {
    Use(ghost);
    glUniform1i(ghost.u.mode, WS::kGhostHidden);
    glDepthFunc(GL_GREATER);
    DrawItemPass(item, 0);
    glDepthFunc(GL_LEQUAL);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_TRUE);
    DrawItemPass(item, 0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_FALSE);
    float dist = glm::length(Vec3(item.base[3]) - view.position);
    float width = std::max(0.04f, dist * 0.0035f);
    // A pulsing material's outline swells to three times its width and glows: a cue that
    // does not rely on colour.
    const float pulse = Pulse(item);
    if (item.material && item.material->pulse > 0) width *= 1.5f + 1.5f * pulse;
    glUniform1i(ghost.u.mode, WS::kGhostEdge);
    glUniform1f(ghost.u.glow, pulse);
    glCullFace(GL_FRONT);
    DrawItemPass(item, width);
    glCullFace(GL_BACK);
    glUniform1i(ghost.u.mode, WS::kGhostBody);
    DrawItemPass(item, 0);
}

// --- The public face -------------------------------------------------------------------------

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

bool Renderer::Init(std::string& error) {
    if (!impl_->Init(error)) return false;
    // A share fixed before Init stays fixed.
    const bool software = SoftwareRasteriser();
    if (software && !impl_->worldScale.fixed()) impl_->worldScale = WorldScale(kSoftwareWorldScale);
    // A GPU resolves samples for little; a software driver pays for each one on the CPU (4
    // samples doubled llvmpipe's time per frame), so there the edges go without.
    const int samples = impl_->samplesFixed > 0 ? impl_->samplesFixed
                        : software              ? 1
                                                : kWorldSamples;
    impl_->world.SetSamples(samples);
    impl_->multisample = samples > 1;
    return true;
}

void Renderer::SetWorldSamples(int samples) {
    impl_->samplesFixed = std::clamp(samples, 1, 16);
    impl_->world.SetSamples(impl_->samplesFixed);
    impl_->multisample = impl_->samplesFixed > 1;
}

void Renderer::SetWorldScale(float scale) {
    impl_->worldScale.Fix(scale);
}

float Renderer::worldScale() const {
    return impl_->worldScale.scale();
}

void Renderer::Paint(const Scene& scene) {
    impl_->patternPixels = PaintPatterns(kPatternSize);
#ifdef SQUASH_RENDER_HAS_UI
    impl_->ui.Paint(scene);
#else
    (void)scene;
#endif
}

void Renderer::SetPicture(const std::string& sprite, const Engine::Picture& picture) {
#ifdef SQUASH_RENDER_HAS_UI
    impl_->ui.SetPicture(sprite, picture);
#else
    (void)sprite, (void)picture;
#endif
}

void Renderer::SetCompanion(const Engine::Node* node) {
    impl_->companion = node;
}

void Renderer::Draw(const Scene& scene, int widthPx, int heightPx) {
    Impl& r = *impl_;
    if (widthPx <= 0 || heightPx <= 0) return;
    r.Collect(scene);
    const auto now = std::chrono::steady_clock::now();
    if (r.frame > 0)
        r.worldScale.Frame(std::chrono::duration<double, std::milli>(now - r.lastDrawn).count(),
                           r.time != r.lastTime);
    r.lastDrawn = now;
    r.lastTime = r.time;
    // The world's own pixels: fewer than the screen's where it is drawn smaller. The first
    // frame goes straight to the screen, which puts it there sooner (the target and its
    // stretch are set up on the second).
    const float share = r.worldScale.scale();
    const int worldW = std::max(1, static_cast<int>(std::lround(widthPx * share)));
    const int worldH = std::max(1, static_cast<int>(std::lround(heightPx * share)));
    // A multisampled world goes through its own buffer at every share: the resolve is what
    // smooths its edges.
    GLint screen = 0;  // where the stretch goes: the framebuffer bound by the caller
    bool scaled = false;
    if ((share < 1 || r.multisample) && r.frame > 0) {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &screen);
        scaled = r.world.Bind(worldW, worldH);
        if (scaled && share >= 1 && r.world.samples() < 2) {
            // No samples to be had: at every pixel, the screen itself serves.
            r.multisample = false;
            scaled = false;
            glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screen));
        }
    }
    r.widthPx = scaled ? worldW : widthPx;
    r.heightPx = scaled ? worldH : heightPx;
    float aspect = static_cast<float>(widthPx) / static_cast<float>(heightPx);
    r.view.aspect = aspect;
    r.view.proj = r.camera ? r.camera->ProjectionMatrix(aspect)
                           : glm::perspective(glm::radians(60.0f), aspect, 0.3f, 200.0f);
    r.view.viewProj = r.view.proj * r.view.view;
    r.Cull();
    r.FadeNearCamera();
    for (DrawItem& item : r.transparent)
        item.sortKey = glm::length(Vec3(item.base[3]) - r.view.position);
    std::sort(r.transparent.begin(), r.transparent.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.sortKey > b.sortKey; });
    // Solid things by program, and near to far within one.
    for (DrawItem& item : r.opaque)
        item.sortKey = glm::length(Vec3(item.base[3]) - r.view.position);
    std::sort(r.opaque.begin(), r.opaque.end(), [&r](const DrawItem& a, const DrawItem& b) {
        int pa = r.PatternWork(a), pb = r.PatternWork(b);
        return pa != pb ? pa < pb : a.sortKey < b.sortKey;
    });
    r.FindShaded();
    if (r.frame % 600 == 0) r.ForgetCustomMeshes();

    glViewport(0, 0, r.widthPx, r.heightPx);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(r.view.horizon.x, r.view.horizon.y, r.view.horizon.z, 1);
    glClearDepthf(1);
    glClearStencil(0);
    glStencilMask(0xff);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // The view turns the world's left-handed axes (x right of +z) into GL's right-handed
    // ones, a mirror, so front faces wind clockwise on screen.
    glFrontFace(GL_CW);
    ++r.frame;
    r.current = nullptr;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D_ARRAY, r.patterns);
    glActiveTexture(GL_TEXTURE0);
    r.DrawOpaque();
    r.DrawShadows();
    r.DrawOutlines();
    r.DrawSky();
    r.DrawTransparent();
    glFrontFace(GL_CCW);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    glActiveTexture(GL_TEXTURE0);
    if (scaled) {
        glDisable(GL_SCISSOR_TEST);  // the stretch obeys the scissor and the colour mask
        glDisable(GL_STENCIL_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        r.world.StretchOnto(static_cast<GLuint>(screen), widthPx, heightPx);
        glViewport(0, 0, widthPx, heightPx);
    }
    // The tint and streaks, like the interface, at every pixel of the screen.
    r.DrawOverlay();
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    glUseProgram(0);
    r.current = nullptr;
#ifdef SQUASH_RENDER_HAS_UI
    r.ui.Draw(scene, widthPx, heightPx);
#endif
}

}  // namespace Render
