// Tests of the seam: what a backend reports reaches the game in the frame it belongs to, and
// what the game did in a frame reaches the backend once, in the documented order; a scripted
// tap reaches a toggle through the interface's hit test, as it reaches a button.
#include "platform/frame_driver.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/media.h"
#include "engine/ui.h"
#include "platform/headless/headless_backend.h"
#include "tests/engine/test_world.h"

namespace Platform {
namespace {

using namespace Engine;

InputEvent Pointer(InputEvent::Kind kind, float y) {
    return {0, kind, {10, y}, {}, false};
}

// A backend that plays back a list of events per frame and writes down every call.
class FakeBackend final : public Backend {
  public:
    std::vector<std::vector<InputEvent>> events;  // per frame, from frame 1
    PixelSize size{720, 1280};
    bool open = true;
    std::vector<std::string> calls;

    bool Poll(long frame, std::vector<InputEvent>& out) override {
        calls.push_back("Poll " + std::to_string(frame));
        if (frame <= static_cast<long>(events.size()))
            for (InputEvent e : events[static_cast<size_t>(frame - 1)]) {
                e.frame = frame;
                out.push_back(e);
            }
        return open;
    }
    PixelSize DrawableSize() const override { return size; }
    float PixelRatio() const override { return 2; }
    void Present(const Scene&) override { calls.push_back("Present"); }
    void PlaySound(const Scene&) override { calls.push_back("PlaySound"); }
    void Vibrate(int ms) override { calls.push_back("Vibrate " + std::to_string(ms)); }
    SettingsStore* Store() override { return nullptr; }
    double Seconds() const override { return 0; }
    int vibrations() const override { return 0; }
    int soundsStarted() const override { return -1; }
};

// Writes down what the input looked like in each Update and vibrates on a press.
class InputWatcher : public Component {
  public:
    std::vector<std::string>* seen = nullptr;
    void Update() override {
        const Input& in = runtime().input;
        std::ostringstream s;
        s << (in.pointerPressed() ? "pressed " : "") << (in.pointerHeld() ? "held " : "")
          << (in.pointerReleased() ? "released " : "") << in.pointerPosition().y << " "
          << in.screenWidth() << "x" << in.screenHeight() << (in.backHeld() ? " back" : "");
        seen->push_back(s.str());
        if (in.pointerPressed()) {
            runtime().haptics.Vibrate();
            runtime().haptics.Vibrate();
        }
    }
};

struct SeamTest : ::testing::Test {
    std::vector<std::string> seen;
    Testing::World world{
        [this](Scene& s) { s.CreateNode("watcher").Add<InputWatcher>().seen = &seen; }};
    std::ostringstream errors;
    FrameDriver driver{world.runner, 1.0f / 60, errors};
    FakeBackend backend;
};

TEST_F(SeamTest, TheBackendsEventsAndSizeReachTheGameInTheirFrame) {
    using Kind = InputEvent::Kind;
    backend.events = {{Pointer(Kind::PointerDown, 100)},
                      {Pointer(Kind::PointerMove, 150), InputEvent{0, Kind::Key, {}, "back", true}},
                      {Pointer(Kind::PointerUp, 160)}};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(driver.Step(backend));
    EXPECT_EQ(seen, (std::vector<std::string>{"pressed held 100 720x1280", "held 150 720x1280 back",
                                              "released 160 720x1280 back"}));
    EXPECT_EQ(driver.frames(), 3);
}

TEST_F(SeamTest, EachVibrationIsAskedOnceAfterTheFrameThenTheFrameIsShown) {
    backend.events = {{Pointer(InputEvent::Kind::PointerDown, 0)}, {}};
    ASSERT_TRUE(driver.Step(backend));
    ASSERT_TRUE(driver.Step(backend));
    EXPECT_EQ(backend.calls,
              (std::vector<std::string>{"Poll 1", "PlaySound", "Vibrate 50", "Vibrate 50",
                                        "Present", "Poll 2", "PlaySound", "Present"}));
}

TEST_F(SeamTest, AClosedBackendRunsNoFrame) {
    backend.open = false;
    EXPECT_FALSE(driver.Step(backend));
    EXPECT_EQ(driver.frames(), 0);
    EXPECT_TRUE(seen.empty());
}

// Headless keeps the screen the game was started with and counts what it cannot do.
TEST_F(SeamTest, HeadlessKeepsTheStartingScreen) {
    world.runtime.input.SetScreen(1080, 1920);
    HeadlessBackend headless;
    world.runtime.haptics.Vibrate();
    ASSERT_TRUE(driver.Step(headless));
    EXPECT_EQ(seen, (std::vector<std::string>{"0 1080x1920"}));
    EXPECT_EQ(headless.vibrations(), 1);
    EXPECT_EQ(headless.soundsStarted(), -1);
}

// A canvas with a toggle, and a second toggle under an image that covers it.
void BuildToggles(Scene& s, std::vector<bool>& seen) {
    Node& canvas = s.CreateNode("Canvas");
    canvas.Add<Canvas>();
    canvas.Add<UiInput>();
    auto rect = [&s, &canvas](const char* name, Vec2 position) -> Node& {
        Node& n = s.CreateNode(name, &canvas);
        auto& r = n.Add<RectNode>();
        r.sizeDelta = Vec2(200, 100);
        r.SetAnchoredPosition(position);
        n.Add<Image>();
        return n;
    };
    auto& toggle = rect("Switch", Vec2(-200, 0)).Add<Toggle>();
    toggle.onValueChanged.push_back([&seen, &toggle] { seen.push_back(toggle.isOn()); });
    rect("Covered", Vec2(0, 500)).Add<Toggle>().onValueChanged.push_back([&seen] {
        seen.push_back(true);
    });
    rect("Cover", Vec2(0, 500));
}

TEST(FrameDriverTaps, ReachTogglesThroughTheHitTest) {
    std::vector<bool> seen;
    Testing::World world([&seen](Scene& s) { BuildToggles(s, seen); });
    std::ostringstream errors;
    FrameDriver headless(world.runner, 0.02f, errors);
    headless.AddProducer([](long frame, std::vector<InputEvent>& out) {
        if (frame == 1) out.push_back({frame, InputEvent::Kind::Tap, {}, "Switch", false});
        if (frame == 3) out.push_back({frame, InputEvent::Kind::Tap, {}, "Covered", false});
    });
    for (int i = 0; i < 4; ++i)
        headless.Step();
    EXPECT_EQ(seen, (std::vector<bool>{false})) << "the switch flipped off; the covered one not";
    EXPECT_NE(errors.str().find("'Covered' is covered"), std::string::npos) << errors.str();
    EXPECT_EQ(errors.str().find("Switch"), std::string::npos) << errors.str();
}

}  // namespace
}  // namespace Platform
