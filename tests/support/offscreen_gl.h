// Test support: an OpenGL ES 3.0 context without a window (EGL on Mesa's surfaceless
// platform, else the default display) drawing into an offscreen framebuffer, and reading
// its pixels back top row first. Destroyed, it tears the context and the display down in
// order, which ends the driver's threads.
#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace TestSupport {

class OffscreenGl {
  public:
    OffscreenGl(const OffscreenGl&) = delete;
    OffscreenGl& operator=(const OffscreenGl&) = delete;

    /// Makes a context and a `width` x `height` RGBA framebuffer; ok() tells whether it
    /// worked and error() why not.
    OffscreenGl(int width, int height) : width_(width), height_(height) {
        if (!OpenDisplay() || !MakeContext()) return;
        KeepLibrariesMapped();
        glGenFramebuffers(1, &fbo_);
        glGenRenderbuffers(2, rbo_);
        glBindRenderbuffer(GL_RENDERBUFFER, rbo_[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, rbo_[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rbo_[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  rbo_[1]);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            error_ = "the offscreen framebuffer is incomplete";
            return;
        }
        ok_ = true;
    }

    ~OffscreenGl() {
        if (context_ != EGL_NO_CONTEXT) {
            if (fbo_) glDeleteFramebuffers(1, &fbo_);
            if (rbo_[0]) glDeleteRenderbuffers(2, rbo_);
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display_, context_);
        }
        if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
        KeepLibrariesMapped();
        if (display_ != EGL_NO_DISPLAY) eglTerminate(display_);
        eglReleaseThread();  // the thread's own EGL state goes too
    }

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    int width() const { return width_; }
    int height() const { return height_; }

    /// The framebuffer's pixels as RGBA bytes, top row first.
    std::vector<uint8_t> ReadPixels() const {
        std::vector<uint8_t> rows(static_cast<size_t>(width_) * height_ * 4), out(rows.size());
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        // Packs rows without padding, whatever alignment was set before: at width 3 a row has 12
        // bytes, which an alignment of 8 would stretch to 16, overrunning the buffer.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        size_t stride = static_cast<size_t>(width_) * 4;
        // GL returns the bottom row first, so the rows are copied in reverse: with width 4 and
        // height 3 the stride is 16, and output row 0 comes from byte 32.
        for (int y = 0; y < height_; ++y)
            std::copy_n(rows.begin() + static_cast<long>((height_ - 1 - y) * stride), stride,
                        out.begin() + static_cast<long>(y * stride));
        return out;
    }

  private:
    // Mesa unloads its driver, and the libraries the driver loaded, when the display is
    // terminated, but keeps some of the driver's allocations until the process ends. Every
    // library loaded so far stays mapped instead: the leak checker then names the driver
    // for those allocations (and a test's suppressions can match it) rather than an unknown
    // module, and no unloaded library leaves its thread-local block behind in the checker's
    // list of them (which it would read at exit, at an address that no longer holds it, and
    // crash). Called once the context is made and again before the display goes, for the
    // libraries loaded while drawing.
    static void KeepLibrariesMapped() {
        std::vector<std::string> libraries;
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* out) {
                const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
                if (name.find(".so") != name.npos)
                    static_cast<std::vector<std::string>*>(out)->emplace_back(name);
                return 0;
            },
            &libraries);
        // Outside the walk, which holds the loader's lock. The handles stay open on purpose.
        for (const std::string& path : libraries)
            dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }

    bool OpenDisplay() {
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay)
            display_ =
                getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        // Covers both a missing extension function, which leaves display_ unset, and a platform
        // display that does not initialize.
        if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) {
            display_ = eglGetDisplay(EGL_DEFAULT_DISPLAY);
            if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) {
                // Keeps the destructor from terminating a display that never initialized.
                display_ = EGL_NO_DISPLAY;
                error_ = "no EGL display";
                return false;
            }
        }
        return true;
    }

    bool MakeContext() {
        const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE,
                                        EGL_PBUFFER_BIT, EGL_NONE};
        EGLConfig config;
        EGLint count = 0;
        // EGL reports success even when nothing matches, so the count is tested too.
        if (!eglChooseConfig(display_, configAttribs, &config, 1, &count) || count == 0) {
            const EGLint any[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
            if (!eglChooseConfig(display_, any, &config, 1, &count) || count == 0) {
                error_ = "no EGL config for OpenGL ES 3";
                return false;
            }
        }
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
        context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttribs);
        if (context_ == EGL_NO_CONTEXT) {
            error_ = "cannot create an OpenGL ES 3 context";
            return false;
        }
        // Binding without a surface depends on driver support; otherwise a small pbuffer stands
        // in, its size unimportant because drawing goes to fbo_.
        if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
            const EGLint pbuffer[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
            surface_ = eglCreatePbufferSurface(display_, config, pbuffer);
            if (surface_ == EGL_NO_SURFACE ||
                !eglMakeCurrent(display_, surface_, surface_, context_)) {
                error_ = "cannot make the OpenGL ES 3 context current";
                return false;
            }
        }
        return true;
    }

    int width_, height_;
    bool ok_ = false;
    std::string error_;
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    EGLSurface surface_ = EGL_NO_SURFACE;
    GLuint fbo_ = 0;
    // Index 0 holds colour, index 1 depth and stencil together.
    GLuint rbo_[2] = {0, 0};
};

}  // namespace TestSupport
