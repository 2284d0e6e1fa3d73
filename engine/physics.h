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
// Broad phase: the static world is kept in a uniform grid of square cells on the ground
// plane (x and z), each listing the static colliders whose bounds reach into it, so a body
// is tested only against the colliders in the cells its box touches, and a step costs what
// is near the bodies, not everything the scene holds. A grid rather than a sweep along one
// axis, because a winding track heads every way: along any single axis, far-apart stretches
// of track overlap. The grid is kept up to date by notice, not by looking: a collider is
// indexed again when its node (or an ancestor) moves, when its size or centre is assigned,
// and every collider when a body comes or goes. Candidates are tested in registration order,
// so the reports are exactly those of testing every pair.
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
class Collider;

/// A vector field of a collider (its size or its centre). It reads as a Vec3, components
/// included (`size.x`), and is written whole (`size = Vec3(2, 1, 2)`): assigning it tells
/// the physics that the box changed. A single component cannot be written on its own.
class BoxVector {
  public:
    BoxVector(const BoxVector&) = delete;
    BoxVector& operator=(const Vec3& v);
    BoxVector& operator=(const BoxVector& o) { return *this = o.value_; }
    operator const Vec3&() const { return value_; }  // NOLINT: reads as the vector it holds
    const Vec3& value() const { return value_; }
    friend bool operator==(const BoxVector& a, const Vec3& b) { return a.value_ == b; }

  private:
    friend class Collider;
    BoxVector(Collider& owner, Vec3 value) : owner_(&owner), value_(value) {}
    Collider* owner_;
    Vec3 value_;

  public:
    // Read-only views of the components (declared after value_, which they refer to).
    const float& x = value_.x;
    const float& y = value_.y;
    const float& z = value_.z;
};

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
    Collider() : size(*this, Vec3(1)), center(*this, Vec3(0)) {}

    /// Box size in the node's local units, before the node's scale.
    BoxVector size;
    /// Box centre in the node's local space.
    BoxVector center;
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
    friend class BoxVector;
    void Refresh() const { RefreshAt(node().worldVersion()); }
    void RefreshAt(uint64_t worldVersion) const;
    void OnWorldTransformChanged() override { Changed(); }
    /// Asks the physics to look at this collider again before its next step.
    void Changed();

    mutable uint64_t cachedVersion_ = 0;  // the node's world version the box was taken at
    mutable Vec3 cachedSize_{0, 0, 0}, cachedCenter_{0, 0, 0};
    mutable Vec3 cachedMin_{0, 0, 0}, cachedMax_{0, 0, 0};
    mutable OrientedBox cachedBox_;

    // Kept by the physics.
    enum class Index : uint8_t { None, Grid, Wide };
    uint64_t order_ = 0;          // registration order, 0: not registered
    size_t listIndex_ = 0;        // in Physics::colliders_
    int owner_ = -1;              // index of the claiming body in Physics::bodies(), -1: none
    bool listedChanged_ = false;  // waits in Physics::changed_
    bool inBodyList_ = false;     // listed in Physics::bodyOwned_
    Index index_ = Index::None;   // where the static world lists it
    int cellX0_ = 0, cellZ0_ = 0, cellX1_ = 0, cellZ1_ = 0;  // the cells it is listed in
    uint32_t stamp_ = 0;  // the last query that took it as a candidate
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
    ~Physics();
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    /// Downward acceleration in units per second squared.
    float gravity = 9.81f;

    /// Side of a broad-phase cell in world units: about a block or a short stretch of
    /// track, so that a body's box touches one to four cells.
    static constexpr float kCellSize = 8;
    /// A static collider whose bounds span more cells than this (or reach past the grid's
    /// range) is tested against every body instead of being listed cell by cell.
    static constexpr int kMaxCells = 256;
    /// With false, every step looks at every collider again (its owner and its box) and
    /// tests every body collider against the whole static world: slower, and the reference
    /// that the grid must agree with report for report.
    bool broadPhase = true;

    /// One physics step of `dt` seconds (usually Time::fixedDeltaTime, 0.02): gravity and
    /// landing, then contact and trigger reports for every body. No allocation once the
    /// working lists and the grid have grown to the scene's size.
    void Step(float dt);

    /// Drops every record of `c` (a collider or body being destroyed). Called by the scene.
    void Forget(Component& c);

    // Registration, done by the components' Awake.
    void Add(Collider& c);
    void Add(Rigidbody& b);

    /// The registered colliders, in no particular order.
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

    struct CellRange {
        int x0, z0, x1, z1;
        bool wide;  // too many cells, or outside the grid's range
    };
    static CellRange CellsOf(Vec3 min, Vec3 max);

    friend class Collider;
    void MarkChanged(Collider& c);
    void Classify();
    /// Finds the collider's owner and bounds again and lists it where it now belongs.
    void Reclassify(Collider& c);
    int FindOwner(const Collider& c) const;
    void ListBodyCollider(Collider& c, bool listed);
    void IndexStatic(Collider& c);
    void UnindexStatic(Collider& c);
    /// Fills candidates_, in registration order, with the static colliders listed in the
    /// cells that the bounds touch and whose own bounds overlap them (across x and z only,
    /// unless `alsoY`), and with every collider listed everywhere.
    void GatherStatics(Vec3 min, Vec3 max, bool alsoY);
    void Integrate(size_t body, float dt);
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
    std::vector<Collider*> colliders_;  // in no particular order (removal swaps in the last)
    std::vector<Rigidbody*> bodies_;
    std::vector<Pair> pairs_;
    uint64_t nextOrder_ = 1;
    // Colliders to look at again before the next step (moved, reshaped, just registered).
    std::vector<Collider*> changed_;
    bool reclassifyAll_ = false;  // a body came or went: every owner may have changed
    // Colliders that belong to a body, in registration order.
    std::vector<Collider*> bodyOwned_;
    // A static collider in a cell, with a copy of its world bounds: a query reads the
    // bounds from the cell's own list and looks at no collider it cannot touch.
    struct CellEntry {
        Collider* collider;
        Vec3 min, max;
    };
    // The static world's cells: an open-addressing table from a cell to the colliders
    // listed there (in no particular order). Only looked up by cell, never walked. A cell
    // once used keeps its (maybe empty) list: the cells a scene uses are few and reused.
    class CellTable {
      public:
        /// The colliders listed in the cell, or null when it was never used.
        const std::vector<CellEntry>* Find(uint64_t key) const;
        std::vector<CellEntry>& FindOrAdd(uint64_t key);

      private:
        size_t Home(uint64_t key) const;
        void Grow();
        std::vector<uint64_t> keys_;
        std::vector<uint32_t> lists_;  // index into cellLists_ + 1; 0: an empty slot
        std::vector<std::vector<CellEntry>> cellLists_;
    };
    CellTable cells_;
    std::vector<Collider*> wide_;  // the colliders listed everywhere
    uint32_t queryStamp_ = 0;
    // Working lists of one step, kept to reuse their storage.
    std::vector<const Node*> bodyNodes_;
    std::vector<char> bodyTakesPart_;
    std::vector<BodyEntry> bodyColliders_;
    std::vector<Collider*> candidates_;
    std::vector<Report> reports_;
};

}  // namespace Engine
