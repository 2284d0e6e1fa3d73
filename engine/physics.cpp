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

float MaxAbs(Vec3 v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

float Radius(const OrientedBox& box, Vec3 axis) {
    return box.halfExtents.x * std::abs(glm::dot(box.axes[0], axis)) +
           box.halfExtents.y * std::abs(glm::dot(box.axes[1], axis)) +
           box.halfExtents.z * std::abs(glm::dot(box.axes[2], axis));
}

bool BoundsOverlap(Vec3 aMin, Vec3 aMax, Vec3 bMin, Vec3 bMax) {
    return aMin.x <= bMax.x && bMin.x <= aMax.x && aMin.y <= bMax.y && bMin.y <= aMax.y &&
           aMin.z <= bMax.z && bMin.z <= aMax.z;
}

}  // namespace

bool Overlaps(const OrientedBox& a, const OrientedBox& b) {
    const Vec3 d = b.center - a.center;
    const float extent = std::max({MaxAbs(a.center), MaxAbs(b.center), MaxAbs(a.halfExtents),
                                   MaxAbs(b.halfExtents)});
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
    if (worldVersion == cachedVersion_ && size == cachedSize_ && center == cachedCenter_) return;
    const Node& n = node();
    cachedVersion_ = worldVersion;
    cachedSize_ = size;
    cachedCenter_ = center;

    Quat rotation = n.rotation();
    cachedBox_.center = n.TransformPoint(center);
    cachedBox_.axes = {rotation * kRight, rotation * kUp, rotation * kForward};
    cachedBox_.halfExtents = glm::abs(size * n.lossyScale()) * 0.5f;

    Vec3 reach{0, 0, 0};
    for (int i = 0; i < 3; ++i) reach += glm::abs(cachedBox_.axes[i]) * cachedBox_.halfExtents[i];
    cachedMin_ = cachedBox_.center - reach;
    cachedMax_ = cachedBox_.center + reach;
}

void Collider::Awake() { scene().physics().Add(*this); }
void Rigidbody::Awake() { scene().physics().Add(*this); }

// --- Physics ------------------------------------------------------------------------

void Physics::Step(float dt) {
    Classify();
    for (size_t i = 0; i < bodies_.size(); ++i)
        if (bodyTakesPart_[i] && bodies_[i]->useGravity) Integrate(i, dt);
    TestOverlaps();
    EndUnseenPairs();
    Deliver();
}

// The owner is looked up again only when the collider's node moved (re-parenting counts as
// a move: it bumps the world version) or a body came or went.
void Physics::RefreshOwner(const Collider& c, uint64_t worldVersion) const {
    if (worldVersion == c.ownerVersion_ && bodiesVersion_ == c.ownerBodies_) return;
    c.ownerVersion_ = worldVersion;
    c.ownerBodies_ = bodiesVersion_;
    c.owner_ = -1;
    for (const Node* n = &c.node(); n && c.owner_ < 0; n = n->parent()) {
        auto it = std::find(bodyNodes_.begin(), bodyNodes_.end(), n);
        if (it != bodyNodes_.end()) c.owner_ = static_cast<int>(it - bodyNodes_.begin());
    }
}

// Static colliders are listed with their bounds but without the activity test, which walks
// up the tree: that test runs only for the few that come near a body.
void Physics::Classify() {
    bodyNodes_.clear();
    bodyTakesPart_.clear();
    for (Rigidbody* b : bodies_) {
        bodyNodes_.push_back(&b->node());
        bodyTakesPart_.push_back(b->isActiveAndEnabled());
    }
    statics_.clear();
    bodyColliders_.clear();
    for (Collider* c : colliders_) {
        if (!c->enabled()) continue;
        uint64_t version = c->node().worldVersion();
        RefreshOwner(*c, version);
        if (c->owner_ < 0) {
            c->RefreshAt(version);
            statics_.push_back({c, c->cachedMin_, c->cachedMax_});
        } else if (bodyTakesPart_[static_cast<size_t>(c->owner_)] &&
                   c->node().activeInHierarchy()) {
            // When two bodies share a node the first registered one claims its colliders.
            bodyColliders_.push_back({static_cast<size_t>(c->owner_), c});
        }
    }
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

void Physics::Integrate(size_t index, float dt) const {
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
    for (const StaticEntry& s : statics_) {
        const Collider& c = *s.collider;
        if (!c.isGround || c.isTrigger) continue;
        float groundTop = s.max.y;
        bool over = footMin.x <= s.max.x && footMax.x >= s.min.x && footMin.z <= s.max.z &&
                    footMax.z >= s.min.z;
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
    node.setPosition(end);
}

void Physics::TestOverlaps() {
    for (Pair& p : pairs_) p.seen = false;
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
    for (const StaticEntry& s : statics_) {
        if (!BoundsOverlap(min, max, s.min, s.max)) continue;
        if (!Overlaps(box, s.collider->worldBox())) continue;
        if (!s.collider->node().activeInHierarchy()) continue;
        Touch(body, self, *s.collider);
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
                case Report::End: c.OnContactEnd(Contact{*r.self, *r.other}); break;
                case Report::Begin: c.OnContactBegin(Contact{*r.self, *r.other}); break;
                case Report::Enter: c.OnTriggerEnter(*r.other); break;
            }
        }
    };
    for (const Report& r : reports_)
        if (r.kind == Report::End) send(r);
    for (const Report& r : reports_)
        if (r.kind != Report::End) send(r);
    reports_.clear();
}

void Physics::Forget(const Component& c) {
    colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), &c), colliders_.end());
    auto body = std::find(bodies_.begin(), bodies_.end(), &c);
    if (body != bodies_.end()) {
        bodies_.erase(body);
        ++bodiesVersion_;
    }
    // A static collider that goes while a body touches it ends that contact: whoever
    // listens (the ghost's material) must not keep showing a touch that is gone.
    std::vector<Pair> ended;
    for (const Pair& p : pairs_)
        if (p.other == &c && !p.trigger && p.body != &c && p.self != &c &&
            !TouchesObject(*p.body, c.node(), false, p.other))
            ended.push_back(p);
    pairs_.erase(std::remove_if(pairs_.begin(), pairs_.end(),
                                [&](const Pair& p) {
                                    return p.body == &c || p.self == &c || p.other == &c;
                                }),
                 pairs_.end());
    for (const Pair& p : ended) {
        Contact contact{*p.self, *p.other};
        const auto& listeners = p.body->node().components();
        for (size_t i = 0, n = listeners.size(); i < n && i < listeners.size(); ++i)
            listeners[i]->OnContactEnd(contact);
    }
}

}  // namespace Engine
