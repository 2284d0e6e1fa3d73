#include "engine/physics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scene.h"

namespace Engine {

namespace {

// Tolerance of the overlap test: faces closer than this count as touching, not overlapping.
// It grows with the distance from the origin, where float positions get coarser.
constexpr float kTouchAbsolute = 1e-5f;
constexpr float kTouchRelative = 1e-6f;
// Edge pairs this close to parallel give no axis of their own (the face axes cover them).
constexpr float kParallelSquared = 1e-12f;
// A body resting on a ground top reads its own position back with some rounding.
constexpr float kLandingSlack = 1e-4f;

float MaxAbs(Vec3 v) {
    return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
}

float Radius(const OrientedBox& box, Vec3 axis) {
    return box.halfExtents.x * std::abs(glm::dot(box.axes[0], axis)) +
           box.halfExtents.y * std::abs(glm::dot(box.axes[1], axis)) +
           box.halfExtents.z * std::abs(glm::dot(box.axes[2], axis));
}

bool BoundsOverlap(Vec3 aMin, Vec3 aMax, Vec3 bMin, Vec3 bMax) {
    return aMin.x <= bMax.x && bMin.x <= aMax.x && aMin.y <= bMax.y && bMin.y <= aMax.y &&
           aMin.z <= bMax.z && bMin.z <= aMax.z;
}

// Cell coordinates stay well inside int, so that a range's cell count cannot overflow.
constexpr float kCellLimit = 1e8f;

uint64_t CellKey(int x, int z) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(z);
}

template <class T>
void EraseValue(std::vector<T>& list, const T& value) {
    auto it = std::find(list.begin(), list.end(), value);
    if (it != list.end()) list.erase(it);
}

}  // namespace

bool Overlaps(const OrientedBox& a, const OrientedBox& b) {
    const Vec3 d = b.center - a.center;
    const float extent = std::max(
        {MaxAbs(a.center), MaxAbs(b.center), MaxAbs(a.halfExtents), MaxAbs(b.halfExtents)});
    const float tolerance = kTouchAbsolute + kTouchRelative * extent;
    // `axis` is a unit vector; the boxes are apart along it when their projections do not
    // overlap by more than the tolerance.
    auto separates = [&](Vec3 axis) {
        return std::abs(glm::dot(d, axis)) >= Radius(a, axis) + Radius(b, axis) - tolerance;
    };
    for (const Vec3& axis : a.axes)
        if (separates(axis)) return false;
    for (const Vec3& axis : b.axes)
        if (separates(axis)) return false;
    // Boxes that share an axis (everything standing upright on the ground, turned only about
    // the vertical) have no edge axes of their own: each cross product of their axes is zero
    // or, up to sign, one of the face axes tested above.
    for (const Vec3& ea : a.axes)
        for (const Vec3& eb : b.axes)
            if (ea == eb || ea == -eb) return true;
    for (const Vec3& ea : a.axes) {
        for (const Vec3& eb : b.axes) {
            Vec3 axis = glm::cross(ea, eb);
            float len2 = glm::dot(axis, axis);
            if (len2 < kParallelSquared) continue;
            if (separates(axis / std::sqrt(len2))) return false;
        }
    }
    return true;
}

// --- Collider ---------------------------------------------------------------------

OrientedBox Collider::worldBox() const {
    Refresh();
    return cachedBox_;
}

void Collider::worldBounds(Vec3& min, Vec3& max) const {
    Refresh();
    min = cachedMin_;
    max = cachedMax_;
}

void Collider::RefreshAt(uint64_t worldVersion) const {
    const Vec3& s = size.value();
    const Vec3& c = center.value();
    if (worldVersion == cachedVersion_ && s == cachedSize_ && c == cachedCenter_) return;
    const Node& n = node();
    cachedVersion_ = worldVersion;
    cachedSize_ = s;
    cachedCenter_ = c;

    Quat rotation = n.rotation();
    cachedBox_.center = n.TransformPoint(c);
    cachedBox_.axes = {rotation * kRight, rotation * kUp, rotation * kForward};
    cachedBox_.halfExtents = glm::abs(s * n.lossyScale()) * 0.5f;

    Vec3 reach{0, 0, 0};
    for (int i = 0; i < 3; ++i)
        reach += glm::abs(cachedBox_.axes[i]) * cachedBox_.halfExtents[i];
    cachedMin_ = cachedBox_.center - reach;
    cachedMax_ = cachedBox_.center + reach;
}

