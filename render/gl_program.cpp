/*
 * Compiles and links shader pairs and keeps triangle meshes in GL buffers. GlProgram::Build passes
 * both sources through WithDefines and Compile before linking, and a failing stage puts the
 * driver's log into the caller's error string. A GlMesh records its vertex layout in a vertex
 * array when made, so a draw only has to bind that array. In both classes an id of 0 means that
 * nothing is owned, which moves and destructors rely on.
 */
#include "render/gl_program.h"

#include <cstring>
#include <utility>

namespace Render {

namespace {

std::string InfoLog(GLuint object, bool program) {
    // Zeroed so that the result is an empty string if the driver writes no log; a longer log is
    // cut to 1023 characters.
    char text[1024] = {};
    if (program)
        glGetProgramInfoLog(object, sizeof text, nullptr, text);
    else
        glGetShaderInfoLog(object, sizeof text, nullptr, text);
    return text;
}

// The source with `defines` after its first line (the #version line, which must come first).
std::string WithDefines(const char* source, const char* defines) {
    std::string s = source;
    if (defines && *defines) {
        const size_t line = s.find('\n');
        // With "#version 300 es\n" the newline is at index 15, so the defines go in at 16. They
        // must end in a newline themselves, or the last one would run into the next source line.
        s.insert(line == std::string::npos ? s.size() : line + 1, defines);
    }
    return s;
}

GLuint Compile(GLenum type, const std::string& source, const char* what, std::string& error) {
    GLuint s = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok) return s;
    error = std::string("compiling the ") + what + " " +
            (type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
            " shader failed: " + InfoLog(s, false);
    glDeleteShader(s);
    return 0;
}

}  // namespace

GlProgram::~GlProgram() {
    if (id_) glDeleteProgram(id_);
}

bool GlProgram::Build(const char* vertex, const char* fragment, const char* defines,
                      const char* what, std::string& error) {
    GLuint vs = Compile(GL_VERTEX_SHADER, WithDefines(vertex, defines), what, error);
    // Skipped when the vertex stage failed, so `error` keeps that stage's message.
    GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, WithDefines(fragment, defines), what, error) : 0;
    if (!fs) {
        if (vs) glDeleteShader(vs);
        return false;
    }
    // The old program goes only once both stages have compiled: a compile error leaves it usable,
    // while a link error leaves none. Uniform locations must be looked up again after a rebuild.
    if (id_) glDeleteProgram(id_);
    id_ = glCreateProgram();
    glAttachShader(id_, vs);
    glAttachShader(id_, fs);
    glLinkProgram(id_);
    // An attached shader is only marked for deletion here; GL frees it along with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (ok) return true;
    error = std::string("linking the ") + what + " shader failed: " + InfoLog(id_, true);
    glDeleteProgram(id_);
    id_ = 0;
    return false;
}

GlMesh::GlMesh(const void* vertices, size_t bytes, GLsizei stride,
               const std::vector<GlAttribute>& attributes, const std::vector<uint16_t>& indices) {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Null vertices just reserve the space, to be filled later by Stream.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), vertices,
                 vertices ? GL_STATIC_DRAW : GL_STREAM_DRAW);
    if (!indices.empty()) {
        glGenBuffers(1, &ibo_);
        // The vertex array records this binding, so it must be bound at this point; the draws
        // never bind the index buffer themselves.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)), indices.data(),
                     GL_STATIC_DRAW);
    }
    for (const GlAttribute& a : attributes) {
        glEnableVertexAttribArray(a.index);
        glVertexAttribPointer(a.index, a.count, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(a.offset));
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Without indices, 72 bytes at a stride of 24 give 3 vertices, one triangle; the stride must
    // not be 0 then.
    count_ = static_cast<GLsizei>(indices.empty() ? bytes / static_cast<size_t>(stride)
                                                  : indices.size());
}

// Swapping hands this mesh's old objects to `o`, whose destructor frees them.
GlMesh& GlMesh::operator=(GlMesh&& o) noexcept {
    std::swap(vao_, o.vao_);
    std::swap(vbo_, o.vbo_);
    std::swap(ibo_, o.ibo_);
    std::swap(count_, o.count_);
    return *this;
}

GlMesh::~GlMesh() {
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
}

void GlMesh::Draw() const {
    glBindVertexArray(vao_);
    if (ibo_)
        glDrawElements(GL_TRIANGLES, count_, GL_UNSIGNED_SHORT, nullptr);
    else
        glDrawArrays(GL_TRIANGLES, 0, count_);
}

void GlMesh::SetInstanceAttributes(GLuint buffer, GLsizei stride,
                                   const std::vector<GlAttribute>& attributes) {
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    for (const GlAttribute& a : attributes) {
        glEnableVertexAttribArray(a.index);
        glVertexAttribPointer(a.index, a.count, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(a.offset));
        // Advances the attribute once per instance instead of once per vertex. The mesh does not
        // own `buffer` and never deletes it.
        glVertexAttribDivisor(a.index, 1);
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void GlMesh::DrawInstances(GLsizei instances, bool bound) const {
    // Passing `bound` promises that this mesh's vertex array is already the current one.
    if (!bound) glBindVertexArray(vao_);
    if (ibo_)
        glDrawElementsInstanced(GL_TRIANGLES, count_, GL_UNSIGNED_SHORT, nullptr, instances);
    else
        glDrawArraysInstanced(GL_TRIANGLES, 0, count_, instances);
}

void GlMesh::Stream(const void* vertices, size_t bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Replaces the storage under the same buffer name, so the vertex array's pointers stay valid
    // and the size may change. count_ is not updated; DrawRange takes its own count.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), vertices, GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void GlMesh::DrawRange(GLint first, GLsizei count, bool bound) const {
    if (!bound) glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, first, count);
}

}  // namespace Render
