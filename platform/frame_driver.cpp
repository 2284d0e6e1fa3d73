/*
 * Runs the engine frame by frame and turns what producers and a device report into calls on its
 * input. Each step gathers the releases left by the last frame's taps, then the producers' events,
 * then the device's, and feeds them in that order inside the runner's frame callback. A tap
 * becomes a press now and a release kept for the next frame, provided a hit test at the node's
 * centre finds that very node. Recording happens as events are fed, so it holds what the game
 * received.
 */
#include "platform/frame_driver.h"

#include "engine/message.h"
#include "engine/ui.h"
#include "platform/input_script.h"

namespace Platform {

using namespace Engine;

namespace {

// "NAME" matches a node named NAME; "PARENT/NAME" one named NAME under a parent named PARENT
// (names such as an equip button's repeat from tile to tile).
bool Matches(const Node& n, const std::string& path) {
    // The last slash splits off the node's own name and the rest is matched against the parent in
    // turn, so longer paths work too: "GRID/TILE/BtnEquip" needs a BtnEquip under a TILE under a
    // GRID.
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return n.name() == path;
    return n.name() == path.substr(slash + 1) && n.parent() &&
           Matches(*n.parent(), path.substr(0, slash));
}

// The first active node with this name, else the first inactive one, else null.
Node* FindNamed(const Scene& scene, const std::string& name, bool& active) {
    Node* inactive = nullptr;
    // Roots and children are pushed in reverse, so popping from the back visits a parent first and
    // then its children in their own order.
    std::vector<Node*> stack(scene.roots().rbegin(), scene.roots().rend());
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (Matches(*n, name)) {
            if (n->activeInHierarchy()) {
                active = true;
                return n;
            }
            if (!inactive) inactive = n;
        }
        for (auto it = n->children().rbegin(); it != n->children().rend(); ++it)
            stack.push_back(*it);
    }
    active = false;
    return inactive;
}

// The most reasons for failed taps that are shown one by one; taps that fail for others are
// only counted, so that a script of a million bad taps still prints a few lines.
constexpr std::size_t kShownTapFaults = 10;

std::string Named(const std::string& name) {
    return "'" + Excerpt(name) + "'";
}

}  // namespace

// The fault text is the key and holds the node's name, so the same failure of two nodes makes two
// reasons. The first tap of a reason is printed and stored with a count of 0; three failures leave
// a count of 2.
void FrameDriver::TapFault(long frame, const std::string& fault) {
    if (auto it = tapFaults_.find(fault); it != tapFaults_.end()) {
        ++it->second.count;
        it->second.lastFrame = frame;
        return;
    }
    if (tapFaults_.size() >= kShownTapFaults) {
        ++unshownTapFaults_;
        return;
    }
    tapFaults_.emplace(fault, Repeats{});
    errors_ << "squashdash: frame " << frame << ": cannot tap: " << fault << "\n";
}

void FrameDriver::ReportRepeatedTapFaults() {
    for (const auto& [fault, repeats] : tapFaults_) {
        if (repeats.count == 0) continue;
        errors_ << "squashdash: cannot tap: " << fault << ": " << repeats.count
                << (repeats.count == 1 ? " more time" : " more times") << ", the last in frame "
                << repeats.lastFrame << "\n";
    }
    if (unshownTapFaults_ > 0)
        errors_ << "squashdash: " << unshownTapFaults_ << " more taps could not be carried out\n";
    // After this a reason seen again is printed as a first one.
    tapFaults_.clear();
    unshownTapFaults_ = 0;
}

void FrameDriver::Tap(const InputEvent& e, std::vector<InputEvent>& now) {
    bool active = false;
    Node* node = FindNamed(runner_.scene(), e.name, active);
    std::string fault;
    std::optional<Vec2> centre;
    if (!node)
        fault = "there is no node named " + Named(e.name);
    else if (!active)
        fault = Named(e.name) + " is not active";
    else if (!(centre = ScreenCentre(*node)))
        fault = Named(e.name) + " has no place on the screen";
    else if (Node* hit = HitTestNode(runner_.scene(), *centre); hit != node)
        fault = Named(e.name) + " is covered" + (hit ? " by " + Named(hit->name()) : "");
    if (!fault.empty()) {
        TapFault(e.frame, fault);
        return;
    }
    now.push_back({e.frame, InputEvent::Kind::PointerDown, *centre, {}, false});
    releases_.push_back({e.frame + 1, InputEvent::Kind::PointerUp, *centre, {}, false});
}

void FrameDriver::Feed(const InputEvent& e, Input& input) {
    switch (e.kind) {
        case InputEvent::Kind::PointerDown:
            input.PointerDown(e.position);
            break;
        case InputEvent::Kind::PointerMove:
            input.PointerMove(e.position);
            break;
        case InputEvent::Kind::PointerUp:
            input.PointerUp(e.position);
            break;
        case InputEvent::Kind::Key:
            input.SetBack(e.down);
            break;
        case InputEvent::Kind::Tap:
            // Step has already turned taps into pointer events, and those are recorded in their
            // place.
            return;
    }
    if (record_) *record_ << FormatEvent(e) << "\n";
}

void FrameDriver::Step(const std::vector<InputEvent>& device) {
    long frame = ++frames_;
    std::vector<InputEvent> due;
    // Taken out before this frame's taps run, because Tap adds to releases_ what must wait for the
    // next frame. Being first in the list, the release of a tap from frame 7 comes before any
    // press in frame 8.
    for (auto& r : releases_)
        r.frame = frame;
    due.swap(releases_);
    std::vector<InputEvent> produced;
    for (auto& p : producers_)
        p(frame, produced);
    produced.insert(produced.end(), device.begin(), device.end());
    // An event is fed now whatever its frame field says, but the recording and the tap faults use
    // that field, so producers must set it to this frame.
    for (const InputEvent& e : produced) {
        if (e.kind == InputEvent::Kind::Tap)
            Tap(e, due);
        else
            due.push_back(e);
    }
    if (record_ && dt_ != recordedDt_) *record_ << FormatDelta(frame, dt_) << "\n";
    runner_.Frame(dt_, [&](Input& input) {
        for (const InputEvent& e : due)
            Feed(e, input);
    });
}

void FrameDriver::SetScreen(int width, int height) {
    Input& input = runner_.runtime().input;
    if (width == input.screenWidth() && height == input.screenHeight()) return;
    // The size holds from the frame about to run: before the first step frames_ is 0 and the line
    // names frame 1.
    if (record_) *record_ << FormatScreen(frames_ + 1, {width, height}) << "\n";
    input.SetScreen(width, height);
}

bool FrameDriver::Step(Backend& backend) {
    std::vector<InputEvent> device;
    if (!backend.Poll(frames_ + 1, device)) return false;
    if (deviceWatcher_) deviceWatcher_(frames_ + 1, device);
    Runtime& rt = runner_.runtime();
    if (PixelSize size = backend.DrawableSize(); size.width > 0 && size.height > 0)
        SetScreen(size.width, size.height);
    Step(device);
    // The vibration count is not caught up here, so vibrations asked for meanwhile follow after
    // the next frame that is shown.
    if (rt.dataError()) return true;
    const Scene& scene = runner_.scene();
    backend.PlaySound(scene);
    for (; vibrationsSeen_ < rt.haptics.count(); ++vibrationsSeen_)
        backend.Vibrate(kVibrationMs);
    backend.Present(scene);
    return true;
}

}  // namespace Platform
