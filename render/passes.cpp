#include "render/passes.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/media.h"
#include "render/patterns.h"
#include "render/world_shaders.h"

namespace Render {

using namespace Engine;
namespace WS = WorldShaders;

void WorldPasses::DrawWorld() {
    current_ = nullptr;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D_ARRAY, gl_.patterns);
    glActiveTexture(GL_TEXTURE0);
    // Every mesh pass writes its instances here.
    glBindBuffer(GL_ARRAY_BUFFER, gl_.instances);
    DrawOpaque();
    DrawShadows();
    DrawOutlines();
    DrawSky();
    DrawTransparent();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    glActiveTexture(GL_TEXTURE0);
}

// Puts `p` in use, giving it the frame's shared uniforms once a frame.
void WorldPasses::Use(const MeshProgram& p) {
    if (current_ != &p) {
        Flush();
        glUseProgram(p.program.id());
    }
    current_ = &p;
    if (p.frame != frame_) {
        p.frame = frame_;
        SetFrameUniformsOf(p);
    }
}

// Puts the lit program of `item` in use, solid or fading as the item is. The batch drawn so
// far goes first when that changes.
void WorldPasses::UseLit(const DrawItem& item) {
    const MeshProgram& p = gl_.lit[PatternWork(item)];
    Use(p);
    const int fade = item.look == Look::Fade ? 1 : 0;
    if (p.fade == fade) return;
    Flush();
    glUniform1i(p.u.fade, fade);
    p.fade = fade;
}

void WorldPasses::SetFrameUniformsOf(const MeshProgram& p) const {
    const auto& u = p.u;
    const Light& light = list_.light();
    glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, glm::value_ptr(view_.viewProj));
    glUniform3fv(u.cameraPos, 1, glm::value_ptr(view_.position));
    const bool fog = view_.fogEnd > view_.fogStart;
    glUniform2f(u.fog, fog ? view_.fogStart : 0, fog ? 1 / (view_.fogEnd - view_.fogStart) : 0);
    glUniform3fv(u.fogColor, 1, glm::value_ptr(view_.fogColor));
    if (u.lightDir >= 0) {  // the lit programs and the ghost; not the outlines or shadows
        glUniform3fv(u.lightDir, 1, glm::value_ptr(light.direction));
        glUniform3fv(u.lightColor, 1, glm::value_ptr(light.color));
        glUniform3fv(u.ambientSky, 1, glm::value_ptr(light.ambient));
        glUniform3fv(u.ambientGround, 1, glm::value_ptr(light.groundAmbient));
    }
    if (u.shadows < 0) return;
    std::array<Vec4, WS::kMaxShadows> shadows{};
    int n = 0;
    for (const ShadowCaster& c : list_.casters()) {
        if (c.empty() || n >= WS::kMaxShadows) continue;
        Vec3 centre = (c.min + c.max) * 0.5f, half = (c.max - c.min) * 0.5f;
        shadows[static_cast<size_t>(n++)] =
            Vec4(centre.x, c.min.y, centre.z, std::max(half.x, half.z) * 1.15f);
    }
    glUniform4fv(u.shadows, WS::kMaxShadows, glm::value_ptr(shadows[0]));
    glUniform1i(u.shadowCount, n);
}

bool MakeInstance(const DrawItem& item, float grow, const Vec4& color, MeshInstance& out,
                  Mat4& shape) {
    Vec3 size = item.size;
    if (grow > 0) {
        // A box is not grown along its thinnest side but a hair thinner: grown that way, its
        // outline would poke out of a neighbour it touches (the pieces of a wall, floor
        // tiles), and flush with it, it would flicker along the neighbour's surface.
        int keep = item.mesh == kBoxMesh ? ThinnestAxis(item.size) : -1;
        for (int i = 0; i < 3; ++i) {
            float worldScale = glm::length(Vec3(item.base[i]));
            if (worldScale <= 1e-6f) continue;
            float by = i == keep ? -std::min(0.01f, 0.2f * std::abs(size[i]) * worldScale) : grow;
            size[i] += 2 * by / worldScale;
        }
    }
    shape = glm::scale(Mat4(1), size) * AxisTurn(item.axis);
    out.model = item.base * shape;
    glm::mat3 linear(out.model);
    if (!(std::abs(glm::determinant(linear)) > 1e-12f)) return false;  // squashed flat
    out.normal = glm::inverseTranspose(linear);
    out.color = color;
    out.shine = Vec2(item.specular, item.emission);
    return true;
}

