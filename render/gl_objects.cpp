/*
 * Builds and owns the GL side of world drawing: shader programs with their uniform locations, the
 * pattern texture array, an off-screen target and the instanced meshes. WorldObjects::Init sets
 * them up in one pass and stops at the first failure, with the shared instance buffer made before
 * the meshes because each mesh's attributes point into it. In a frame, WorldTarget::Bind makes or
 * reuses a buffer of the asked size, and StretchOnto then copies its picture onto the screen.
 * WorldMeshes hands out mesh ids that are positions in one vector, so slots are refilled but never
 * removed. Everything here needs the GL context to be current, the destructors included.
 */
#include "render/gl_objects.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/media.h"
#include "render/meshes.h"
#include "render/patterns.h"
#include "render/world_shaders.h"

namespace Render {

namespace WS = WorldShaders;

namespace {

// Each entry is a shader location, a count of floats and a byte offset. Locations 0 and 1 read the
// mesh's own vertices; 2 to 10 below advance through the instance buffer, so the two lists must
// not overlap.
const std::vector<GlAttribute> kMeshAttributes{{0, 3, offsetof(MeshVertex, position)},
                                               {1, 3, offsetof(MeshVertex, normal)}};

// A matrix attribute takes one location a column. The model matrix fills 2 to 5 with columns 16
// bytes apart, and the normal matrix fills 6 to 8 with columns 12 bytes apart, so the normal must
// be stored as nine floats without padding.
const std::vector<GlAttribute> kInstanceAttributes{
    {2, 4, offsetof(MeshInstance, model)},
    {3, 4, offsetof(MeshInstance, model) + 4 * sizeof(float)},
    {4, 4, offsetof(MeshInstance, model) + 8 * sizeof(float)},
    {5, 4, offsetof(MeshInstance, model) + 12 * sizeof(float)},
    {6, 3, offsetof(MeshInstance, normal)},
    {7, 3, offsetof(MeshInstance, normal) + 3 * sizeof(float)},
    {8, 3, offsetof(MeshInstance, normal) + 6 * sizeof(float)},
    {9, 4, offsetof(MeshInstance, color)},
    {10, 2, offsetof(MeshInstance, shine)}};

// The pattern pictures as a texture array with their mipmaps, which average the 2 x 2
// texels below (the layers repeat, so wrapping round is right).
GLuint UploadPatterns(std::vector<uint8_t> level) {
    // Pixels passed in must already have this size, with two bytes a texel and kPatternLayers
    // layers one after another; an empty vector has them painted here instead.
    int size = kPatternSize;
    if (level.empty()) level = PaintPatterns(size);
    GLuint patterns = 0;
    glGenTextures(1, &patterns);
    glBindTexture(GL_TEXTURE_2D_ARRAY, patterns);
    // The smallest level has rows of only 2 bytes. With GL's default alignment of 4 it would
    // expect padding after each row and read the wrong bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Runs down to the 1 x 1 level, since a mipmapping filter needs the whole chain: a size of 4
    // would give levels of 4, 2 and 1.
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
                            // Bytes run by layer, row, column, then channel. With size 4, layer 1,
                            // row 2, column 3 and channel 1 the index is ((1 * 4 + 2) * 4 + 3) * 2
                            // + 1 = 55.
                            return level[((static_cast<size_t>(l) * size + yy) * size + xx) * 2 +
                                         c];
                        };
                        const int sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) +
                                        at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1);
                        // Adding 2 before dividing rounds to the nearest: 1, 2, 2 and 2 sum to 7
                        // and give 2 rather than 1. Four texels of 255 still give 255, so the cast
                        // cannot overflow.
                        next[((static_cast<size_t>(l) * half + y) * half + x) * 2 + c] =
                            static_cast<uint8_t>((sum + 2) / 4);
                    }
        level = std::move(next);
        size = half;
    }
    // Unpack alignment is context-wide state, so the default goes back for later uploads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The nearest mipmap level, filtered within it: half the lookups of blending two levels,
    // and the patterns are soft enough not to show the step.
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    return patterns;
}

}  // namespace

// --- Programs ----------------------------------------------------------------------------------

