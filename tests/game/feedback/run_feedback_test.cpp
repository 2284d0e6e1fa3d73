// Tests of what a run shows at its big moments, in the shipped game scene: a hit flashes,
// shakes the camera's eye (never its node) and throws sparks; slow motion shows the
// vignette for as long as it lasts; fever pops its banner and sends the ghost aside; the
// start menu hides the controls of a run until the play button is pressed.
#include "game/feedback/run_feedback.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "engine/camera.h"
#include "engine/renderers.h"
#include "game/player/fever_meter.h"
#include "game/player/player_behavior.h"
#include "game/ui/in_run_controls.h"
#include "platform/frame_driver.h"
#include "tests/support/game_fixture.h"

namespace {

using namespace Engine;
using Project::Feedback::RunFeedback;
using Project::Player::PlayerBehavior;

constexpr float kDt = 1.0f / 60;

// The game scene with the play button tapped at frame 2 and no finger after it: the
// character runs into the first block.
struct PlayedRun {
    TestSupport::Fixture f;
    std::ostringstream tapErrors;
    Platform::FrameDriver headless{f.runner(), kDt, tapErrors};
    PlayedRun() {
        f.Load();
        headless.AddProducer([](long frame, std::vector<Platform::InputEvent>& out) {
            if (frame == 2)
                out.push_back({frame, Platform::InputEvent::Kind::Tap, {}, "BtnPlay", false});
        });
    }
    Node& node(const char* name) { return *f.scene().Find(name); }
    bool StepUntil(const std::function<bool()>& done, int limit = 60 * 30) {
        for (int i = 0; i < limit; ++i) {
            headless.Step();
            if (done()) return true;
        }
        return false;
    }
};

TEST(RunFeedback, AHitFlashesShakesAndThrowsSparksThenSlowMotionShowsItsVignette) {
    PlayedRun r;
    Node& view = r.node("View");
    const int lives = 3;
    ASSERT_TRUE(r.StepUntil([&] { return PlayerBehavior::instance()->HP() < lives; }));
    RunFeedback& fx = *RunFeedback::instance();
    EXPECT_TRUE(r.node("Flash").activeInHierarchy());
    EXPECT_GT(r.node("Flash").Get<Image>()->color.a, 0.2f);
    EXPECT_NE(view.Get<Camera>()->shake, Vec3(0)) << "the eye shakes";
    EXPECT_TRUE(fx.sparks->isPlaying());
    const Vec3 local = view.localPosition();

    // Half a second on the flash and the shake are over; the knock-back's slow motion
    // follows, and its vignette stays while it lasts.
    ASSERT_TRUE(r.StepUntil([&] { return r.f.time().timeScale() < 1; }));
    r.StepUntil([] { return false; }, 30);
    EXPECT_FALSE(r.node("Flash").activeInHierarchy());
    EXPECT_EQ(view.Get<Camera>()->shake, Vec3(0));
    EXPECT_EQ(view.localPosition(), local) << "the shake never moves the camera's node";
    EXPECT_TRUE(r.node("Vignette").activeInHierarchy());
    EXPECT_FLOAT_EQ(fx.vignetteStrength(), 1);
    ASSERT_TRUE(r.StepUntil([&] { return r.f.time().timeScale() == 1; }));
    r.StepUntil([] { return false; }, 30);
    EXPECT_FALSE(r.node("Vignette").activeInHierarchy()) << "gone with the slow motion";
}

TEST(RunFeedback, FeverPopsItsBannerAndSendsTheGhostAside) {
    PlayedRun r;
    ASSERT_TRUE(r.StepUntil([] { return PlayerBehavior::instance()->isRun(); }));
    Project::Player::FeverMeter::instance()->feverStack(7);  // past the meter's top: fever starts
    ASSERT_TRUE(PlayerBehavior::instance()->fever);
    Node& banner = r.node("FeverBanner");
    EXPECT_TRUE(banner.activeInHierarchy());
    EXPECT_EQ(banner.Get<Label>()->text, "FEVER!");
    const auto ghostShown = [&] {
        bool shown = false;
        std::vector<const Node*> stack{&r.node("Ghost")};
        while (!stack.empty()) {
            const Node* n = stack.back();
            stack.pop_back();
            for (const MeshRenderer* m : n->GetAll<MeshRenderer>())
                shown = shown || m->enabled();
            stack.insert(stack.end(), n->children().begin(), n->children().end());
        }
        return shown;
    };
    EXPECT_FALSE(ghostShown());
    r.StepUntil([] { return false; }, 120);
    EXPECT_FALSE(banner.activeInHierarchy()) << "the banner fades after its moment";
    ASSERT_TRUE(r.StepUntil([] { return !PlayerBehavior::instance()->fever; }, 60 * 6));
    EXPECT_TRUE(ghostShown()) << "back when fever ends";
}

TEST(InRunControls, TheMenuHidesTheControlsOfARunUntilPlay) {
    TestSupport::Fixture f;
    f.Load();
    f.Frames(2);
    const char* controls[] = {"BtnPause", "HealthBar", "FeverBar", "ScoreBoard"};
    for (const char* name : controls) {
        Node& n = *f.scene().Find(name);
        EXPECT_TRUE(n.activeInHierarchy()) << name << " keeps its components running";
        EXPECT_EQ(n.localScale(), Vec3(0)) << name;
        EXPECT_FALSE(ScreenCentre(n).has_value()) << name << " takes no tap";
    }
    f.scene().Find("PanelMenu")->SetActive(false);  // what the play button does
    f.Frames(1);
    for (const char* name : controls)
        EXPECT_EQ(f.scene().Find(name)->localScale(), Vec3(1)) << name;
}

}  // namespace
