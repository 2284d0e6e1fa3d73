#include "game/player/character_pose.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime.h"
#include "engine/time.h"

namespace Project::Player {

using namespace Engine;

namespace {

constexpr float kTau = 6.2831853f;
// The character's own frame: it faces -x, z runs across the track.
constexpr Vec3 kAcross{0, 0, 1};

float Smooth(float t) {
    t = Clamp01(t);
    return t * t * (3 - 2 * t);
}

// Degrees to turn from `from` to `to` the short way round.
float Towards(float from, float to) {
    float d = std::fmod(to - from + 540.0f, 360.0f) - 180.0f;
    return from + d;
}

void Place(Node* n, Vec3 position, Quat rotation = Identity()) {
    if (!n) return;
    n->SetLocalPosition(position);
    n->SetLocalRotation(rotation);
}

}  // namespace

void CharacterPose::Start() {
    // Nothing will ever draw the pose: the component leaves the frames alone.
    if (!runtime().drawn) {
        SetEnabled(false);
        return;
    }
    if (Node* b = body.get()) {
        bodyRest_ = b->localPosition();
        bodyRestRot_ = b->localRotation();
    }
    Node* feet[] = {footLeft.get(), footRight.get()};
    Node* hands[] = {handLeft.get(), handRight.get()};
    for (int i = 0; i < 2; ++i) {
        feet_[i] = feet[i] ? feet[i]->localPosition() : Vec3(0);
        hands_[i] = hands[i] ? hands[i]->localPosition() : Vec3(0);
    }
}

void CharacterPose::OnTriggerEnter(Collider& other) {
    if (other.node().tag() == "Finish") finish_ = other.node().ref();
}

// New writes on the animator since the last frame, in order; nothing is consumed.
void CharacterPose::ReadAnimator() {
    const Animator* animator = node().Get<Animator>();
    if (!animator) return;
    const auto& history = animator->history();
    const double now = clock().time();
    for (; seen_ < history.size(); ++seen_) {
        const AnimatorEvent& e = history[seen_];
        if (e.kind == AnimatorEvent::Bool && e.name == "isRun") {
            running_ = e.value;
            if (running_ && state_ == State::Idle) {
                state_ = State::Run;
                since_ = now;
            }
        } else if (e.kind == AnimatorEvent::Trigger && e.value && e.name == "isFall") {
            if (state_ == State::Finish || state_ == State::Down) continue;
            if (running_) {
                stumble_ = now;  // knocked back, still in the run
            } else {
                state_ = State::Down;
                since_ = now;
            }
        } else if (e.kind == AnimatorEvent::Trigger && e.value && e.name == "Finish") {
            state_ = State::Finish;
            since_ = now;
            turned_ = 0;
            if (Node* volume = finish_.get())
                if (auto* fx = volume->GetInChildren<ParticleEffect>()) fx->Play();
        }
    }
}

void CharacterPose::Update() {
    ReadAnimator();
    const float dt = clock().deltaTime();
    const float t = static_cast<float>(clock().time() - since_);
    // The run cycle follows the ground covered, so its cadence is the running speed.
    const Vec3 at = node().position();
    if (haveLast_ && dt > 0 && (state_ == State::Run || state_ == State::Idle)) {
        Vec3 moved = at - last_;
        moved.y = 0;
        phase_ = std::fmod(phase_ + std::min(glm::length(moved), 3.0f) / stride, 1000.0f);
    }
    last_ = at;
    haveLast_ = true;
    PoseBody(t);
    Stretch(dt);
}

void CharacterPose::PoseBody(float t) {
    Node* b = body.get();
    const float height = b ? b->localScale().z : 1;  // the height factor
    const float across = std::max(node().localScale().z, 0.05f);
    const float now = static_cast<float>(clock().time());
    const float s = std::sin(kTau * phase_), c = std::cos(kTau * phase_);

    float lift = 0, lean = 0, yaw = 0, roll = 0;
    Vec3 feet[2] = {feet_[0], feet_[1]}, hands[2] = {hands_[0], hands_[1]};
    const float handHeight = 0.3f + height * 0.85f;
    for (Vec3& h : hands)
        h.y = handHeight;

    switch (state_) {
        case State::Idle:
            lift = 0.03f * (0.5f + 0.5f * std::sin(now * 3.1f));
            for (int i = 0; i < 2; ++i)
                hands[i].y += 0.05f * std::sin(now * 3.1f + 1.2f * i);
            break;
        case State::Run: {
            lift = 0.14f * std::abs(s);
            lean = 9;
            for (int i = 0; i < 2; ++i) {
                const float side = i == 0 ? 1.0f : -1.0f;  // the feet move in opposition
                feet[i].x += -0.5f * s * side;
                feet[i].y += 0.32f * std::max(0.0f, c * side);
                hands[i].x += 0.42f * s * side;
                hands[i].y += 0.08f * std::abs(s);
            }
            break;
        }
        case State::Down: {
            // Falls over backwards; while it drops off the track it keeps tumbling.
            const float fall = Smooth(t / 0.45f);
            lean = -82 * fall;
            if (node().position().y < -0.2f) lean -= std::max(0.0f, t - 0.3f) * 420;
            for (int i = 0; i < 2; ++i) {
                feet[i].x -= 0.3f * fall;
                feet[i].y += 0.3f * fall;
                hands[i].y += 0.5f * fall;
            }
            break;
        }
        case State::Finish: {
            // A hop with a whole turn, then it faces the camera and cheers.
            const float hop = Clamp01(t / 0.5f);
            lift = 1.4f * std::sin(3.14159265f * hop);
            yaw = 360 * Smooth(hop);
            if (t > 0.5f) {
                float goal = 0;
                if (Node* cam = camera.get()) {
                    const Vec3 to =
                        glm::inverse(node().rotation()) * (cam->position() - node().position());
                    if (to.x * to.x + to.z * to.z > 1e-6f)
                        goal = glm::degrees(std::atan2(to.z, -to.x));
                }
                turned_ = Towards(turned_, goal);
                const float ease = Smooth((t - 0.5f) / 0.3f);
                yaw = turned_ * ease;
                const float cheer = t - 0.5f;
                lift = 0.3f * std::abs(std::sin(cheer * 6.5f)) * ease;
                for (int i = 0; i < 2; ++i) {
                    const float side = i == 0 ? 1.0f : -1.0f;
                    hands[i].y += (0.75f + 0.15f * std::sin(cheer * 13 + side)) * ease;
                    hands[i].z *= 1 + 0.15f * ease;
                }
            } else {
                for (Vec3& h : hands)
                    h.y += 0.6f * std::sin(3.14159265f * hop);
            }
            break;
        }
        case State::Stumble:
            break;
    }
    // A hit throws it back and it catches itself.
    if (stumble_ >= 0 && state_ == State::Run) {
        const float u = static_cast<float>(clock().time() - stumble_) / 0.8f;
        if (u < 1) {
            const float w = std::sin(3.14159265f * u);
            lean -= 34 * w;
            roll = 10 * w * std::sin(u * 20);
            for (Vec3& h : hands)
                h.y += 0.7f * w;
        }
    }

    // Body and figure turn together about the middle of the body.
    const Quat pose =
        AngleAxis(yaw, kUp) * AngleAxis(lean, kAcross) * AngleAxis(roll, Vec3(1, 0, 0));
    const Vec3 pivot(0, 0.3f + height, 0);
    const Vec3 shift = pivot - pose * pivot + Vec3(0, lift, 0);
    Place(b, bodyRest_ + shift, pose * bodyRestRot_);
    Place(figure.get(), shift, pose);
    // The figure sits under the character's thickness scale: its parts keep their shape
    // and the hands stay at the body's sides whatever its width.
    Node* parts[] = {footLeft.get(), footRight.get(), handLeft.get(), handRight.get()};
    const Vec3 places[] = {feet[0], feet[1], hands[0], hands[1]};
    for (int i = 0; i < 4; ++i) {
        if (!parts[i]) continue;
        Vec3 p = places[i];
        if (i >= 2) p.z = (p.z > 0 ? 1.0f : -1.0f) * (0.9f + 0.32f / across);
        parts[i]->SetLocalPosition(p);
        parts[i]->SetLocalScale(Vec3(1, 1, 1 / across));
    }
}

// The shape follows a change of the height factor on a spring, overshooting a little; the
// width gives way so the body keeps its volume.
void CharacterPose::Stretch(float dt) {
    Node* b = body.get();
    if (!b || b->childCount() == 0) return;
    Node& model = b->child(0);
    if (model_.get() != &model) {
        model_ = model.ref();
        Node* look = model.childCount() > 0 ? &model.child(0) : nullptr;
        look_ = look && look->name() == "Look" ? look->ref() : NodeRef();
    }
    Node* look = look_.get();
    if (!look) return;
    const float target = std::max(b->localScale().z, 0.05f);
    if (dt <= 0) {
        // No game time: the drag may still reshape the body (it runs on real time), and the
        // shape shows it at once.
        if (clock().timeScale() <= 0) {
            shown_ = target;
            velocity_ = 0;
        }
    } else {
        const float step = std::min(dt, 1 / 30.0f);
        for (float left = dt; left > 1e-6f; left -= step) {
            const float h = std::min(step, left);
            velocity_ += (220 * (target - shown_) - 14 * velocity_) * h;
            shown_ += velocity_ * h;
        }
    }
    const float ratio = Clamp(shown_ / target, 0.78f, 1.28f);
    const float width = 1 / std::sqrt(ratio);
    look->SetLocalScale(Vec3(width, width, ratio));
}

}  // namespace Project::Player
