#include "app/autopilot.h"

#include <algorithm>
#include <cmath>

#include "engine/ui.h"
#include "game/player/player_behavior.h"
#include "game/player/player_move.h"
#include "game/track/block_opening.h"
#include "game/track/ground.h"
#include "game/track/rail_gap.h"

namespace Project::App {

using namespace Engine;
using ::Platform::InputEvent;
using Player::PlayerBehavior;

namespace {

// A finger moves at most this many pixels per frame.
constexpr float kMaxStep = 80;
// Close enough to the aim: let go.
constexpr float kTolerance = 0.04f;
// After a run ends, wait this long (real seconds) for the end panel before tapping.
constexpr double kPanelWait = 2.0;
// A monkey run taps at random for this many frames before it plays.
constexpr int kMonkeyFrames = 360;
// Rails this close ahead (units along the track) get the shape once no block comes first;
// the shape is held until the runner's middle is this far past their end, where its front
// half already stands on the floor beyond.
constexpr float kRailsLead = 20;
constexpr float kRailsHold = 0.5f;
// On the rails: the middle of the shapes that ride (the squashed end of the range is 0.5).
float RailsAim(const Track::RailGap& gap) {
    return (0.5f + gap.maxSizeY) / 2;
}

// The shape inside the band [a, b] with the most room on both sides. The character is
// 2 / s wide and 2 s tall above its 0.3 clearance, so at the band's ends the width room
// (2 / a - 2 / s) or the height room (2 b - 2 s) is zero; the best s makes them equal:
// s^2 + (1 / a - b) s - 1 = 0.
float Aim(float a, float b) {
    float p = 1 / a - b;
    float s = (-p + std::sqrt(p * p + 4)) / 2;
    return std::clamp(s, a, b);
}

// How far `p` lies along the rails of `gap`, from the start of the split.
float AlongRails(const Track::RailGap& gap, Vec3 p) {
    const Node& n = gap.node();
    return (glm::inverse(n.rotation()) * (p - n.position())).z;
}

bool Clickable(const Scene& scene, const char* name) {
    Node* n = scene.Find(name);
    if (!n || !n->activeInHierarchy()) return false;
    auto* button = n->Get<Button>();
    return button && button->clickable();
}

}  // namespace

// The rails that decide the shape now: the runner is on them or near before them, and the
// block the ghost shows (if any) lies beyond their start, so it comes after them. The first
// such rails in running order count. The runner meets the rails in running order, so the
// rails it has left behind leave the list, and the look ahead stops at the first rails that
// are still more than the lead away: those after them are further still.
const Track::RailGap* Autopilot::RailsAhead(const Node& runner, const Node* block) {
    const Track::Ground* ground = Track::Ground::instance();
    if (!ground) return nullptr;
    if (!railsListed_) {
        railsListed_ = true;
        rails_.clear();
        for (const Node* segment : ground->node().children())
            for (const Node* child : segment->children())
                if (auto* gap = child->Get<Track::RailGap>()) rails_.emplace_back(gap);
    }
    const Vec3 at = runner.position();
    while (!rails_.empty()) {
        const Track::RailGap* front = rails_.front().get();
        if (front && AlongRails(*front, at) <= front->length + kRailsHold) break;
        rails_.pop_front();  // pruned with its segment, or passed
    }
    for (const Ref<Track::RailGap>& ref : rails_) {
        const Track::RailGap* gap = ref.get();
        if (!gap) continue;
        float along = AlongRails(*gap, at);
        if (along < -kRailsLead) break;
        if (along <= gap->length + kRailsHold &&
            (!block || AlongRails(*gap, block->position()) > 0))
            return gap;
    }
    return nullptr;
}

void Autopilot::Produce(long frame, std::vector<InputEvent>& out) {
    if (runner_.loads() != seenLoads_) {  // a new scene: a new run
        seenLoads_ = runner_.loads();
        held_ = false;
        endedAt_ = lastTapAt_ = -1;
        framesInScene_ = 0;
        railsListed_ = false;
        rails_.clear();
        ++runs_;
        monkeyRun_ = monkeyEvery_ > 0 && runs_ % monkeyEvery_ == 0;
    }
    // The scene's first frame lays out the interface; then the finger presses play (after
    // the random taps of a monkey run).
    ++framesInScene_;
    int playAt = monkeyRun_ ? 2 + kMonkeyFrames : 2;
    if (monkeyRun_ && framesInScene_ > 2 && framesInScene_ < playAt - 60 &&
        framesInScene_ % 12 == 0)
        MonkeyTap(frame, out);
    // Then the panels that the taps left open are closed again, as a player would.
    if (monkeyRun_ && (framesInScene_ == playAt - 50 || framesInScene_ == playAt - 20))
        for (const char* close : {"BtnShopClose", "BtnSettingsClose", "BtnResume"})
            if (Clickable(runner_.scene(), close))
                out.push_back({frame, InputEvent::Kind::Tap, {}, close, false});
    if (framesInScene_ == playAt) PressPlay(frame, out);
    if (monkeyRun_ && framesInScene_ > playAt && framesInScene_ % 30 == 0 &&
        runner_.runtime().time.timeScale() == 0)
        out.push_back({frame, InputEvent::Kind::Tap, {}, "BtnResume", false});
    PlayerBehavior* player = PlayerBehavior::instance();
    if (!player) return;
    if (player->ending() != PlayerBehavior::Ending::None) {
        Release(frame, out);
        if (continueAfterRun) ContinueAfterRun(frame, out);
        return;
    }
    if (player->isRun()) Steer(frame, out);
}

// A tap on one of the interface's active, clickable buttons and toggles, drawn at random.
void Autopilot::MonkeyTap(long frame, std::vector<InputEvent>& out) {
    std::vector<const Node*> targets;
    std::vector<const Node*> stack(runner_.scene().roots().begin(), runner_.scene().roots().end());
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        if (!n->activeInHierarchy()) continue;
        auto* button = n->Get<Button>();
        auto* toggle = n->Get<Toggle>();
        bool clickable = (button && button->clickable()) || (toggle && toggle->clickable());
        if (clickable && n->name() != "BtnEndless") targets.push_back(n);
        for (const Node* c : n->children())
            stack.push_back(c);
    }
    if (targets.empty()) return;
    const Node& pick =
        *targets[static_cast<size_t>(monkeyRandom_.Range(0, static_cast<int>(targets.size())))];
    // Names repeat (every equip button is "BtnEquip"), so the parent's name goes along.
    std::string name = pick.parent() ? pick.parent()->name() + "/" + pick.name() : pick.name();
    out.push_back({frame, InputEvent::Kind::Tap, {}, name, false});
}

