// The GL objects of the world renderer: its programs (with their uniform locations), the
// pattern texture, the unit meshes and the game's meshes on the GPU, and the buffer the
// world is drawn into when it is drawn smaller than the screen or multisampled.
//
// All need a current OpenGL ES 3.0 context when made, used and destroyed.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/mesh.h"
#include "render/draw_list.h"
#include "render/gl_program.h"

namespace Render {

/// A mesh program and its uniform locations (-1 for those its variant leaves out).
struct MeshProgram {
    GlProgram program;
    struct {
        GLint viewProj, cameraPos, fog, lightDir, lightColor, ambientSky, ambientGround, fogColor,
            local, localNormal, patternColor, patternScale, patternDir, meshOffset, meshSize, layer,
            directed, gradient, mode, glow, shadows, shadowCount, fade;
    } u{};
    bool patterned = false;
    mutable long frame = -1;  // the frame whose shared uniforms it holds
    // The material whose pattern uniforms it holds, set in frame `patternFrame`.
    mutable const Engine::Material* patternOf = nullptr;
    mutable long patternFrame = -1;
    mutable int fade = -1;  // the uFade it holds (-1: not set yet)

    bool Build(const char* fragment, const char* defines, const char* what, std::string& error);
};

/// Where the world is drawn when it gets its own buffer: a colour and a depth-and-stencil
/// buffer of that size, made again when the size changes. Where the context gives
/// multisampled renderbuffers, both are multisampled (up to the samples asked for) and
/// resolved into a plain colour texture before the stretch, so the world's edges are smooth.
/// The stretch onto the screen is a drawn triangle sampling that texture, not a blit: a
/// software driver (SwiftShader) blits on one thread, several times slower than it draws.
class WorldTarget {
  public:
    WorldTarget() = default;
    WorldTarget(const WorldTarget&) = delete;
    WorldTarget& operator=(const WorldTarget&) = delete;
    ~WorldTarget();

    /// Builds the stretch's program; false with a message in `error` if the context refuses.
    bool Init(std::string& error);
    /// The samples the target asks for (1: none); set before the first Bind.
    void SetSamples(int samples) { wanted_ = std::max(1, samples); }
    /// The samples of the buffers made (1 when single-sampled).
    int samples() const { return samples_; }

    /// Binds the target at `width` x `height` pixels; false if the context cannot make it.
    bool Bind(int width, int height);
    /// Resolves the samples and stretches what was drawn onto framebuffer `screen` (`width` x
    /// `height`), smoothly, each pixel's colour turned into rgb * dim.w + dim.xyz on the way
    /// (the interface's shades, folded in), and leaves `screen` bound, its viewport the whole
    /// of it, with no blending, depth test or culling. The depth and stencil are done with: a
    /// tiled GPU need not write them back.
    void StretchOnto(GLuint screen, int width, int height,
                     const Engine::Vec4& dim = Engine::Vec4(0, 0, 0, 1)) const;
    /// Frees the buffers (while the world is drawn straight to the screen); the next Bind
    /// makes them again.
    void Drop();
    /// What its buffers hold, in bytes (0 when it has none).
    size_t bytes() const;

  private:
    void Make(int width, int height);
    void Release();

    // The colour is a texture when single-sampled; with samples, a renderbuffer that resolves
    // into the texture resolveColor_.
    GLuint fbo_ = 0, color_ = 0, depthStencil_ = 0;
    GLuint resolveFbo_ = 0, resolveColor_ = 0;  // where the samples resolve, if multisampled
    GlProgram stretch_;
    GLint stretchDim_ = -1;
    GLuint stretchVao_ = 0;
    int width_ = 0, height_ = 0;
    int wanted_ = 1, samples_ = 1;
};

/// Whether the context's driver rasterises on the CPU (Mesa's llvmpipe and softpipe,
/// SwiftShader).
bool SoftwareRasteriser();

/// What the mesh programs take once per instance (the vertex shader's aModel onwards): the
/// model matrix, the normals' matrix, the colour and the shine (specular, emission).
struct MeshInstance {
    Engine::Mat4 model;
    glm::mat3 normal;
    Engine::Vec4 color;
    Engine::Vec2 shine;
};
static_assert(sizeof(MeshInstance) == 31 * sizeof(float), "packed as the shader reads it");

/// The meshes on the GPU by MeshId: the unit shapes, capsules by aspect and the game's own
/// meshes, each of those kept while the game holds it.
class WorldMeshes : public MeshSource {
  public:
    /// Uploads the unit shapes; every mesh takes its instances from `instances`.
    void Init(GLuint instances);
    MeshId Capsule(float aspect) override;
    MeshId Custom(const Engine::MeshRef& mesh) override;
    /// Drops the GPU copies of meshes the game no longer holds.
    void ForgetCustomMeshes();
    const GlMesh& operator[](MeshId id) const { return meshes_[id]; }

  private:
    MeshId Add(GlMesh mesh);
    GlMesh Upload(const Engine::Mesh& data) const;

    GLuint instances_ = 0;
    std::vector<GlMesh> meshes_;
    std::vector<MeshId> free_;        // ids of dropped meshes, to be used again
    std::map<int, MeshId> capsules_;  // by aspect in tenths
    struct CustomMesh {
        std::weak_ptr<const Engine::Mesh> source;
        MeshId id;
    };
    std::unordered_map<const Engine::Mesh*, CustomMesh> custom_;
};

/// Every GL object the world's passes draw with.
struct WorldObjects {
    GlProgram sky, overlay;
    // Lit (by PatternWork; solid or fading by uFade), the outlines, the ghost and the blob
    // shadows.
    MeshProgram lit[3], flat, ghost, shadow;
    GLuint patterns = 0;  // the pattern pictures, one layer each
    GLuint emptyVao = 0;
    GLuint instances = 0;  // the instances of the draw call at hand (MeshInstance each)
    WorldMeshes meshes;
    WorldTarget target;
    struct {
        GLint invViewProj, horizon, top, sunDir, hills, clouds, time, cameraPos;
    } skyU{};
    struct {
        GLint tint, lines, time, aspect, streaks;
    } overlayU{};

    WorldObjects() = default;
    WorldObjects(const WorldObjects&) = delete;
    WorldObjects& operator=(const WorldObjects&) = delete;
    ~WorldObjects();

    /// Builds the programs and uploads the meshes and the patterns (`patternPixels`, painted
    /// ahead, or painted now when empty). False with a message in `error` when the context
    /// cannot run them.
    bool Init(std::vector<uint8_t> patternPixels, std::string& error);
};

}  // namespace Render