bool MeshProgram::Build(const char* fragment, const char* defines, const char* what,
                        std::string& error) {
    if (!program.Build(WS::kMeshVertex, fragment, defines, what, error)) return false;
    const GlProgram& p = program;
    // The locations are filled in by position, so this order must match the order of the fields in
    // u.
    u = {p.Uniform("uViewProj"),      p.Uniform("uCameraPos"),    p.Uniform("uFog"),
         p.Uniform("uLightDir"),      p.Uniform("uLightColor"),   p.Uniform("uAmbientSky"),
         p.Uniform("uAmbientGround"), p.Uniform("uFogColor"),     p.Uniform("uLocal"),
         p.Uniform("uLocalNormal"),   p.Uniform("uPatternColor"), p.Uniform("uPatternScale"),
         p.Uniform("uPatternDir"),    p.Uniform("uMeshOffset"),   p.Uniform("uMeshSize"),
         p.Uniform("uLayer"),         p.Uniform("uDirected"),     p.Uniform("uGradient"),
         p.Uniform("uMode"),          p.Uniform("uGlow"),         p.Uniform("uShadows"),
         p.Uniform("uShadowCount"),   p.Uniform("uFade")};
    // GL gives -1 for a uniform that the linked program does not use, so the defines a program was
    // built with decide this flag.
    patterned = u.local >= 0;
    if (patterned) {
        // glUniform1i acts on the program in use, so it must be current here. The sampler's unit
        // is stored in the program, which is why setting it once is enough.
        glUseProgram(p.id());
        glUniform1i(p.Uniform("uPatterns"), 1);  // texture unit 1
        glUseProgram(0);
    }
    return true;
}

// --- The world's own buffer --------------------------------------------------------------------

namespace {

// A renderbuffer of `format`, multisampled when `samples` > 1.
GLuint Storage(GLenum format, int samples, int width, int height) {
    // The new renderbuffer stays bound on return; Make unbinds it when both attachments are done.
    GLuint id = 0;
    glGenRenderbuffers(1, &id);
    glBindRenderbuffer(GL_RENDERBUFFER, id);
    if (samples > 1)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    return id;
}

// A colour texture of `width` x `height` RGBA8 texels, filtered linearly when stretched.
GLuint ColorTexture(int width, int height) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // This storage is immutable, so a new size needs a new texture; Make deletes the old one
    // first.
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return id;
}

// One triangle over the whole viewport, sampling the world's texture at each pixel's place in
// it: bilinear when stretched, each texel exactly when the sizes match.
constexpr const char* kStretchVertex = R"(#version 300 es
out highp vec2 vUv;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vUv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";
// uDim.a scales the picture and uDim.rgb is added after, so (0, 0, 0, 1) leaves it unchanged. With
// (0.1, 0, 0, 0.5) a red of 0.8 becomes 0.8 * 0.5 + 0.1 = 0.5.
constexpr const char* kStretchFragment = R"(#version 300 es
precision mediump float;
uniform sampler2D uWorld;
uniform vec4 uDim;
in highp vec2 vUv;
out vec4 outColor;
void main() {
    outColor = vec4(texture(uWorld, vUv).rgb * uDim.a + uDim.rgb, 1.0);
}
)";

// Whether framebuffer `fbo` is complete; leaves framebuffer 0 bound.
bool Complete(GLuint fbo) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return complete;
}

}  // namespace

WorldTarget::~WorldTarget() {
    Release();
    if (stretchVao_) glDeleteVertexArrays(1, &stretchVao_);
}

bool WorldTarget::Init(std::string& error) {
    if (!stretch_.Build(kStretchVertex, kStretchFragment, "", "stretch", error)) return false;
    glUseProgram(stretch_.id());
    glUniform1i(stretch_.Uniform("uWorld"), 0);
    stretchDim_ = stretch_.Uniform("uDim");
    glUseProgram(0);
    // Does not depend on the size, so it outlives Release and is made only once even if Init runs
    // again.
    if (!stretchVao_) glGenVertexArrays(1, &stretchVao_);
    return true;
}