void Autopilot::PressPlay(long frame, std::vector<InputEvent>& out) {
    const Scene& scene = runner_.scene();
    for (const char* name : {"BtnPlay", "BtnEndlessPlay"})
        if (Node* button = scene.Find(name); button && button->activeInHierarchy()) {
            out.push_back({frame, InputEvent::Kind::Tap, {}, name, false});
            return;
        }
}

void Autopilot::Release(long frame, std::vector<InputEvent>& out) {
    if (!held_) return;
    out.push_back({frame, InputEvent::Kind::PointerUp, pointer_, {}, false});
    held_ = false;
}

// Aims at the middle of the current block's band, or at a shape wide enough for the rails
// when they come first; the drag adds (pixels moved up) x real delta x sensitivity x 0.07
// to the height factor.
void Autopilot::Steer(long frame, std::vector<InputEvent>& out) {
    PlayerBehavior& player = *PlayerBehavior::instance();
    Node* target = player.currentTarget().get();
    auto* opening = target ? target->Get<Track::BlockOpening>() : nullptr;
    const Player::PlayerMove* move = Player::PlayerMove::instance();
    const Track::RailGap* rails = move ? RailsAhead(move->node(), target) : nullptr;
    if (!opening && !rails) {
        Release(frame, out);
        return;
    }
    float aim = rails ? RailsAim(*rails) : Aim(opening->minSizeY, opening->maxSizeY);
    float error = aim - player.sizeY();
    if (std::abs(error) < kTolerance) {
        Release(frame, out);
        return;
    }
    const Input& in = runner_.runtime().input;
    float height = static_cast<float>(in.screenHeight());
    float sensitivity = 1920.0f / height * 2.0f;
    float pixels = std::clamp(error / (dt_ * sensitivity * 0.07f), -kMaxStep, kMaxStep);
    if (!held_ || pointer_.y + pixels < 0 || pointer_.y + pixels > height) {
        // Put the finger down near the middle of the screen; it moves from the next frame.
        if (held_) out.push_back({frame, InputEvent::Kind::PointerUp, pointer_, {}, false});
        pointer_ = Vec2(static_cast<float>(in.screenWidth()) / 2, height / 2);
        out.push_back({frame, InputEvent::Kind::PointerDown, pointer_, {}, false});
        held_ = true;
        return;
    }
    pointer_.y += pixels;
    out.push_back({frame, InputEvent::Kind::PointerMove, pointer_, {}, false});
}

void Autopilot::ContinueAfterRun(long frame, std::vector<InputEvent>& out) {
    double now = runner_.runtime().time.realtime();
    if (endedAt_ < 0) endedAt_ = now;
    if (now - endedAt_ < kPanelWait || (lastTapAt_ >= 0 && now - lastTapAt_ < kPanelWait)) return;
    lastTapAt_ = now;
    const char* button = "BtnRestart";
    switch (PlayerBehavior::instance()->ending()) {
        case PlayerBehavior::Ending::Finish:
            button = "BtnNext";
            break;
        case PlayerBehavior::Ending::Fall:
            button = "BtnRetry";
            break;
        default:
            break;
    }
    out.push_back({frame, InputEvent::Kind::Tap, {}, button, false});
}

}  // namespace Project::App