BoxVector& BoxVector::operator=(const Vec3& v) {
    if (v != value_) {
        value_ = v;
        owner_->Changed();
    }
    return *this;
}

void Collider::Awake() {
    WatchTransform();
    scene().physics().Add(*this);
}

void Collider::Changed() {
    if (order_ != 0) scene().physics().MarkChanged(*this);
}

void Rigidbody::Awake() {
    scene().physics().Add(*this);
}

// --- Physics ------------------------------------------------------------------------

// Colliders may outlive the physics by a moment while the scene goes; they must not call it.
Physics::~Physics() {
    for (Collider* c : colliders_)
        c->order_ = 0;
}

void Physics::Add(Collider& c) {
    c.physicsRole_ = Component::PhysicsRole::Collider;
    c.listIndex_ = colliders_.size();
    colliders_.push_back(&c);
    c.order_ = nextOrder_++;
    MarkChanged(c);
}

void Physics::Add(Rigidbody& b) {
    b.physicsRole_ = Component::PhysicsRole::Body;
    bodies_.push_back(&b);
    reclassifyAll_ = true;
}

void Physics::MarkChanged(Collider& c) {
    if (c.listedChanged_) return;
    c.listedChanged_ = true;
    changed_.push_back(&c);
}

void Physics::Step(float dt) {
    Classify();
    for (size_t i = 0; i < bodies_.size(); ++i)
        if (bodyTakesPart_[i] && bodies_[i]->useGravity) Integrate(i, dt);
    TestOverlaps();
    EndUnseenPairs();
    Deliver();
}

// The nearest body on the collider's node or above it; when two bodies share a node the
// first registered one claims its colliders.
int Physics::FindOwner(const Collider& c) const {
    for (const Node* n = &c.node(); n; n = n->parent()) {
        auto it = std::find(bodyNodes_.begin(), bodyNodes_.end(), n);
        if (it != bodyNodes_.end()) return static_cast<int>(it - bodyNodes_.begin());
    }
    return -1;
}

// Only colliders that moved, were reshaped or registered since the last step are looked at
// (all of them after a body came or went); the activity of a static collider is tested only
// for the few that come near a body.
void Physics::Classify() {
    bodyNodes_.clear();
    bodyTakesPart_.clear();
    for (Rigidbody* b : bodies_) {
        bodyNodes_.push_back(&b->node());
        bodyTakesPart_.push_back(b->isActiveAndEnabled());
    }
    if (reclassifyAll_ || !broadPhase) {
        reclassifyAll_ = false;
        for (Collider* c : colliders_)
            Reclassify(*c);
    } else {
        for (Collider* c : changed_)
            Reclassify(*c);
    }
    for (Collider* c : changed_)
        c->listedChanged_ = false;
    changed_.clear();

    bodyColliders_.clear();
    for (Collider* c : bodyOwned_)
        if (c->enabled() && bodyTakesPart_[static_cast<size_t>(c->owner_)] &&
            c->node().activeInHierarchy())
            bodyColliders_.push_back({static_cast<size_t>(c->owner_), c});
}

void Physics::Reclassify(Collider& c) {
    c.owner_ = FindOwner(c);
    c.RefreshAt(c.node().worldVersion());
    ListBodyCollider(c, c.owner_ >= 0);
    if (c.owner_ < 0)
        IndexStatic(c);
    else
        UnindexStatic(c);
}

// Kept in registration order: reports go body by body, colliders in registration order.
void Physics::ListBodyCollider(Collider& c, bool listed) {
    if (c.inBodyList_ == listed) return;
    c.inBodyList_ = listed;
    if (!listed) {
        EraseValue(bodyOwned_, &c);
        return;
    }
    auto at = std::upper_bound(bodyOwned_.begin(), bodyOwned_.end(), c.order_,
                               [](uint64_t order, const Collider* o) { return order < o->order_; });
    bodyOwned_.insert(at, &c);
}

Physics::CellRange Physics::CellsOf(Vec3 min, Vec3 max) {
    const float inv = 1 / kCellSize;
    const float x0 = std::floor(min.x * inv), x1 = std::floor(max.x * inv);
    const float z0 = std::floor(min.z * inv), z1 = std::floor(max.z * inv);
    // Written so that NaN bounds fail the test too.
    bool inRange = x0 >= -kCellLimit && x1 <= kCellLimit && z0 >= -kCellLimit && z1 <= kCellLimit;
    if (!inRange) return {0, 0, 0, 0, true};
    CellRange r{static_cast<int>(x0), static_cast<int>(z0), static_cast<int>(x1),
                static_cast<int>(z1), false};
    int64_t cells = (int64_t{r.x1} - r.x0 + 1) * (int64_t{r.z1} - r.z0 + 1);
    r.wide = cells > kMaxCells;
    return r;
}

