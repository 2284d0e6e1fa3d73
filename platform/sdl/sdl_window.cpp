/*
 * Opens an SDL window with its GL context, turns SDL's event queue into input events and saves the
 * drawn frame as a PNG. Open builds the object step by step, and the destructor undoes just the
 * steps that succeeded, so a failed Open cleans up through it. Mouse and touch share one pointer:
 * mouseDown_ and finger_ persist between polls, and whichever pressed first holds it until its own
 * release.
 */
#include "platform/sdl/sdl_window.h"

#define SDL_MAIN_HANDLED
#include <GLES3/gl3.h>
#include <SDL2/SDL.h>
#include <stb/stb_image_write.h>

#include "platform/pointer_events.h"

namespace Platform {

namespace {

// Copies SDL's message at once, before the caller's return destroys the half-built window, whose
// SDL calls could replace it.
bool Fail(std::string& error, const std::string& what) {
    error = what + ": " + SDL_GetError();
    return false;
}

SDL_Window* MakeWindow(const std::string& title, int width, int height) {
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    return SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                            height, flags);
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::Open(const std::string& title, int width, int height,
                                           std::string& error) {
    auto w = std::make_unique<SdlWindow>();
    // With SDL_MAIN_HANDLED the program keeps its own main, so SDL has to be told before SDL_Init.
    SDL_SetMainReady();
    // Touches arrive as touches; the mouse events SDL would make from them are dropped below.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Fail(error, "cannot start SDL video");
        return nullptr;
    }
    w->sdlStarted_ = true;
    // The attributes have to be set before the window is made, since its pixel format is chosen
    // from them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    w->window_ = MakeWindow(title, width, height);
    if (!w->window_) {
        Fail(error, "cannot open a window with OpenGL ES 3.0");
        return nullptr;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        Fail(error, "cannot make an OpenGL ES 3.0 context");
        return nullptr;
    }
    // Vsync; a display without it just presents at once.
    if (SDL_GL_SetSwapInterval(1) != 0) SDL_ClearError();
    return w;
}

// The context goes before its window and SDL last. SDL_Quit ends every subsystem, sound included,
// so SdlBackend declares window_ first to have it destroyed after the audio and the renderer.
SdlWindow::~SdlWindow() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlStarted_) SDL_Quit();
}

PixelSize SdlWindow::drawableSize() const {
    PixelSize s;
    SDL_GL_GetDrawableSize(window_, &s.width, &s.height);
    return s;
}

float SdlWindow::pixelRatio() const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    // A drawable 1600 pixels wide on an 800 point window gives 2; a width of 0 gives 1 instead of
    // a division by zero.
    return ww > 0 ? static_cast<float>(drawableSize().width) / static_cast<float>(ww) : 1.0f;
}

void SdlWindow::Present() {
    SDL_GL_SwapWindow(window_);
}

// A window point (origin top left, y down) as drawable pixels (origin bottom left, y up).
InputEvent SdlWindow::Pointer(long frame, InputEvent::Kind kind, float x, float y) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    return {frame, kind, FromTopLeft(x, y, {ww, wh}, drawableSize()), {}, false};
}

void SdlWindow::Touch(long frame, const SDL_TouchFingerEvent& t, std::vector<InputEvent>& out) {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    // Finger positions are fractions of the window.
    float x = t.x * static_cast<float>(ww), y = t.y * static_cast<float>(wh);
    // A finger takes the pointer only while neither another finger nor the mouse holds it. Further
    // fingers match neither branch, so they produce no events.
    if (t.type == SDL_FINGERDOWN && finger_ < 0 && !mouseDown_) {
        finger_ = static_cast<long long>(t.fingerId);
        out.push_back(Pointer(frame, InputEvent::Kind::PointerDown, x, y));
    } else if (static_cast<long long>(t.fingerId) == finger_) {
        if (t.type == SDL_FINGERUP) {
            // A finger still resting on the screen does not take over; the pointer waits for a new
            // press.
            finger_ = -1;
            out.push_back(Pointer(frame, InputEvent::Kind::PointerUp, x, y));
        } else if (t.type == SDL_FINGERMOTION) {
            out.push_back(Pointer(frame, InputEvent::Kind::PointerMove, x, y));
        }
    }
}

bool SdlWindow::PollEvents(long frame, std::vector<InputEvent>& out) {
    bool open = true;
    SDL_Event e;
    // Several moves in one frame: only the last position matters.
    auto add = [&](InputEvent ev) { AddCoalesced(out, std::move(ev)); };
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                // The loop goes on, so events queued behind the quit still reach `out`.
                open = false;
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                    break;
                // A press ignored here leaves mouseDown_ false, so its moves and its release are
                // ignored too and cannot disturb the finger's drag.
                if (mouseDown_ || finger_ >= 0) break;
                mouseDown_ = true;
                add(Pointer(frame, InputEvent::Kind::PointerDown, static_cast<float>(e.button.x),
                            static_cast<float>(e.button.y)));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                    break;
                if (!mouseDown_) break;
                mouseDown_ = false;
                add(Pointer(frame, InputEvent::Kind::PointerUp, static_cast<float>(e.button.x),
                            static_cast<float>(e.button.y)));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
                add(Pointer(frame, InputEvent::Kind::PointerMove, static_cast<float>(e.motion.x),
                            static_cast<float>(e.motion.y)));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION: {
                // Touch fills a list of its own so that its events also pass through `add`, where
                // consecutive moves fold.
                std::vector<InputEvent> touch;
                Touch(frame, e.tfinger, touch);
                for (const InputEvent& ev : touch)
                    add(ev);
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                SDL_Scancode key = e.key.keysym.scancode;
                if (key != SDL_SCANCODE_ESCAPE && key != SDL_SCANCODE_AC_BACK) break;
                bool down = e.type == SDL_KEYDOWN;
                if (down == backDown_) break;  // key repeat
                backDown_ = down;
                add({frame, InputEvent::Kind::Key, {0, 0}, "back", down});
                break;
            }
            default:
                break;
        }
    }
    return open;
}

bool SdlWindow::WriteScreenshot(const std::string& path, std::string& error) const {
    PixelSize s = drawableSize();
    if (s.width <= 0 || s.height <= 0) {
        error = "the window has no area to take a screenshot of";
        return false;
    }
    // The cast comes first so that the whole product is computed in size_t; 1920x1080 takes
    // 8,294,400 bytes.
    std::vector<unsigned char> rgba(static_cast<size_t>(s.width) * s.height * 4);
    // The row offsets below count exactly s.width * 4 bytes per row, so GL must add no padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, s.width, s.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL rows run bottom up, PNG rows top down; the alpha channel is dropped, as a screen
    // shows no transparency.
    std::vector<unsigned char> rgb(static_cast<size_t>(s.width) * s.height * 3);
    for (int y = 0; y < s.height; ++y) {
        // With a height of 3, output rows 0, 1 and 2 take GL rows 2, 1 and 0.
        const unsigned char* src = &rgba[static_cast<size_t>(s.height - 1 - y) * s.width * 4];
        unsigned char* dst = &rgb[static_cast<size_t>(y) * s.width * 3];
        for (int x = 0; x < s.width; ++x)
            for (int c = 0; c < 3; ++c)
                dst[x * 3 + c] = src[x * 4 + c];
    }
    // The last argument is the byte distance between rows. Fail is not used here, since
    // SDL_GetError knows nothing of stb's failures.
    if (!stbi_write_png(path.c_str(), s.width, s.height, 3, rgb.data(), s.width * 3)) {
        error = "cannot write the screenshot " + path;
        return false;
    }
    return true;
}

}  // namespace Platform