bool WorldTarget::Bind(int width, int height) {
    // Make records the size even when it fails, so a refused size returns false on later calls
    // without being tried every frame.
    if (width != width_ || height != height_) Make(width, height);
    if (!fbo_) return false;
    // Needed even straight after Make, whose completeness check leaves framebuffer 0 bound. The
    // viewport is left to the caller.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    return true;
}

// Call it only after Bind has returned true, as it works on fbo_. It leaves `screen` bound, the
// viewport set to the given size, and blending, depth test and face culling off, so later drawing
// must set what it needs.
void WorldTarget::StretchOnto(GLuint screen, int width, int height, const Engine::Vec4& dim) const {
    const GLenum done[] = {GL_DEPTH_STENCIL_ATTACHMENT};
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    // Depth and stencil are not needed once the world is drawn; saying so lets a tile-based GPU
    // skip writing them to memory. Their contents are undefined afterwards.
    glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, done);
    // With one sample color_ is a texture and can be sampled directly. With more it is a
    // renderbuffer, which a shader cannot read, so the resolved texture takes its place below.
    GLuint picture = color_;
    if (resolveFbo_) {
        // A multisampled buffer resolves only into one of its own size and format.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        picture = resolveColor_;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, screen);
    glViewport(0, 0, width, height);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glUseProgram(stretch_.id());
    glUniform4f(stretchDim_, dim.x, dim.y, dim.z, dim.w);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, picture);
    glBindVertexArray(stretchVao_);
    // Vertices 0, 1 and 2 become (-1, -1), (3, -1) and (-1, 3) in the shader, which needs no
    // vertex buffer. The parts beyond the viewport are clipped, leaving vUv from 0 to 1 across it.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
}

void WorldTarget::Make(int width, int height) {
    // Must come before samples_ changes, because Release uses the old count to tell whether color_
    // is a texture or a renderbuffer.
    Release();
    width_ = width;
    height_ = height;
    GLint most = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    // The limit is kept at 1 or more because std::clamp needs its lower bound not to exceed the
    // upper. Wanting 16 where the driver allows 4 gives 4; wanting 0 gives 1.
    samples_ = std::clamp(wanted_, 1, std::max(1, static_cast<int>(most)));
    color_ =
        samples_ > 1 ? Storage(GL_RGBA8, samples_, width, height) : ColorTexture(width, height);
    // Uses the same sample count as the colour, since a framebuffer with differing counts is
    // incomplete.
    depthStencil_ = Storage(GL_DEPTH24_STENCIL8, samples_, width, height);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    if (samples_ > 1)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    else
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              depthStencil_);
    bool complete = Complete(fbo_);
    if (complete && samples_ > 1) {
        resolveColor_ = ColorTexture(width, height);
        glGenFramebuffers(1, &resolveFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveColor_,
                               0);
        complete = Complete(resolveFbo_);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (complete) return;
    // Refused (some drivers refuse multisampled depth and stencil): try again without
    // samples, and failing that the world goes straight to the screen.
    Release();
    // The retry goes one level deep at most, as wanted_ is 1 inside it. Restoring wanted_
    // afterwards lets the next change of size ask for multisampling again.
    if (wanted_ > 1) {
        const int wanted = wanted_;
        wanted_ = 1;
        Make(width, height);
        wanted_ = wanted;
    }
}

void WorldTarget::Drop() {
    // Returning early keeps the recorded size of a refused attempt, so Bind still remembers the
    // refusal.
    if (!fbo_) return;
    Release();
    // A size of zero makes the next Bind with a real size build the buffers again.
    width_ = height_ = 0;
}

size_t WorldTarget::bytes() const {
    if (!fbo_) return 0;
    // RGBA8 and DEPTH24_STENCIL8, four bytes a sample each, and the resolved colour.
    const size_t pixels = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    // For 100 x 100 at 4 samples this is 10,000 * 8 * 4 + 10,000 * 4 = 360,000 bytes; with one
    // sample it is 80,000. The driver may use more than this nominal figure.
    return pixels * 8 * static_cast<size_t>(samples_) + (resolveFbo_ ? pixels * 4 : 0);
}

