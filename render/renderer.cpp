#include "render/renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "render/draw_list.h"
#include "render/gl_objects.h"
#include "render/passes.h"
#include "render/patterns.h"
#include "render/ui_renderer.h"
#include "render/world_scale.h"

namespace Render {

struct Renderer::Impl {
    WorldObjects gl;
    DrawList list;
    std::vector<uint8_t> patternPixels;  // painted ahead of Init, if at all
    long frame = 0;
    WorldScale worldScale;
    bool software = false;     // the context rasterises on the CPU
    int samplesFixed = 0;      // SetWorldSamples's count, 0 when not given
    bool multisample = false;  // the world's buffer asks for samples (until it turns out not)
    std::chrono::steady_clock::time_point lastDrawn;  // when the previous frame was drawn
    double lastTime = -1;                             // its game time
    const Engine::Node* companion = nullptr;          // another scene's node, drawn as a ghost
    UiRenderer ui;
    bool foldShades = true;
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

bool Renderer::Init(std::string& error) {
    Impl& r = *impl_;
    if (!r.gl.Init(std::move(r.patternPixels), error)) return false;
    r.patternPixels.clear();
    if (!r.ui.Init(error)) return false;
    // A share fixed before Init stays fixed.
    const bool software = SoftwareRasteriser();
    if (software && !r.worldScale.fixed()) r.worldScale = WorldScale(kSoftwareWorldScale);
    r.software = software;
    // A GPU resolves samples for little; a software driver pays for each one on the CPU (4
    // samples doubled llvmpipe's time per frame), so there the edges go without.
    const int samples = r.samplesFixed > 0 ? r.samplesFixed : software ? 1 : kWorldSamples;
    r.gl.target.SetSamples(samples);
    r.multisample = samples > 1;
    return true;
}

void Renderer::SetWorldSamples(int samples) {
    impl_->samplesFixed = std::clamp(samples, 1, 16);
    impl_->gl.target.SetSamples(impl_->samplesFixed);
    impl_->multisample = impl_->samplesFixed > 1;
}

void Renderer::SetShadeFolding(bool fold) {
    impl_->foldShades = fold;
}

int Renderer::lastFoldedShades() const {
    return impl_->ui.foldedShades();
}

void Renderer::SetWorldScale(float scale) {
    impl_->worldScale.Fix(scale);
}

float Renderer::worldScale() const {
    return impl_->worldScale.scale();
}

size_t Renderer::worldBufferBytes() const {
    return impl_->gl.target.bytes();
}

void Renderer::Paint(const Engine::Scene& scene) {
    impl_->patternPixels = PaintPatterns(kPatternSize);
    impl_->ui.Paint(scene);
}

void Renderer::SetPicture(const std::string& sprite, const Engine::Picture& picture) {
    impl_->ui.SetPicture(sprite, picture);
}

void Renderer::SetCompanion(const Engine::Node* node) {
    impl_->companion = node;
}

float Renderer::SoftwareWorldFloor(int heightPx) {
    if (heightPx <= 0) return WorldScale::kMin;
    return std::clamp(static_cast<float>(kSoftwareWorldRows) / static_cast<float>(heightPx),
                      kSoftwareWorldScaleFloor, WorldScale::kMin);
}

void Renderer::Draw(const Engine::Scene& scene, int widthPx, int heightPx) {
    Impl& r = *impl_;
    if (widthPx <= 0 || heightPx <= 0) return;
    r.list.Collect(scene, r.companion, r.gl.meshes);
    const double time = r.list.time();
    const auto now = std::chrono::steady_clock::now();
    if (r.frame > 0)
        r.worldScale.Frame(std::chrono::duration<double, std::milli>(now - r.lastDrawn).count(),
                           time != r.lastTime);
    r.lastDrawn = now;
    r.lastTime = time;
    // A software driver's time goes with the pixels it shades: on a tall screen (a phone's
    // page at twice the pixels) the world may go below the usual floor there, as long as it
    // keeps as many rows as a smaller screen's world would at that floor.
    if (r.software) r.worldScale.SetFloor(SoftwareWorldFloor(heightPx));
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
        scaled = r.gl.target.Bind(worldW, worldH);
        if (scaled && share >= 1 && r.gl.target.samples() < 2) {
            // No samples to be had: at every pixel, the screen itself serves.
            r.multisample = false;
            scaled = false;
            glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screen));
        }
    }
    // Drawn straight to the screen (every pixel, or the first frame): the buffers of an
    // earlier share would only hold memory (3.9 MB at 0.95 of 540 x 960).
    if (!scaled && r.frame > 0) r.gl.target.Drop();
    const int drawW = scaled ? worldW : widthPx, drawH = scaled ? worldH : heightPx;
    r.list.Prepare(static_cast<float>(widthPx) / static_cast<float>(heightPx));
    if (r.frame % 600 == 0) r.gl.meshes.ForgetCustomMeshes();

    const View& view = r.list.view();
    glViewport(0, 0, drawW, drawH);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(view.horizon.x, view.horizon.y, view.horizon.z, 1);
    glClearDepthf(1);
    glClearStencil(0);
    glStencilMask(0xff);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // The view turns the world's left-handed axes (x right of +z) into GL's right-handed
    // ones, a mirror, so front faces wind clockwise on screen.
    glFrontFace(GL_CW);
    ++r.frame;
    WorldPasses passes(r.gl, r.list, r.frame, drawW, drawH);
    passes.DrawWorld();
    glFrontFace(GL_CCW);
    // A shade over the whole screen (behind a panel) would blend every pixel once more. Where
    // the world is stretched onto the screen anyway, the stretch dims the world instead and
    // the interface dims what it draws before the shade; not under the overlay, which the
    // shade would dim too.
    r.ui.Prepare(scene, scaled && r.foldShades && !passes.OverlayShows());
    if (scaled) {
        glDisable(GL_SCISSOR_TEST);  // the stretch obeys the scissor and the colour mask
        glDisable(GL_STENCIL_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        const Dim dim = r.ui.worldDim();
        r.gl.target.StretchOnto(static_cast<GLuint>(screen), widthPx, heightPx,
                                Engine::Vec4(dim.add, dim.keep));
        glViewport(0, 0, widthPx, heightPx);
    }
    // The tint and streaks, like the interface, at every pixel of the screen.
    passes.DrawOverlay();
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    glUseProgram(0);
    r.ui.Draw(scene, widthPx, heightPx);
}

}  // namespace Render
