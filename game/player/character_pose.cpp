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
    for (int i = 0; i < 2; ++i)
        feet_[i] = feet[i] ? feet[i]->localPosition() : Vec3(0);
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
    Stretch(dt);
    PoseBody(t);
    Ride();
}

float CharacterPose::HeadScale(float across, float up) {
    return Clamp(std::min({1.0f, 1.1f * across, 1.5f * up}), 0.5f, 1.0f);
}

namespace {

// The body's shape as it stands in the figure's frame (true units, y up, z across): its
// bottom and top and its half width at a height.
struct Torso {
    MeshShape shape = MeshShape::Capsule;
    float bottom = 0.3f, top = 2.3f, halfWidth = 0.9f, halfDepth = 0.9f;

    float HalfWidthAt(float y) const {
        const float half = (top - bottom) / 2, centre = (top + bottom) / 2;
        const float dy = std::abs(y - centre);
        float k = 1;
        if (shape == MeshShape::Sphere) {
            const float t = dy / std::max(half, 1e-3f);
            k = std::sqrt(std::max(0.0f, 1 - t * t));
        } else if (shape == MeshShape::Capsule) {
            const float cap = std::min(half, std::max(halfWidth, halfDepth));
            const float straight = half - cap;
            if (dy > straight) {
                const float t = (dy - straight) / std::max(cap, 1e-3f);
                k = std::sqrt(std::max(0.0f, 1 - t * t));
            }
        }
        return halfWidth * k;
    }
};

Torso TorsoOf(const Node* look, float height, float across) {
    Torso torso;
    const MeshRenderer* mesh = look ? look->Get<MeshRenderer>() : nullptr;
    if (!mesh) {
        torso.bottom = 0.3f * height;
        torso.top = 2.3f * height;
        torso.halfWidth = 0.9f * across;
        return torso;
    }
    // The model's x runs along, y across and z up.
    const Vec3 k = look->localScale() * Vec3(1, across, height);
    torso.shape = mesh->shape;
    torso.bottom = (mesh->meshOffset.z - mesh->meshSize.z / 2) * k.z;
    torso.top = (mesh->meshOffset.z + mesh->meshSize.z / 2) * k.z;
    torso.halfWidth = mesh->meshSize.y / 2 * k.y;
    torso.halfDepth = mesh->meshSize.x / 2 * k.x;
    return torso;
}

// The turn that takes the unit y axis onto `dir`.
Quat AlongY(Vec3 dir) {
    const float len = glm::length(dir);
    if (len < 1e-5f) return Identity();
    dir /= len;
    const Vec3 axis = glm::cross(kUp, dir);
    const float s = glm::length(axis);
    if (s < 1e-5f) return dir.y > 0 ? Identity() : AngleAxis(180, kRight);
    return AngleAxis(glm::degrees(std::atan2(s, dir.y)), axis / s);
}

}  // namespace

// Degrees about the up axis that turn the character's front (-x) to the camera.
float CharacterPose::FaceCamera() const {
    const Node* cam = camera.get();
    if (!cam) return 0;
    const Vec3 to = glm::inverse(node().rotation()) * (cam->position() - node().position());
    if (to.x * to.x + to.z * to.z <= 1e-6f) return 0;
    return glm::degrees(std::atan2(to.z, -to.x));
}