void Physics::IndexStatic(Collider& c) {
    CellRange r = CellsOf(c.cachedMin_, c.cachedMax_);
    using Index = Collider::Index;
    if (r.wide && c.index_ == Index::Wide) return;
    if (!r.wide && c.index_ == Index::Grid && r.x0 == c.cellX0_ && r.z0 == c.cellZ0_ &&
        r.x1 == c.cellX1_ && r.z1 == c.cellZ1_) {
        // The same cells: only the copies of its bounds change.
        for (int x = r.x0; x <= r.x1; ++x)
            for (int z = r.z0; z <= r.z1; ++z)
                for (CellEntry& e : cells_.FindOrAdd(CellKey(x, z)))
                    if (e.collider == &c) {
                        e.min = c.cachedMin_;
                        e.max = c.cachedMax_;
                    }
        return;
    }
    UnindexStatic(c);
    if (r.wide) {
        wide_.push_back(&c);
        c.index_ = Index::Wide;
        return;
    }
    for (int x = r.x0; x <= r.x1; ++x)
        for (int z = r.z0; z <= r.z1; ++z)
            cells_.FindOrAdd(CellKey(x, z)).push_back({&c, c.cachedMin_, c.cachedMax_});
    c.index_ = Index::Grid;
    c.cellX0_ = r.x0;
    c.cellZ0_ = r.z0;
    c.cellX1_ = r.x1;
    c.cellZ1_ = r.z1;
}

void Physics::UnindexStatic(Collider& c) {
    using Index = Collider::Index;
    if (c.index_ == Index::Wide) EraseValue(wide_, &c);
    if (c.index_ == Index::Grid) {
        for (int x = c.cellX0_; x <= c.cellX1_; ++x) {
            for (int z = c.cellZ0_; z <= c.cellZ1_; ++z) {
                auto& list = cells_.FindOrAdd(CellKey(x, z));
                auto it = std::find_if(list.begin(), list.end(),
                                       [&c](const CellEntry& e) { return e.collider == &c; });
                if (it != list.end()) {
                    *it = list.back();
                    list.pop_back();
                }
            }
        }
    }
    c.index_ = Index::None;
}

size_t Physics::CellTable::Home(uint64_t key) const {
    // Fibonacci hashing: neighbouring cells spread over the table.
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (keys_.size() - 1);
}

const std::vector<Physics::CellEntry>* Physics::CellTable::Find(uint64_t key) const {
    if (keys_.empty()) return nullptr;
    for (size_t i = Home(key);; i = (i + 1) & (keys_.size() - 1)) {
        if (lists_[i] == 0) return nullptr;
        if (keys_[i] == key) return &cellLists_[lists_[i] - 1];
    }
}

std::vector<Physics::CellEntry>& Physics::CellTable::FindOrAdd(uint64_t key) {
    if ((cellLists_.size() + 1) * 2 > keys_.size()) Grow();  // at most half full
    size_t i = Home(key);
    for (; lists_[i] != 0; i = (i + 1) & (keys_.size() - 1))
        if (keys_[i] == key) return cellLists_[lists_[i] - 1];
    keys_[i] = key;
    cellLists_.emplace_back();
    lists_[i] = static_cast<uint32_t>(cellLists_.size());
    return cellLists_.back();
}

void Physics::CellTable::Grow() {
    std::vector<uint64_t> keys = std::move(keys_);
    std::vector<uint32_t> lists = std::move(lists_);
    const size_t size = keys.empty() ? 64 : keys.size() * 2;
    keys_.assign(size, 0);
    lists_.assign(size, 0);
    for (size_t k = 0; k < keys.size(); ++k) {
        if (lists[k] == 0) continue;
        size_t i = Home(keys[k]);
        while (lists_[i] != 0)
            i = (i + 1) & (size - 1);
        keys_[i] = keys[k];
        lists_[i] = lists[k];
    }
}