void WorldTarget::Release() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
    // The colour is a texture when single-sampled, a renderbuffer when not.
    if (color_) {
        if (samples_ > 1)
            glDeleteRenderbuffers(1, &color_);
        else
            glDeleteTextures(1, &color_);
    }
    if (depthStencil_) glDeleteRenderbuffers(1, &depthStencil_);
    if (resolveColor_) glDeleteTextures(1, &resolveColor_);
    // Clearing the names makes a second Release harmless. width_ and height_ stay as they are,
    // which Make's retry and Bind's size check rely on.
    fbo_ = resolveFbo_ = color_ = depthStencil_ = resolveColor_ = 0;
    samples_ = 1;
}

bool SoftwareRasteriser() {
    auto named = [](GLenum what) {
        const auto* name = reinterpret_cast<const char*>(glGetString(what));
        // glGetString returns null on an error, and a std::string must not be built from a null
        // pointer.
        return std::string(name ? name : "");
    };
    std::string renderer = named(GL_RENDERER);
#ifdef __EMSCRIPTEN__
    // A browser names every context "WebKit WebGL" or the like; the driver underneath (ANGLE
    // on SwiftShader, a phone's GPU) shows only in the debug renderer info, where the page
    // has enabled it. Where it has not, the query fails and the context counts as a GPU's.
    constexpr GLenum kUnmaskedRenderer = 0x9246;  // WEBGL_debug_renderer_info
    renderer += " " + named(kUnmaskedRenderer);
    // Clears the error a refused query leaves, which a later glGetError would otherwise report as
    // its own. The cap of four ends the loop even if errors keep coming.
    for (int i = 0; i < 4 && glGetError() != GL_NO_ERROR; ++i) {
    }
#endif
    for (const char* software : {"llvmpipe", "softpipe", "SwiftShader"})
        if (renderer.find(software) != std::string::npos) return true;
    return false;
}

// --- Meshes ------------------------------------------------------------------------------------

GlMesh WorldMeshes::Upload(const Engine::Mesh& data) const {
    GlMesh mesh(data.vertices.data(), data.vertices.size() * sizeof(MeshVertex), sizeof(MeshVertex),
                kMeshAttributes, data.indices);
    // Every mesh reads its instances from the same buffer, so instances_ must be set before the
    // first upload.
    mesh.SetInstanceAttributes(instances_, sizeof(MeshInstance), kInstanceAttributes);
    return mesh;
}

void WorldMeshes::Init(GLuint instances) {
    instances_ = instances;
    meshes_.clear();
    // The order fixes the ids: box, sphere, cylinder and cone must land at 0 to 3 to match
    // kBoxMesh to kConeMesh.
    meshes_.push_back(Upload(BuildBox()));
    meshes_.push_back(Upload(BuildSphere()));
    meshes_.push_back(Upload(BuildCylinder()));
    meshes_.push_back(Upload(BuildCone()));
}

MeshId WorldMeshes::Add(GlMesh mesh) {
    // Takes a slot freed by ForgetCustomMeshes before growing the vector, so an id can come to
    // name a different mesh over time.
    if (!free_.empty()) {
        const MeshId id = free_.back();
        free_.pop_back();
        meshes_[id] = std::move(mesh);
        return id;
    }
    meshes_.push_back(std::move(mesh));
    return static_cast<MeshId>(meshes_.size() - 1);
}

MeshId WorldMeshes::Capsule(float aspect) {
    // Aspects are clamped to 1 to 8 and rounded to tenths, so at most 71 capsules are ever built:
    // 2.34 gives key 23 and a capsule of 2.3, while 0.5 gives key 10 and 12 gives key 80.
    int key = static_cast<int>(std::lround(Engine::Clamp(aspect, 1.0f, 8.0f) * 10));
    auto it = capsules_.find(key);
    if (it == capsules_.end())
        it = capsules_.emplace(key, Add(Upload(BuildCapsule(key / 10.0f)))).first;
    return it->second;
}

