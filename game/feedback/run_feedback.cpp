/*
 * Calls for a hit, fever and a fall set a starting look and a timer, and Update runs the timers
 * down on unscaled time and writes the result to the images, the camera and the banner. The fail
 * card is the exception: a sequence of its own times it. Scene references are fetched and tested
 * at each use, so an effect whose node is absent is skipped while the others go on.
 */
#include "game/feedback/run_feedback.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/camera.h"
#include "engine/renderers.h"
#include "engine/sequence.h"
#include "engine/time.h"

namespace Project::Feedback {

using namespace Engine;

namespace {

// The fourth number is the alpha a flash starts from; Update fades it to 0.
constexpr Color kHitRed{1, 0.18f, 0.16f, 0.42f};
constexpr Color kFeverGold{1, 0.82f, 0.25f, 0.5f};
constexpr float kHitFlash = 0.35f, kFeverFlash = 0.5f;
// The shake: its length in seconds and its widest swing in world units.
constexpr float kShakeSeconds = 0.3f, kShakeSize = 0.22f;
// How fast the vignette comes and goes, in strength per second.
constexpr float kVignettePace = 4;
// The banner: it pops in, stays and fades out over these seconds.
constexpr float kBannerPop = 0.25f, kBannerHold = 0.7f, kBannerFade = 0.4f;

void Show(Image* image, Color color) {
    if (!image) return;
    image->color = color;
    image->node().SetActive(color.a > 0.001f);
}

// A pop that overshoots a little: 0 -> 1.15 -> 1 over the first `pop` of `t`.
float PopScale(float t, float pop) {
    // Both branches give 1.15 at u = 0.7, so the scale does not jump. With a pop of 0.25 s it is
    // 0.575 at 0.0875 s, 1.15 at 0.175 s, and 1 from 0.25 s on, where the clamp holds it.
    float u = std::clamp(t / pop, 0.0f, 1.0f);
    return u < 0.7f ? 1.15f * u / 0.7f : 1.15f - 0.15f * (u - 0.7f) / 0.3f;
}

}  // namespace

std::string RunFeedback::EarnedLine(int score, int gems) {
    return "Score " + std::to_string(score) + "   +" + std::to_string(gems) + "<sprite=gem>";
}

Vec3 RunFeedback::shakeOffset() const {
    if (shakeLeft_ <= 0) return Vec3(0);
    // The fade is squared below: with 0.15 s of the 0.3 left, the widest swing is a quarter of
    // 0.22, or 0.055.
    float fade = shakeLeft_ / kShakeSeconds;
    float t = shakeTime_;
    return Vec3(std::sin(t * 71), std::sin(t * 53 + 1.3f), 0) * (kShakeSize * fade * fade);
}

void RunFeedback::Flash(Color color, float seconds) {
    flashColor_ = color;
    flashLength_ = flashLeft_ = seconds;
    Show(flash.get(), color);
}

void RunFeedback::OnHit(Vec3 where) {
    Flash(kHitRed, kHitFlash);
    shakeLeft_ = kShakeSeconds;
    shakeTime_ = 0;
    if (ParticleEffect* fx = sparks.get()) {
        fx->node().SetPosition(where);
        fx->Play();
    }
}

void RunFeedback::ShowGhost(bool shown) {
    Node* g = ghost.get();
    if (!g) return;
    // Only the meshes are switched, so the nodes stay as active as they were. No earlier state is
    // kept: showing enables every mesh found.
    std::vector<Node*> stack{g};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        for (MeshRenderer* mesh : n->GetAll<MeshRenderer>())
            mesh->SetEnabled(shown);
        for (Node* child : n->children())
            stack.push_back(child);
    }
}

void RunFeedback::OnFeverEnd() {
    ShowGhost(true);
}