// The pattern's uniforms for `item`, whose unit mesh is turned and scaled by `shape`.
void WorldPasses::SetPattern(const DrawItem& item, const Mat4& shape) const {
    const auto& u = current_->u;
    const Material* mat = item.material;
    const Pattern kind = mat->pattern;
    const Vec3 origin = item.offset + mat->patternShift;
    Mat4 local = glm::translate(Mat4(1), origin) * glm::mat4_cast(item.turn) * shape;
    glm::mat3 localNormal = glm::inverseTranspose(glm::mat3(local));
    glUniformMatrix4fv(u.local, 1, GL_FALSE, glm::value_ptr(local));
    glUniformMatrix3fv(u.localNormal, 1, GL_FALSE, glm::value_ptr(localNormal));
    // The material's own part, unless the program holds it already from this frame (a
    // material does not change while a frame is drawn).
    if (current_->patternOf != mat || current_->patternFrame != frame_) {
        current_->patternOf = mat;
        current_->patternFrame = frame_;
        Vec3 ink = Rgb(mat->patternColor);
        glUniform3fv(u.patternColor, 1, glm::value_ptr(ink));
        glUniform1f(u.patternScale, std::max(mat->patternScale * TileUnits(kind), 1e-3f));
        glUniform1f(u.layer, static_cast<float>(std::max(PatternLayer(kind), 0)));
        glUniform1i(u.directed, Directed(kind) ? 1 : 0);
        glUniform1i(u.gradient, kind == Pattern::Gradient ? 1 : 0);
        float len = glm::length(mat->patternDirection);
        Vec3 dir = len > 1e-6f ? mat->patternDirection / len : Vec3(0, 1, 0);
        glUniform3fv(u.patternDir, 1, glm::value_ptr(dir));
    }
    if (kind != Pattern::Gradient) return;  // only a gradient is laid over the mesh's box
    glUniform3fv(u.meshOffset, 1, glm::value_ptr(origin));
    Vec3 sizeSafe = glm::max(glm::abs(item.size), Vec3(1e-4f));
    glUniform3fv(u.meshSize, 1, glm::value_ptr(sizeSafe));
}

void WorldPasses::DrawLit(const DrawItem& item) {
    UseLit(item);
    if (item.patterned())
        DrawItemPass(item, 0);
    else
        Batch(item, 0, item.color);
}

void WorldPasses::DrawItemPass(const DrawItem& item, float grow) {
    Flush();
    MeshInstance instance;
    Mat4 shape;
    if (!MakeInstance(item, grow, item.color, instance, shape)) return;
    if (current_->patterned && item.patterned()) SetPattern(item, shape);
    glBufferData(GL_ARRAY_BUFFER, sizeof instance, &instance, GL_STREAM_DRAW);
    DrawMesh(item.mesh, 1);
}

void WorldPasses::Batch(const DrawItem& item, float grow, const Vec4& color) {
    if (!batch_.empty() && batchMesh_ != item.mesh) Flush();
    MeshInstance instance;
    Mat4 shape;
    if (!MakeInstance(item, grow, color, instance, shape)) return;
    batchMesh_ = item.mesh;
    batch_.push_back(instance);
}

void WorldPasses::DrawMesh(MeshId mesh, GLsizei instances) {
    gl_.meshes[mesh].DrawInstances(instances, bound_ == mesh);
    bound_ = mesh;
}

void WorldPasses::Flush() {
    if (batch_.empty()) return;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch_.size() * sizeof(MeshInstance)),
                 batch_.data(), GL_STREAM_DRAW);
    DrawMesh(batchMesh_, static_cast<GLsizei>(batch_.size()));
    batch_.clear();
}

