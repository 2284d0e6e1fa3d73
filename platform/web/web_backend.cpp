#include "platform/web/web_backend.h"

#include "platform/pointer_events.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>

namespace {

constexpr const char* kCanvas = "#canvas";

// The sample rate of the page's audio output; 0 when the browser has no Web Audio.
EM_JS(int, squash_audio_rate, (), {
    var audio = Module["squashdash"] && Module["squashdash"].audio;
    return audio ? audio.sampleRate : 0;
});

EM_JS(void, squash_vibrate, (int ms), {
    try {
        if (navigator.vibrate) navigator.vibrate(ms);
    } catch (e) {
    }
});

}  // namespace

namespace Platform {

WebBackend* WebBackend::active_ = nullptr;

WebBackend::WebBackend(int audioRate, EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context)
    : context_(context), audio_(audioRate > 0), mixer_(audioRate > 0 ? audioRate : 48000) {}

WebBackend::~WebBackend() {
    if (active_ == this) active_ = nullptr;
    emscripten_set_webglcontextlost_callback(kCanvas, nullptr, false, nullptr);
    emscripten_set_webglcontextrestored_callback(kCanvas, nullptr, false, nullptr);
    renderer_.reset();
    emscripten_webgl_destroy_context(context_);
}

std::unique_ptr<WebBackend> WebBackend::Open(std::string& error) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = false;
    attributes.depth = true;
    attributes.stencil = true;
    attributes.antialias = false;  // as the desktop window: the outlines do the edges
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(kCanvas, &attributes);
    if (context <= 0) {
        error = "this browser cannot draw with WebGL 2";
        return nullptr;
    }
    emscripten_webgl_make_context_current(context);
    std::unique_ptr<WebBackend> b(new WebBackend(squash_audio_rate(), context));
    b->Resize();
    emscripten_set_webglcontextlost_callback(kCanvas, b.get(), false, &WebBackend::OnContextLost);
    emscripten_set_webglcontextrestored_callback(kCanvas, b.get(), false,
                                                 &WebBackend::OnContextRestored);
    active_ = b.get();
    return b;
}

bool WebBackend::StartDrawing(std::function<void(Render::Renderer&)> onRenderer,
                              std::string& error) {
    onRenderer_ = std::move(onRenderer);
    return MakeRenderer(error);
}

bool WebBackend::MakeRenderer(std::string& error) {
    emscripten_webgl_make_context_current(context_);
    // The renderer reads the driver's name from it: SwiftShader (a browser drawing on the CPU)
    // gets the software renderer's settings, as Mesa's llvmpipe does in the window. Again
    // after a lost context, whose extensions went with it.
    emscripten_webgl_enable_extension(context_, "WEBGL_debug_renderer_info");
    auto renderer = std::make_unique<Render::Renderer>();
    if (!renderer->Init(error)) {
        error = "cannot set up drawing: " + error;
        return false;
    }
    if (onRenderer_) onRenderer_(*renderer);
    renderer->SetCompanion(companion_);
    renderer_ = std::move(renderer);
    ++renderersMade_;
    return true;
}

// The canvas's drawing buffer follows its laid-out size at the device pixel ratio, so one
// canvas pixel is one screen pixel and text stays sharp.
void WebBackend::Resize() {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
    const double ratio = emscripten_get_device_pixel_ratio();
    PixelSize want{static_cast<int>(std::lround(cssWidth * ratio)),
                   static_cast<int>(std::lround(cssHeight * ratio))};
    if (want.width <= 0 || want.height <= 0) return;
    if (want.width != size_.width || want.height != size_.height) {
        emscripten_set_canvas_element_size(kCanvas, want.width, want.height);
        size_ = want;
    }
}

float WebBackend::PixelRatio() const {
    return static_cast<float>(emscripten_get_device_pixel_ratio());
}

double WebBackend::Seconds() const {
    return emscripten_get_now() / 1000;
}