void RunFeedback::OnFeverStart() {
    Flash(kFeverGold, kFeverFlash);
    ShowGhost(false);
    if (Label* label = banner.get()) {
        bannerTime_ = 0;
        label->text = "FEVER!";
        // An earlier banner's fade left the alpha at 0.
        label->color.a = 1;
        label->node().SetActive(true);
        label->node().SetLocalScale(Vec3(0));
    }
}

void RunFeedback::ShowLine(Label* line, int score, int gems) {
    if (!line) return;
    line->text = EarnedLine(score, gems);
    line->node().SetActive(true);
}

void RunFeedback::OnGameOver(int score, int gems) {
    ShowLine(overLine.get(), score, gems);
}

void RunFeedback::OnFall(int score, int gems) {
    ShowLine(failLine.get(), score, gems);
    // The camera stays where it was and the character drops away below it.
    if (Node* rig = cameraRig.get(); rig && rig->parent()) rig->SetParent(nullptr, true);
    StartSequence(DropThenShowCard());
}

// The card's backdrop and window wait at scale 0 while the drop shows, then the window pops in.
Sequence RunFeedback::DropThenShowCard() {
    Node* window = failWindow.get();
    Node* card = window ? window->parent() : nullptr;
    if (!card) co_return;
    card->SetLocalScale(Vec3(0));
    co_await WaitRealtime(kDropSeconds);
    // Looked up again, since the window may have gone during the wait. The loop's first step
    // follows without a frame between, so the window starts small.
    if (Node* c = failWindow.get() ? failWindow->parent() : nullptr) c->SetLocalScale(Vec3(1));
    float t = 0;
    while (Node* w = failWindow.get()) {
        t += clock().unscaledDeltaTime();
        w->SetLocalScale(Vec3(PopScale(t, kBannerPop * 1.4f)));
        if (t >= kBannerPop * 1.4f) co_return;
        co_await NextFrame();
    }
}

void RunFeedback::Update() {
    const float dt = clock().unscaledDeltaTime();
    if (flashLeft_ > 0) {
        flashLeft_ = std::max(0.0f, flashLeft_ - dt);
        Color c = flashColor_;
        // flashColor_ keeps the starting alpha, so the fade does not compound: red with 0.07 s of
        // 0.35 left shows 0.42 * 0.2 = 0.084.
        c.a *= flashLeft_ / flashLength_;
        Show(flash.get(), c);
    }
    if (shakeLeft_ > 0) {
        shakeLeft_ = std::max(0.0f, shakeLeft_ - dt);
        shakeTime_ += dt;
    }
    // Written on every update, so the zero offset after a shake returns the eye to rest.
    if (Node* cam = camera.get())
        if (Camera* c = cam->Get<Camera>()) c->shake = shakeOffset();

    const float scale = clock().timeScale();
    // A pause (scale 0) clears the vignette just as normal speed does. The min and max below land
    // exactly on the target, which ends the stepping.
    const float target = scale > 0 && scale < 1 ? 1.0f : 0.0f;
    if (vignette_ != target) {
        vignette_ = target > vignette_ ? std::min(target, vignette_ + kVignettePace * dt)
                                       : std::max(target, vignette_ - kVignettePace * dt);
        Show(vignette.get(), Color{0.08f, 0.12f, 0.26f, 0.75f * vignette_});
    }

    if (bannerTime_ >= 0) {
        if (Label* label = banner.get()) {
            bannerTime_ += dt;
            label->node().SetLocalScale(Vec3(PopScale(bannerTime_, kBannerPop)));
            // Negative until 0.95 s, which the clamp turns into full alpha; 0.5 at 1.15 s; 1 at
            // 1.35 s, when the banner is hidden.
            float fade = (bannerTime_ - kBannerPop - kBannerHold) / kBannerFade;
            label->color.a = 1 - std::clamp(fade, 0.0f, 1.0f);
            if (fade >= 1) {
                label->node().SetActive(false);
                bannerTime_ = -1;
            }
        } else {
            bannerTime_ = -1;
        }
    }
}

}  // namespace Project::Feedback
