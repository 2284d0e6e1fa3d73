// Physics: box colliders, physics bodies with a gravity switch, and the contact and trigger
// reports of each physics step.
//
// Small and exact: colliders are oriented boxes taken from their node's world transform and
// scale. Bodies are the only moving parties the physics looks after. A body with gravity
// falls and lands on colliders marked as ground; there is no other response: overlaps of a
// body's colliders with other colliders are reported, never resolved. Reports go to the
// components of the body's node after each step:
//   solid overlap begins  -> Component::OnContactBegin(Contact)
//   solid overlap ends    -> Component::OnContactEnd(Contact)
//   enters a trigger      -> Component::OnTriggerEnter(Collider& trigger)
// A solid contact is between a body and an object (a node): it begins when the first of
// the node's colliders starts to touch the body and ends when the last one stops, so a
// wall built of three boxes is one contact. A pair counts as a trigger pair when either
// collider is a trigger; trigger entries are reported per collider. Colliders of a body are
// those on its node and below it that no nearer body claims. Bodies do not report each other.
//
// Rules of one step, in order:
//   1. Every collider that is enabled and active in the hierarchy takes part. It belongs to
//      the nearest body on its node or above it (enabled or not); without one it is part of
//      the static world. A body takes part when it is enabled and active in the hierarchy.
//   2. Each body with gravity: velocity.y -= gravity * dt, then it moves by velocity * dt.
//      If its node's origin went below the top of a static ground collider (isGround, not a
//      trigger) while the body's footprint overlaps that collider's world bounds in x and z,
//      and it was at or above that top before the move, it lands: the origin is put on the
//      top and the vertical velocity is cleared. The footprint is the x-z extent of the
//      body's solid colliders (its origin when it has none), so a wide body rests on two
//      rails with a gap between them where a narrow one drops through. Past the edge of the
//      ground a body keeps falling.
//   3. Each body's colliders are tested against the static world (bounds first, then the
//      exact oriented-box test). Faces that only touch do not overlap.
//   4. Reports are delivered after all tests: first the ends, then the begins and trigger
//      entries, bodies in registration order, colliders in registration order. A pair ends
//      when its boxes part or either collider stops taking part (switched off, disabled).
//      A trigger entry is reported once per entry; it can be reported again after leaving.
//   A collider removed by destruction (Forget) drops its pairs without an end report.
//   Handlers may create, destroy or switch off anything; the changes count from the next
//   step (destruction itself takes effect at the end of the frame).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/node.h"

namespace Engine {

class Scene;
class Rigidbody;

/// An oriented box in world space: centre, unit axes and half extents along them.
struct OrientedBox {
    Vec3 center{0, 0, 0};
    std::array<Vec3, 3> axes{Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
    Vec3 halfExtents{0.5f, 0.5f, 0.5f};
};

/// Separating-axis test of two oriented boxes (the 15 face and edge axes). Boxes whose faces
/// only touch, within a tolerance of about 1e-5 units (growing slowly with the distance from
/// the origin), do not count as overlapping.
bool Overlaps(const OrientedBox& a, const OrientedBox& b);

class Collider : public Component {
public:
    /// Box size in the node's local units, before the node's scale.
    Vec3 size{1, 1, 1};
    /// Box centre in the node's local space.
    Vec3 center{0, 0, 0};
    /// A trigger reports entries and is passed through.
    bool isTrigger = false;
    /// Bodies with gravity land on top of ground colliders.
    bool isGround = false;

    /// The box in world space: centre from the node's world matrix, axes from its world
    /// rotation, half extents |size x lossy scale| / 2.
    OrientedBox worldBox() const;
    /// World-space bounds of worldBox(), cached until the node moves or the box changes.
    void worldBounds(Vec3& min, Vec3& max) const;

    void Awake() override;

private:
    friend class Physics;
    void Refresh() const { RefreshAt(node().worldVersion()); }
    void RefreshAt(uint64_t worldVersion) const;