void CharacterPose::PoseBody(float t) {
    Node* b = body.get();
    const float height = b ? b->localScale().z : 1;  // the height factor
    const float across = std::max(node().localScale().z, 0.05f);
    const float now = static_cast<float>(clock().time());
    const float dt = clock().deltaTime();
    const float s = std::sin(kTau * phase_), c = std::cos(kTau * phase_);

    // Where the limbs join the body, and where hands and feet rest.
    const Torso torso = TorsoOf(look_.get(), height, across);
    const float tall = torso.top - torso.bottom;
    const float shoulderY = torso.bottom + 0.56f * tall;
    const float shoulderZ = std::max(0.1f, torso.HalfWidthAt(shoulderY) - 0.1f);
    const float hipY = torso.bottom + std::min(0.25f, 0.15f * tall);
    const float hipZ = std::clamp(torso.HalfWidthAt(hipY + 0.15f) * 0.6f, 0.12f, 0.42f);
    shoulders_ = {Vec3(0, shoulderY, shoulderZ), Vec3(0, shoulderY, -shoulderZ)};
    hips_ = {Vec3(0, hipY, hipZ), Vec3(0, hipY, -hipZ)};

    float lift = 0, lean = 0, yaw = 0, roll = 0;
    Vec3 feet[2], hands[2];
    for (int i = 0; i < 2; ++i) {
        const float side = i == 0 ? 1.0f : -1.0f;
        feet[i] = Vec3(feet_[i].x, feet_[i].y, side * std::max(hipZ + 0.04f, 0.3f));
        hands[i] = Vec3(0, shoulderY - 0.42f, side * (shoulderZ + 0.5f));
    }

    // Standing, it turns to the camera (and round and round while the shop shows it);
    // running, it turns back to face the way.
    const bool standing = state_ == State::Idle;
    if (standing && showcase.get() && showcase.get()->activeInHierarchy()) {
        spin_ += 70 * std::min(dt, 0.1f);
    } else {
        const float whole = 360 * std::round(spin_ / 360);
        spin_ += (whole - spin_) * std::min(1.0f, dt * 6);
    }
    const float goal = standing ? FaceCamera() : 0;
    facing_ = Towards(goal, facing_);
    facing_ += (goal - facing_) * std::min(1.0f, dt * (standing ? 6.0f : 10.0f));

    switch (state_) {
        case State::Idle:
            lift = 0.03f * (0.5f + 0.5f * std::sin(now * 3.1f));
            yaw = facing_ + spin_;
            for (int i = 0; i < 2; ++i)
                hands[i].y += 0.05f * std::sin(now * 3.1f + 1.2f * static_cast<float>(i));
            break;
        case State::Run: {
            lift = 0.14f * std::abs(s);
            lean = 9;
            yaw = facing_ + spin_;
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
                turned_ = Towards(turned_, FaceCamera());
                const float ease = Smooth((t - 0.5f) / 0.3f);
                yaw = turned_ * ease;
                const float cheer = t - 0.5f;
                lift = 0.3f * std::abs(std::sin(cheer * 6.5f)) * ease;
                for (int i = 0; i < 2; ++i) {
                    const float side = i == 0 ? 1.0f : -1.0f;
                    hands[i].y += (0.9f + 0.15f * std::sin(cheer * 13 + side)) * ease;
                    hands[i].z += side * 0.2f * ease;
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
    if (Node* f = figure.get()) {
        // The figure undoes the character's thickness scale: its parts are posed in true
        // units and keep their shape whatever the body's width.
        Place(f, shift, pose);
        f->SetLocalScale(Vec3(1, 1, 1 / across));
    }
    PoseLimbs(feet, hands);
}

// Hands and shoes where the pose puts them, and each arm and leg a capsule from its joint
// on the body to its hand or ankle.
void CharacterPose::PoseLimbs(const Vec3 (&feet)[2], const Vec3 (&hands)[2]) {
    Node* ends[] = {footLeft.get(), footRight.get(), handLeft.get(), handRight.get()};
    const Vec3 places[] = {feet[0], feet[1], hands[0], hands[1]};
    for (int i = 0; i < 4; ++i)
        if (ends[i]) {
            ends[i]->SetLocalPosition(places[i]);
            ends[i]->SetLocalScale(Vec3(1));
        }
    Node* f = figure.get();
    auto* skin = f ? f->Get<SkinnedMeshRenderer>() : nullptr;
    if (!skin) return;
    struct Limb {
        Node* node;
        Vec3 from, to;
        float thickness;
    };
    const Vec3 ankle(0.04f, 0.1f, 0);
    const Limb limbs[] = {{legLeft.get(), hips_[0], feet[0] + ankle, 0.3f},
                          {legRight.get(), hips_[1], feet[1] + ankle, 0.3f},
                          {armLeft.get(), shoulders_[0], hands[0], 0.24f},
                          {armRight.get(), shoulders_[1], hands[1], 0.24f}};
    for (const Limb& limb : limbs) {
        if (!limb.node) continue;
        const Vec3 along = limb.to - limb.from;
        const float length = glm::length(along);
        limb.node->SetLocalPosition(limb.from);
        limb.node->SetLocalRotation(AlongY(along));
        for (SkinnedMeshRenderer::Bone& bone : skin->bones)
            if (bone.node.get() == limb.node) {
                bone.size = Vec3(limb.thickness, length + limb.thickness, limb.thickness);
                bone.offset = Vec3(0, length / 2, 0);
            }
    }
}

// The face and what stands on the head get the same scale on every axis, undoing the
// body's stretch below them.
void CharacterPose::Ride() {
    Node* look = look_.get();
    if (!look) return;
    const Mat4& world = look->worldMatrix();
    const Vec3 k(std::max(glm::length(Vec3(world[0])), 1e-4f),
                 std::max(glm::length(Vec3(world[1])), 1e-4f),
                 std::max(glm::length(Vec3(world[2])), 1e-4f));
    const float scale = HeadScale(k.y, k.z);
    for (const char* name : {"Face", "Extras"})
        if (Node* rider = look->FindChild(name)) rider->SetLocalScale(Vec3(scale) / k);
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