// The GPU copy of a game's mesh, uploaded on first use. A mesh at the address of one that
// is gone is a new mesh.
MeshId WorldMeshes::Custom(const Engine::MeshRef& mesh) {
    auto it = custom_.find(mesh.get());
    if (it != custom_.end()) {
        // The address alone proves nothing, since a freed mesh's address can be used again. If the
        // old mesh is gone, lock() gives null and the comparison fails, so the new data replaces
        // the old under the same id. A live mesh is not uploaded again, so changes made to it in
        // place are not picked up here.
        if (it->second.source.lock() == mesh) return it->second.id;
        meshes_[it->second.id] = Upload(*mesh);
        it->second.source = mesh;
        return it->second.id;
    }
    const MeshId id = Add(Upload(*mesh));
    // The entry holds only a weak reference, so it does not keep the game's mesh alive;
    // ForgetCustomMeshes depends on that to find the dead ones.
    custom_.emplace(mesh.get(), CustomMesh{mesh, id});
    return id;
}

void WorldMeshes::ForgetCustomMeshes() {
    for (auto it = custom_.begin(); it != custom_.end();) {
        if (!it->second.source.expired()) {
            ++it;
            continue;
        }
        // The slot is emptied rather than erased, because erasing would shift the ids of all later
        // meshes. Draw items collected earlier with this id must not be drawn after this.
        meshes_[it->second.id] = GlMesh();
        free_.push_back(it->second.id);
        it = custom_.erase(it);
    }
}

// --- All of them -------------------------------------------------------------------------------

WorldObjects::~WorldObjects() {
    if (emptyVao) glDeleteVertexArrays(1, &emptyVao);
    if (patterns) glDeleteTextures(1, &patterns);
    if (instances) glDeleteBuffers(1, &instances);
}

bool WorldObjects::Init(std::vector<uint8_t> patternPixels, std::string& error) {
    if (!sky.Build(WS::kSkyVertex, WS::kSkyFragment, WS::kNoDefines, "sky", error)) return false;
    // The places in lit follow the values of PatternWork: 0 without a pattern, 1 worked out at
    // every pixel, 2 at the corners. The entries hold references, so building them fills the
    // members directly.
    const struct {
        MeshProgram& program;
        const char* fragment;
        const char* defines;
        const char* what;
    } programs[] = {
        {lit[0], WS::kLitFragment, WS::kLitDefines, "lit"},
        {lit[1], WS::kLitFragment, WS::kLitPatternDefines, "patterned"},
        {lit[2], WS::kLitFragment, WS::kLitCornerPatternDefines, "patterned at the corners"},
        {flat, WS::kFlatFragment, WS::kNoDefines, "outline"},
        {ghost, WS::kGhostFragment, WS::kLitDefines, "ghost"},
        {shadow, WS::kShadowFragment, WS::kShadowDefines, "shadow"},
    };
    for (const auto& p : programs)
        if (!p.program.Build(p.fragment, p.defines, p.what, error)) return false;
    patterns = UploadPatterns(std::move(patternPixels));
    if (!overlay.Build(WS::kOverlayVertex, WS::kOverlayFragment, WS::kNoDefines, "overlay", error))
        return false;
    // Filled by position, like the mesh programs' locations, so the order here and in overlayU
    // below must match their fields.
    skyU = {sky.Uniform("uInvViewProj"), sky.Uniform("uHorizon"),  sky.Uniform("uTop"),
            sky.Uniform("uSunDir"),      sky.Uniform("uHills"),    sky.Uniform("uClouds"),
            sky.Uniform("uTime"),        sky.Uniform("uCameraPos")};
    overlayU = {overlay.Uniform("uTint"), overlay.Uniform("uLines"), overlay.Uniform("uTime"),
                overlay.Uniform("uAspect"), overlay.Uniform("uStreaks")};
    if (!target.Init(error)) return false;
    glGenVertexArrays(1, &emptyVao);
    // Must come before meshes.Init, which ties the four unit shapes to this buffer.
    glGenBuffers(1, &instances);
    meshes.Init(instances);
    // GL keeps an error until it is read, so this one check also catches failures from earlier
    // steps, such as the pattern upload.
    GLenum e = glGetError();
    if (e != GL_NO_ERROR) {
        error = "the OpenGL ES context reported error " + std::to_string(e) +
                " while the world renderer set up its meshes";
        return false;
    }
    return true;
}

}  // namespace Render