    // Read every step for every collider, so kept together at the front.
    mutable uint64_t cachedVersion_ = 0;  // the node's world version the box was taken at
    mutable uint64_t ownerVersion_ = 0, ownerBodies_ = 0;  // what owner_ was found at
    mutable int owner_ = -1;  // index of the claiming body in Physics::bodies(), -1: none
    mutable Vec3 cachedSize_{0, 0, 0}, cachedCenter_{0, 0, 0};
    mutable Vec3 cachedMin_{0, 0, 0}, cachedMax_{0, 0, 0};
    mutable OrientedBox cachedBox_;
};

class BoxCollider final : public Collider {};

/// What a solid contact report carries: the collider of the body and the other collider.
struct Contact {
    Collider& self;
    Collider& other;
};

class Rigidbody final : public Component {
public:
    /// Falls under gravity (Physics::gravity, 9.81 units/s^2 downwards) while set.
    bool useGravity = false;
    /// Units per second; integrated only while useGravity is set.
    Vec3 velocity{0, 0, 0};

    void Awake() override;
};

class Physics {
public:
    explicit Physics(Scene& scene) : scene_(scene) {}

    /// Downward acceleration in units per second squared.
    float gravity = 9.81f;

    /// One physics step of `dt` seconds (usually Time::fixedDeltaTime, 0.02): gravity and
    /// landing, then contact and trigger reports for every body. No allocation once the
    /// working lists have grown to the scene's size.
    void Step(float dt);

    /// Drops every record of `c` (a collider or body being destroyed). Called by the scene.
    void Forget(const Component& c);

    // Registration, done by the components' Awake.
    void Add(Collider& c) { colliders_.push_back(&c); }
    void Add(Rigidbody& b) {
        bodies_.push_back(&b);
        ++bodiesVersion_;
    }

    const std::vector<Collider*>& colliders() const { return colliders_; }
    const std::vector<Rigidbody*>& bodies() const { return bodies_; }
    /// Pairs that overlap as of the last step (solid contacts and triggers still inside).
    int pairCount() const { return static_cast<int>(pairs_.size()); }

private:
    struct Pair {
        Rigidbody* body;
        Collider* self;
        Collider* other;
        bool trigger;
        bool seen;
    };
    // A static collider that takes part in this step, with its world bounds.
    struct StaticEntry {
        Collider* collider;
        Vec3 min, max;
    };
    // A collider that takes part in this step on behalf of body `body` (index in bodies_).
    struct BodyEntry {
        size_t body;
        Collider* collider;
    };
    struct Report {
        enum Kind { End, Begin, Enter } kind;
        Rigidbody* body;
        Collider* self;
        Collider* other;
    };

    void Classify();
    void RefreshOwner(const Collider& c, uint64_t worldVersion) const;
    void Integrate(size_t body, float dt) const;
    /// The x-z extent of body `body`'s solid colliders as they stand now (`origin` when it has
    /// none), in `min` and `max`.
    void Footprint(size_t body, Vec3 origin, Vec3& min, Vec3& max) const;
    void TestOverlaps();
    void TestAgainstStatics(Rigidbody& body, Collider& self);
    void Touch(Rigidbody& body, Collider& self, Collider& other);
    /// A solid pair of `body` with a collider of `object` other than `except` (only pairs
    /// seen in this step when `seenOnly`).
    bool TouchesObject(const Rigidbody& body, const Node& object, bool seenOnly,
                       const Collider* except = nullptr) const;
    void EndUnseenPairs();
    void Deliver();

    Scene& scene_;
    std::vector<Collider*> colliders_;
    std::vector<Rigidbody*> bodies_;
    std::vector<Pair> pairs_;
    uint64_t bodiesVersion_ = 1;  // grows whenever a body comes or goes
    // Working lists of one step, kept to reuse their storage.
    std::vector<const Node*> bodyNodes_;
    std::vector<char> bodyTakesPart_;
    std::vector<StaticEntry> statics_;
    std::vector<BodyEntry> bodyColliders_;
    std::vector<Report> reports_;
};

}  // namespace Engine
