#include "app/window_main.h"
#include "engine/media.h"
#include "engine/message.h"
#include "game/scene/body_model.h"
#include "render/renderer.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

namespace Project::App {

namespace {

constexpr int kWindowWidth = 540, kWindowHeight = 960;
constexpr double kMaxDelta = 0.1;  // a stall (a dragged window) does not jump the game ahead

double Ms(Window::Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Milliseconds since this process started, from the kernel's start time (clock ticks since
// boot); -1 when it cannot be read.
double MsSinceProcessStart() {
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t paren = stat.rfind(')');
    if (paren == std::string::npos) return -1;
    std::istringstream fields(stat.substr(paren + 2));
    std::string field;
    // Field 22 of the whole line is the start time; the part after ")" starts at field 3.
    for (int i = 3; i <= 22; ++i)
        if (!(fields >> field)) return -1;
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    double started = std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
    return (static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9 - started) * 1000;
}

// The nearest-rank percentile `p` (0 to 100) of `values`; 0 when empty.
double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t rank = static_cast<size_t>(std::ceil(p / 100 * static_cast<double>(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

double Round2(double v) {
    return std::round(v * 100) / 100;
}

}  // namespace

Options WindowDefaults(Options o) {
    if (!o.headless && !o.screenGiven) {
        o.screenWidth = kWindowWidth;
        o.screenHeight = kWindowHeight;
    }
    return o;
}

namespace {

// The shop shows each body by its picture, painted from the same shape, colours and look
// as the body's model.
void RegisterBodyPictures(Session& s, Render::Renderer& renderer) {
    for (const auto& group : s.data.bodies.groups)
        for (const auto& body : group.body)
            renderer.SetPicture(body.image,
                                SceneData::BodyPicture({body.shape, body.size, body.modelColor},
                                                       body.look, body.color));
}

}  // namespace

std::unique_ptr<Window> Window::Open(const Options& o, Session& s, Platform::Headless& headless,
                                     std::ostream& err) {
    auto w = std::make_unique<Window>(o, s, headless);
    std::string error;
    w->backend_ = Platform::SdlBackend::Open(o.screenWidth, o.screenHeight, error, err);
    if (!w->backend_) {
        err << "squashdash: " << Engine::Escaped(error)
            << " (pass --headless to run without a window)\n";
        return nullptr;
    }
    RegisterBodyPictures(s, w->backend_->renderer());
    Window* self = w.get();
    headless.AddProducer([self](long, std::vector<Platform::InputEvent>& out) {
        out.insert(out.end(), self->events_.begin(), self->events_.end());
        self->events_.clear();
    });
    return w;
}

bool Window::BeginFrame() {
    Clock::time_point now = Clock::now();
    double delta =
        options_.dtGiven || !started_
            ? options_.dt
            : std::min(std::chrono::duration<double>(now - frameStart_).count(), kMaxDelta);
    frameStart_ = now;
    started_ = true;
    headless_.SetDelta(static_cast<float>(delta));
    bool open = backend_->PollEvents(headless_.frames() + 1, events_);
    Platform::WindowSize size = backend_->drawableSize();
    if (size.width > 0 && size.height > 0)
        session_.runtime->input.SetScreen(size.width, size.height);
    return open;
}

void Window::EndFrame() {
    backend_->Show(session_.runner->scene(), *session_.runtime);
    Clock::time_point done = Clock::now();
    if (firstFrameMs_ < 0)
        firstFrameMs_ = MsSinceProcessStart();
    else
        frameMs_.push_back(Ms(done - frameStart_));
}

bool Window::Finish(std::ostream& err) {
    if (options_.screenshotFile.empty()) return true;
    std::string error;
    if (backend_->Screenshot(session_.runner->scene(), options_.screenshotFile, error)) return true;
    err << "squashdash: " << Engine::Escaped(error) << "\n";
    return false;
}

void Window::AddTo(nlohmann::ordered_json& summary) const {
    summary["perf"] = {{"frameMsP50", Round2(Percentile(frameMs_, 50))},
                       {"frameMsP99", Round2(Percentile(frameMs_, 99))},
                       {"firstFrameMs", Round2(firstFrameMs_)}};
    summary["vibrationsCounted"] = backend_->vibrations();
    summary["soundsMixed"] = backend_->soundsStarted();
}

}  // namespace Project::App