void WorldPasses::DrawOpaque() {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Near to far within each program (the list's order), so hidden surfaces fail the depth
    // test before shading.
    // Runs of one program and mesh in one draw call each; a patterned item alone, with its
    // pattern's uniforms.
    for (const DrawItem& item : list_.opaque()) {
        DrawLit(item);
    }
    Flush();
}

// The blob shadows, multiplied into the surfaces below the characters where they show: a
// floor below a character may fill half the screen, so only the pixels round the shadows
// are drawn again.
void WorldPasses::DrawShadows() {
    if (list_.shaded().empty()) return;
    int x0 = 0, y0 = 0, x1 = width_, y1 = height_;
    const bool clipped = list_.ShadowRect(width_, height_, x0, y0, x1, y1);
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
    Use(gl_.shadow);
    for (const DrawItem* item : list_.shaded())
        Batch(*item, 0, item->color);
    Flush();
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
}

// The outline: the back faces of a copy grown by about a pixel and a half, in a dark shade
// of the colour.
void WorldPasses::DrawOutlines() {
    Use(gl_.flat);
    glCullFace(GL_FRONT);
    // One draw call a mesh: behind the depth test, the order of the outlines among
    // themselves shows only where two meet at the very same depth.
    const auto& items = list_.opaque();
    std::vector<bool> done(items.size(), false);
    for (size_t i = 0; i < items.size(); ++i) {
        if (done[i]) continue;
        for (size_t j = i; j < items.size(); ++j) {
            const DrawItem& item = items[j];
            if (done[j] || item.mesh != items[i].mesh) continue;
            done[j] = true;
            if (item.material && !item.material->outline) continue;
            float dist = glm::length(Vec3(item.base[3]) - view_.position);
            Batch(item, std::max(0.035f, dist * 0.0028f), Vec4(Vec3(item.color) * 0.32f, 1));
        }
        Flush();
    }
    glCullFace(GL_BACK);
}

// The sky lies at the far plane and is drawn after the solid world, only where that left
// the depth cleared, so no pixel pays for it twice.
void WorldPasses::DrawSky() {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    Flush();
    glUseProgram(gl_.sky.id());
    current_ = nullptr;
    const auto& u = gl_.skyU;
    Mat4 inv = glm::inverse(view_.viewProj);
    glUniformMatrix4fv(u.invViewProj, 1, GL_FALSE, glm::value_ptr(inv));
    glUniform3fv(u.horizon, 1, glm::value_ptr(view_.horizon));
    glUniform3fv(u.top, 1, glm::value_ptr(view_.top));
    Vec3 sun = -list_.light().direction;
    glUniform3fv(u.sunDir, 1, glm::value_ptr(sun));
    glUniform4fv(u.hills, 1, glm::value_ptr(view_.hills));
    glUniform1f(u.clouds, view_.clouds);
    glUniform3fv(u.cameraPos, 1, glm::value_ptr(view_.position));
    glUniform1f(u.time, static_cast<float>(std::fmod(list_.time(), 10000.0)));
    glBindVertexArray(gl_.emptyVao);
    bound_ = kNoMesh;
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
}

void WorldPasses::DrawTransparent() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDepthFunc(GL_LEQUAL);
    // Far to near; neighbours of one program and mesh (the cubes of a burst) in one draw
    // call, which draws its instances in order.
    for (const DrawItem& item : list_.transparent()) {
        if (item.look == Look::Ghost) {
            DrawGhost(item);
            continue;
        }
        DrawLit(item);
    }
    Flush();
    glDepthMask(GL_TRUE);
}

// Faintly, the part of the ghost inside or behind something solid; then its depth alone, so
// that the back faces of a grown copy show only outside its silhouette, as a dark outline;
// then its see-through body.
void WorldPasses::DrawGhost(const DrawItem& item) {
    const MeshProgram& ghost = gl_.ghost;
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
    float dist = glm::length(Vec3(item.base[3]) - view_.position);
    float width = std::max(0.04f, dist * 0.0035f);
    // A pulsing material's outline swells to three times its width and glows: a cue that
    // does not rely on colour.
    const float pulse = list_.Pulse(item);
    if (item.material && item.material->pulse > 0) width *= 1.5f + 1.5f * pulse;
    glUniform1i(ghost.u.mode, WS::kGhostEdge);
    glUniform1f(ghost.u.glow, pulse);
    glCullFace(GL_FRONT);
    DrawItemPass(item, width);
    glCullFace(GL_BACK);
    glUniform1i(ghost.u.mode, WS::kGhostBody);
    DrawItemPass(item, 0);
}

bool WorldPasses::OverlayShows() const {
    return view_.tint.w > 0.001f || view_.speedLines > 0.001f;
}

// The camera's tint and speed streaks over the whole world, under the interface: a coarse
// grid for the tint and thin strips for the streaks, so that only the streaks' own pixels
// pay for them.
void WorldPasses::DrawOverlay() {
    if (!OverlayShows()) return;
    const bool tint = view_.tint.w > 0.001f, lines = view_.speedLines > 0.001f;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(gl_.overlay.id());
    current_ = nullptr;
    const auto& u = gl_.overlayU;
    glUniform4fv(u.tint, 1, glm::value_ptr(view_.tint));
    glUniform1f(u.lines, view_.speedLines);
    glUniform1f(u.time, static_cast<float>(std::fmod(list_.time(), 1000.0)));
    glUniform1f(u.aspect, view_.aspect);
    glBindVertexArray(gl_.emptyVao);
    bound_ = kNoMesh;
    if (tint) {
        glUniform1i(u.streaks, 0);
        glDrawArrays(GL_TRIANGLES, 0, WS::kTintVertices);
    }
    if (lines) {
        glUniform1i(u.streaks, 1);
        glDrawArrays(GL_TRIANGLES, 0, WS::kStreakVertices);
    }
    glDisable(GL_BLEND);
}

}  // namespace Render