void Physics::GatherStatics(Vec3 min, Vec3 max, bool alsoY) {
    candidates_.clear();
    if (++queryStamp_ == 0) {  // the stamps wrapped: none may look taken
        for (Collider* c : colliders_)
            c->stamp_ = 0;
        queryStamp_ = 1;
    }
    auto take = [this](Collider* c) {
        if (c->stamp_ == queryStamp_) return;
        c->stamp_ = queryStamp_;
        candidates_.push_back(c);
    };
    CellRange r = CellsOf(min, max);
    if (r.wide || !broadPhase) {
        // A query too large for the grid looks at the whole static world.
        for (Collider* c : colliders_)
            if (c->index_ != Collider::Index::None) take(c);
    } else {
        for (int x = r.x0; x <= r.x1; ++x) {
            for (int z = r.z0; z <= r.z1; ++z) {
                if (const auto* list = cells_.Find(CellKey(x, z)))
                    for (const CellEntry& e : *list)
                        if (e.min.x <= max.x && min.x <= e.max.x && e.min.z <= max.z &&
                            min.z <= e.max.z && (!alsoY || (e.min.y <= max.y && min.y <= e.max.y)))
                            take(e.collider);
            }
        }
        for (Collider* c : wide_)
            take(c);
    }
    std::sort(candidates_.begin(), candidates_.end(),
              [](const Collider* a, const Collider* b) { return a->order_ < b->order_; });
}

void Physics::Footprint(size_t body, Vec3 origin, Vec3& min, Vec3& max) const {
    min = max = origin;
    bool first = true;
    for (const BodyEntry& entry : bodyColliders_) {
        if (entry.body != body || entry.collider->isTrigger) continue;
        Vec3 lo, hi;
        entry.collider->worldBounds(lo, hi);
        min = first ? lo : glm::min(min, lo);
        max = first ? hi : glm::max(max, hi);
        first = false;
    }
}

void Physics::Integrate(size_t index, float dt) {
    Rigidbody& body = *bodies_[index];
    Node& node = body.node();
    const Vec3 start = node.position();
    body.velocity.y -= gravity * dt;
    Vec3 end = start + body.velocity * dt;
    // The footprint moves with the body.
    Vec3 footMin, footMax;
    Footprint(index, start, footMin, footMax);
    footMin += end - start;
    footMax += end - start;

    bool lands = false;
    float top = -std::numeric_limits<float>::infinity();
    GatherStatics(footMin, footMax, false);  // the landing test looks across x and z
    for (const Collider* s : candidates_) {
        const Collider& c = *s;
        if (!c.enabled() || !c.isGround || c.isTrigger) continue;
        float groundTop = c.cachedMax_.y;
        bool over = footMin.x <= c.cachedMax_.x && footMax.x >= c.cachedMin_.x &&
                    footMin.z <= c.cachedMax_.z && footMax.z >= c.cachedMin_.z;
        bool crossed = start.y + kLandingSlack >= groundTop && end.y < groundTop;
        if (over && crossed && groundTop > top && c.node().activeInHierarchy()) {
            top = groundTop;
            lands = true;
        }
    }
    if (lands) {
        end.y = top;
        body.velocity.y = 0;
    }
    node.SetPosition(end);
}

void Physics::TestOverlaps() {
    for (Pair& p : pairs_)
        p.seen = false;
    // Body by body in registration order; the colliders of a body in theirs.
    for (size_t b = 0; b < bodies_.size(); ++b) {
        if (!bodyTakesPart_[b]) continue;
        for (const BodyEntry& entry : bodyColliders_)
            if (entry.body == b) TestAgainstStatics(*bodies_[b], *entry.collider);
    }
}

void Physics::TestAgainstStatics(Rigidbody& body, Collider& self) {
    Vec3 min, max;
    self.worldBounds(min, max);
    const OrientedBox box = self.worldBox();
    GatherStatics(min, max, true);
    for (Collider* s : candidates_) {
        if (!s->enabled()) continue;
        if (!BoundsOverlap(min, max, s->cachedMin_, s->cachedMax_)) continue;
        if (!Overlaps(box, s->worldBox())) continue;
        if (!s->node().activeInHierarchy()) continue;
        Touch(body, self, *s);
    }
}

