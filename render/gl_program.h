// The GL resources that both renderers (the world's and the interface's) draw with: a
// shader program and a mesh in buffers, each owning its GL objects.
//
// Both need a current OpenGL ES 3.0 context when built, used and destroyed.
#pragma once

#include <GLES3/gl3.h>

#include <string>
#include <vector>

namespace Render {

/// A linked vertex and fragment shader.
class GlProgram {
  public:
    GlProgram() = default;
    GlProgram(GlProgram&& o) noexcept { std::swap(id_, o.id_); }
    GlProgram& operator=(GlProgram&& o) noexcept {
        std::swap(id_, o.id_);
        return *this;
    }
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;
    ~GlProgram();

    /// Compiles `vertex` and `fragment` (GLSL ES 3.00 sources, each starting with its
    /// #version line) with `defines` (lines of #define) inserted after that line in both,
    /// and links them. On failure `error` names `what`, the stage and the driver's log.
    bool Build(const char* vertex, const char* fragment, const char* defines, const char* what,
               std::string& error);

    GLuint id() const { return id_; }
    bool built() const { return id_ != 0; }
    /// The location of uniform `name`; -1 when the program has none of that name (setting
    /// -1 does nothing, so a variant may leave a uniform out).
    GLint Uniform(const char* name) const { return glGetUniformLocation(id_, name); }

  private:
    GLuint id_ = 0;
};

/// One vertex attribute of a mesh's interleaved vertices: `count` floats at `offset` bytes.
struct GlAttribute {
    GLuint index;
    GLint count;
    size_t offset;
};

/// Vertices in one buffer, drawn as triangles: indexed (16-bit) or in order.
class GlMesh {
  public:
    GlMesh() = default;
    /// Uploads `bytes` bytes of vertices, `stride` bytes each, and `indices` (none: drawn in
    /// order).
    GlMesh(const void* vertices, size_t bytes, GLsizei stride,
           const std::vector<GlAttribute>& attributes, const std::vector<uint16_t>& indices);
    GlMesh(GlMesh&& o) noexcept { *this = std::move(o); }
    GlMesh& operator=(GlMesh&& o) noexcept;
    GlMesh(const GlMesh&) = delete;
    GlMesh& operator=(const GlMesh&) = delete;
    ~GlMesh();

    bool empty() const { return vao_ == 0; }
    /// Feeds `attributes` from `buffer` once per instance, `stride` bytes an instance.
    void SetInstanceAttributes(GLuint buffer, GLsizei stride,
                               const std::vector<GlAttribute>& attributes);
    /// Draws every triangle.
    void Draw() const;
    /// Draws every triangle `instances` times; binds the mesh's vertices unless `bound`.
    void DrawInstances(GLsizei instances, bool bound = false) const;
    /// Replaces the vertices (a mesh built each frame) and draws vertices [first, first +
    /// count) of them in order.
    void Stream(const void* vertices, size_t bytes);
    /// Binds them first unless `bound`.
    void DrawRange(GLint first, GLsizei count, bool bound = false) const;

  private:
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
    GLsizei count_ = 0;
};

}  // namespace Render