bool WebBackend::Poll(long frame, std::vector<InputEvent>& out) {
    Resize();
    for (InputEvent& e : pending_) {
        e.frame = frame;
        out.push_back(std::move(e));
    }
    pending_.clear();
    if (backUpDue_) {
        out.push_back({frame, InputEvent::Kind::Key, {0, 0}, "back", false});
        backUpDue_ = false;
    }
    if (backTapped_) {
        backTapped_ = false;
        backUpDue_ = true;
    }
    return true;
}

void WebBackend::Present(const Engine::Scene& scene) {
    if (lost_) return;
    if (!renderer_) {
        std::string error;
        if (!MakeRenderer(error)) {
            emscripten_log(EM_LOG_ERROR, "squashdash: %s", error.c_str());
            return;
        }
    }
    renderer_->Draw(scene, size_.width, size_.height);
}

void WebBackend::Vibrate(int milliseconds) {
    ++vibrations_;
    squash_vibrate(milliseconds);
}

void WebBackend::Queue(InputEvent event) {
    // Several moves before a frame: only the last position matters.
    AddCoalesced(pending_, std::move(event));
}

void WebBackend::OnPointer(Pointer kind, float x, float y) {
    // Canvas pixels from the top left, as the page measures them; the game's from the
    // bottom left.
    const Engine::Vec2 position = FromTopLeft(x, y, size_, size_);
    switch (kind) {
        case Pointer::Down:
            if (pointerDown_) return;
            pointerDown_ = true;
            Queue({0, InputEvent::Kind::PointerDown, position, {}, false});
            break;
        case Pointer::Move:
            if (!pointerDown_) return;
            Queue({0, InputEvent::Kind::PointerMove, position, {}, false});
            break;
        case Pointer::Up:
            if (!pointerDown_) return;
            pointerDown_ = false;
            Queue({0, InputEvent::Kind::PointerUp, position, {}, false});
            break;
    }
}

void WebBackend::OnBackKey(bool down) {
    if (down == backDown_) return;  // key repeat
    backDown_ = down;
    Queue({0, InputEvent::Kind::Key, {0, 0}, "back", down});
}

void WebBackend::TapBackKey() {
    if (backDown_ || backTapped_ || backUpDue_) return;
    Queue({0, InputEvent::Kind::Key, {0, 0}, "back", true});
    backTapped_ = true;
}

void WebBackend::TapNode(const std::string& name) {
    Queue({0, InputEvent::Kind::Tap, {0, 0}, name, false});
}

const float* WebBackend::Mix(int count) {
    mixed_.resize(static_cast<size_t>(count > 0 ? count : 0));
    mixer_.Mix(mixed_.data(), static_cast<int>(mixed_.size()));
    return mixed_.data();
}

int WebBackend::OnContextLost(int, const void*, void* self) {
    auto* b = static_cast<WebBackend*>(self);
    b->lost_ = true;
    // Every GL object went with the context; the renderer goes too, and a new one is made
    // once the context is back.
    b->renderer_.reset();
    return EM_TRUE;  // the browser restores only a context whose loss was taken
}

int WebBackend::OnContextRestored(int, const void*, void* self) {
    static_cast<WebBackend*>(self)->lost_ = false;
    return EM_TRUE;
}

}  // namespace Platform

// The page's glue (page/page.js) calls these.
extern "C" {

/// kind: 0 down, 1 move, 2 up; canvas pixels from the top left.
EMSCRIPTEN_KEEPALIVE void squash_pointer(int kind, float x, float y) {
    if (auto* b = Platform::WebBackend::Active())
        b->OnPointer(static_cast<Platform::WebBackend::Pointer>(kind), x, y);
}

EMSCRIPTEN_KEEPALIVE void squash_back_key(int down) {
    if (auto* b = Platform::WebBackend::Active()) b->OnBackKey(down != 0);
}

/// Mixed samples for the page's audio processor; null before the game runs.
EMSCRIPTEN_KEEPALIVE const float* squash_audio_mix(int count) {
    auto* b = Platform::WebBackend::Active();
    return b ? b->Mix(count) : nullptr;
}

EMSCRIPTEN_KEEPALIVE int squash_renderers_made() {
    auto* b = Platform::WebBackend::Active();
    return b ? b->renderersMade() : 0;
}

}  // extern "C"