void Physics::Touch(Rigidbody& body, Collider& self, Collider& other) {
    for (Pair& p : pairs_) {
        if (p.body == &body && p.self == &self && p.other == &other) {
            p.seen = true;
            return;
        }
    }
    bool trigger = self.isTrigger || other.isTrigger;
    // A solid contact is with an object: a second collider of a node that the body already
    // touches continues that contact rather than beginning another.
    bool continues = !trigger && TouchesObject(body, other.node(), false);
    pairs_.push_back({&body, &self, &other, trigger, true});
    if (!continues)
        reports_.push_back({trigger ? Report::Enter : Report::Begin, &body, &self, &other});
}

bool Physics::TouchesObject(const Rigidbody& body, const Node& object, bool seenOnly,
                            const Collider* except) const {
    for (const Pair& p : pairs_)
        if (p.body == &body && !p.trigger && p.other != except && &p.other->node() == &object &&
            (p.seen || !seenOnly))
            return true;
    return false;
}

void Physics::EndUnseenPairs() {
    // The contact with an object ends, once, when the last of its colliders stops touching.
    for (size_t i = 0; i < pairs_.size(); ++i) {
        const Pair& p = pairs_[i];
        if (p.seen || p.trigger || TouchesObject(*p.body, p.other->node(), true)) continue;
        bool reported = false;
        for (size_t k = 0; k < i && !reported; ++k)
            reported = !pairs_[k].seen && !pairs_[k].trigger && pairs_[k].body == p.body &&
                       &pairs_[k].other->node() == &p.other->node();
        if (!reported) reports_.push_back({Report::End, p.body, p.self, p.other});
    }
    auto unseen = [](const Pair& p) { return !p.seen; };
    pairs_.erase(std::remove_if(pairs_.begin(), pairs_.end(), unseen), pairs_.end());
}

void Physics::Deliver() {
    // Handlers may add components and colliders while this runs. The report list is this
    // step's own, and a component added to the node during a report hears later reports
    // only; the list is indexed afresh since adding may move its storage.
    auto send = [](const Report& r) {
        Node& node = r.body->node();
        const size_t count = node.components().size();
        for (size_t i = 0; i < count; ++i) {
            Component& c = *node.components()[i];
            switch (r.kind) {
                case Report::End:
                    c.OnContactEnd(Contact{*r.self, *r.other});
                    break;
                case Report::Begin:
                    c.OnContactBegin(Contact{*r.self, *r.other});
                    break;
                case Report::Enter:
                    c.OnTriggerEnter(*r.other);
                    break;
            }
        }
    };
    for (const Report& r : reports_)
        if (r.kind == Report::End) send(r);
    for (const Report& r : reports_)
        if (r.kind != Report::End) send(r);
    reports_.clear();
}

void Physics::Forget(Component& component) {
    const Component::PhysicsRole role = component.physicsRole_;
    if (role == Component::PhysicsRole::None) return;  // never registered: nothing refers to it
    component.physicsRole_ = Component::PhysicsRole::None;
    if (role == Component::PhysicsRole::Collider) {
        Collider& c = static_cast<Collider&>(component);
        // The last one takes its place: the list's order does not matter.
        colliders_[c.listIndex_] = colliders_.back();
        colliders_[c.listIndex_]->listIndex_ = c.listIndex_;
        colliders_.pop_back();
        UnindexStatic(c);
        ListBodyCollider(c, false);
        if (c.listedChanged_) EraseValue(changed_, &c);
        c.listedChanged_ = false;
        c.order_ = 0;
    }
    const Component& c = component;
    auto body = std::find(bodies_.begin(), bodies_.end(), &c);
    if (body != bodies_.end()) {
        bodies_.erase(body);
        reclassifyAll_ = true;
    }
    // A static collider that goes while a body touches it ends that contact: whoever
    // listens (the ghost's material) must not keep showing a touch that is gone.
    std::vector<Pair> ended;
    for (const Pair& p : pairs_)
        if (p.other == &c && !p.trigger && p.body != &c && p.self != &c &&
            !TouchesObject(*p.body, c.node(), false, p.other))
            ended.push_back(p);
    pairs_.erase(std::remove_if(
                     pairs_.begin(), pairs_.end(),
                     [&](const Pair& p) { return p.body == &c || p.self == &c || p.other == &c; }),
                 pairs_.end());
    for (const Pair& p : ended) {
        Contact contact{*p.self, *p.other};
        const auto& listeners = p.body->node().components();
        for (size_t i = 0, n = listeners.size(); i < n && i < listeners.size(); ++i)
            listeners[i]->OnContactEnd(contact);
    }
}

}  // namespace Engine
