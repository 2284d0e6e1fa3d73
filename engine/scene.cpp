#include "engine/scene.h"

#include <algorithm>
#include <cassert>

#include "engine/physics.h"
#include "engine/ui.h"

namespace Engine {

namespace {
// Waits compare clocks that sum float deltas; the slack keeps 15 x 0.02 s from falling
// short of 0.3 s by rounding.
constexpr double kClockSlack = 1e-6;

// The scenes that stand now (one, outside of tests) with their load serials. Handles find
// their scene here by serial, so a handle never holds a pointer that a scene load frees.
// Function-local, so that it is made before, and outlives, any scene. One thread.
struct StandingScene {
    uint64_t serial;
    const Scene* scene;
};
std::vector<StandingScene>& StandingScenes() {
    static std::vector<StandingScene> scenes;
    return scenes;
}
uint64_t nextSceneSerial = 1;
}  // namespace

const Scene* Scene::Standing(uint64_t serial) {
    for (const StandingScene& s : StandingScenes())
        if (s.serial == serial) return s.scene;
    return nullptr;
}

Scene::Scene(Runtime& runtime, int buildIndex, std::string name)
    : runtime_(runtime),
      serial_(nextSceneSerial++),
      buildIndex_(buildIndex),
      name_(std::move(name)),
      physics_(std::make_unique<Physics>(*this)),
      ui_(std::make_unique<UiSystem>()) {
    StandingScenes().push_back({serial_, this});
}

Scene::~Scene() {
    tearingDown_ = true;
    for (auto& e : sequences_)
        if (e->handle) e->handle.destroy();
    sequences_.clear();
    // Every component hears OnDestroy (single instances clear themselves there) before any
    // node memory goes, so a hook may still look at other nodes.
    // By index: a hook may still add components (it hears OnDestroy too).
    for (size_t i = 0; i < components_.size(); ++i)
        if (Component* c = components_[i]) c->OnDestroy();
    physics_.reset();
    ui_.reset();
    slots_.clear();
    auto& standing = StandingScenes();
    standing.erase(std::find_if(standing.begin(), standing.end(),
                                [this](const StandingScene& s) { return s.scene == this; }));
}

Node* Scene::Resolve(uint32_t index, uint32_t generation) const {
    if (index >= slots_.size()) return nullptr;
    const Slot& s = slots_[index];
    return s.generation == generation ? s.node.get() : nullptr;
}

Node& Scene::CreateNode(std::string name, Node* parent) {
    uint32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
        // Every slot may come free at once (a large subtree destroyed); the list grows here,
        // with the slots, and never while a frame's destruction frees them.
        if (freeSlots_.capacity() < slots_.capacity()) freeSlots_.reserve(slots_.capacity());
    }
    slots_[index].node.reset(new Node(*this, std::move(name), index));
    Node* node = slots_[index].node.get();
    node->parent_ = parent;
    node->activeInHierarchy_ = !parent || parent->activeInHierarchy_;
    (parent ? parent->children_ : roots_).push_back(node);
    if (parent) node->canvas_ = parent->canvas_;
    node->NoteLayout(true);
    ++liveNodes_;
    return *node;
}

Node& Scene::Instantiate(const Template& t, Node* parent) {
    BeginBuild();
    Node& root = CreateNode(t.name, parent);
    root.SetLocalPosition(t.pose.position);
    root.SetLocalRotation(t.pose.rotation);
    root.SetLocalScale(t.pose.scale);
    if (t.build) t.build(root);
    EndBuild();
    return root;
}

Node& Scene::Instantiate(const Template& t, Vec3 worldPosition, Quat worldRotation, Node* parent) {
    BeginBuild();
    Node& root = CreateNode(t.name, parent);
    root.SetLocalScale(t.pose.scale);
    root.SetPosition(worldPosition);
    root.SetRotation(worldRotation);
    if (t.build) t.build(root);
    EndBuild();
    return root;
}

void Scene::Register(Component& c) {
    c.serial_ = nextSerial_++;
    c.index_ = components_.size();
    components_.push_back(&c);
    toStart_.push_back(&c);
    if (buildDepth_ > 0) {
        pendingAwake_.push_back(&c);
    } else {
        c.Awake();
    }
}

void Scene::EndBuild() {
    assert(buildDepth_ > 0 && "Scene::EndBuild without BeginBuild");
    if (--buildDepth_ > 0) return;
    // Take the queue before running it: an Awake that copies a template opens and closes a
    // build of its own, which must wake only its own components (running the whole queue
    // again from there would wake earlier components twice and recurse without end).
    while (!pendingAwake_.empty()) {
        std::vector<Component*> batch = std::move(pendingAwake_);
        pendingAwake_.clear();
        for (Component* c : batch)
            c->Awake();
    }
}

void Scene::Destroy(Node& node, float delaySeconds) {
    if (delaySeconds > 0) {
        delayedDestroys_.push_back({node.ref(), time().time() + delaySeconds});
        return;
    }
    node.destroyRequested_ = true;
    pendingNodeDestroys_.push_back(node.ref());
}

void Scene::Destroy(Component& component) {
    if (component.destroyRequested_) return;
    component.destroyRequested_ = true;
    pendingComponentDestroys_.push_back(&component);
}

Node* Scene::Find(std::string_view name) const {
    for (Node* r : roots_) {
        if (r->name() == name) return r;
        if (Node* n = r->FindInChildren(name)) return n;
    }
    return nullptr;
}

// --- Sequences -------------------------------------------------------------------

void Scene::StartSequence(Component& owner, Sequence seq) {
    Sequence::Handle h = seq.Release();
    if (!h) return;
    if (!owner.node().activeInHierarchy() || owner.destroyRequested_ || tearingDown_) {
        h.destroy();
        return;
    }
    sequences_.push_back(std::make_unique<SequenceEntry>(SequenceEntry{h, &owner}));
    Step(*sequences_.back());
}

void Scene::Step(SequenceEntry& e) {
    ++sequenceDepth_;
    e.handle.resume();
    --sequenceDepth_;
    if (e.handle.done()) {
        e.stopped = true;
        return;
    }
    auto& p = e.handle.promise();
    e.wait = p.wait;
    // For a frame wait, `until` holds the frame it was made in: a sequence that waits during
    // this frame's Start, physics or Update phase resumes in the next frame, not after this
    // frame's Update hooks.
    if (p.wait == WaitKind::NextFrame) e.until = static_cast<double>(time().frameCount());
    if (p.wait == WaitKind::GameSeconds) e.until = time().time() + p.seconds;
    if (p.wait == WaitKind::RealSeconds) e.until = time().realtime() + p.seconds;
}

bool Scene::ReadyToResume(const SequenceEntry& e) const {
    switch (e.wait) {
        case WaitKind::GameSeconds:
            return time().time() + kClockSlack >= e.until;
        case WaitKind::RealSeconds:
            return time().realtime() + kClockSlack >= e.until;
        case WaitKind::NextFrame:
            return static_cast<double>(time().frameCount()) > e.until;
        default:
            return true;
    }
}

void Scene::ResumeSequences() {
    // Sequences started while this runs had their first step already; they wait a frame.
    size_t count = sequences_.size();
    for (size_t i = 0; i < count; ++i) {
        SequenceEntry& e = *sequences_[i];
        if (!e.stopped && ReadyToResume(e)) Step(e);
    }
    SweepSequences();
}

void Scene::SweepSequences() {
    if (sequenceDepth_ > 0) return;  // never free a frame that is on the call stack
    auto dead = [](const std::unique_ptr<SequenceEntry>& e) {
        if (!e->stopped) return false;
        e->handle.destroy();
        return true;
    };
    sequences_.erase(std::remove_if(sequences_.begin(), sequences_.end(), dead), sequences_.end());
}

void Scene::StopSequencesOf(const std::function<bool(const Component&)>& owned) {
    for (auto& e : sequences_)
        if (!e->stopped && owned(*e->owner)) e->stopped = true;
}

void Scene::StopSequencesBelowInactive() {
    StopSequencesOf([](const Component& c) { return !c.node().activeInHierarchy(); });
}

int Scene::runningSequenceCount() const {
    return static_cast<int>(std::count_if(sequences_.begin(), sequences_.end(),
                                          [](const auto& e) { return !e->stopped; }));
}

// --- Frame phases ----------------------------------------------------------------

Scene::HookCounts Scene::hookCounts() const {
    return {static_cast<int>(toStart_.size()), static_cast<int>(fixedUpdates_.size()),
            static_cast<int>(updates_.size()), static_cast<int>(parked_.size())};
}

void Scene::RunStarts() {
    // A component that was not active and enabled at the last pass can start only once
    // something was switched on or enabled; until then only the newcomers need a look.
    size_t from = activationPending_ ? 0 : newcomers_;
    activationPending_ = false;
    bool started = false;
    // Components created by a Start hook start in the same pass.
    for (size_t i = from; i < toStart_.size(); ++i) {
        Component* c = toStart_[i];
        if (!c->started_ && c->isActiveAndEnabled()) {
            c->started_ = true;
            started = true;
            // From its first frame on, the update hooks visit it (until they find no work).
            ListBySerial(fixedUpdates_, *c);
            ListBySerial(updates_, *c);
            c->Start();
        }
    }
    if (started)
        toStart_.erase(std::remove_if(toStart_.begin(), toStart_.end(),
                                      [](const Component* c) { return c->started_; }),
                       toStart_.end());
    newcomers_ = toStart_.size();
}

// Components do not always start in creation order (one may wait for its node to be
// switched on), while the hooks visit them in creation order.
size_t Scene::ListBySerial(std::vector<Component*>& list, Component& c) {
    if (list.empty() || list.back()->serial_ < c.serial_) {
        list.push_back(&c);
        return list.size() - 1;
    }
    auto at =
        std::upper_bound(list.begin(), list.end(), c.serial_,
                         [](uint64_t serial, const Component* o) { return serial < o->serial_; });
    return static_cast<size_t>(list.insert(at, &c) - list.begin());
}

// Runs `hook` on the active and enabled components of `list` (all started) that were
// listed when the pass began, then takes off the list those whose base hook ran (no work
// there) and sets aside those that were switched off when their turn came and still are,
// so that a pass visits only what can run. A component switched on again returns to its
// place by serial; if that happens during a pass, it runs in that pass when its place lies
// ahead, as it would had it never left.
template <class Hook>
void Scene::RunHook(std::vector<Component*>& list, uint8_t bit, Hook hook) {
    if (relistPending_) Relist();
    pass_ = {&list, 0, list.size()};
    bool sweep = false;
    for (; pass_.at < pass_.end; ++pass_.at) {
        Component* c = list[pass_.at];
        if (!c->isActiveAndEnabled()) {
            c->leavingHooks_ |= bit;
            sweep = true;
            continue;
        }
        hook(*c);
        sweep |= (c->hooks_ & bit) == 0;
        if (relistPending_) Relist();
    }
    pass_ = {};
    if (!sweep) return;
    auto leaves = [this, bit](Component* c) {
        if ((c->hooks_ & bit) == 0) return true;
        if ((c->leavingHooks_ & bit) == 0) return false;
        c->leavingHooks_ &= static_cast<uint8_t>(~bit);
        if (c->isActiveAndEnabled()) return false;  // switched on again later in the pass
        Park(*c, bit);
        return true;
    };
    list.erase(std::remove_if(list.begin(), list.end(), leaves), list.end());
}

void Scene::Park(Component& c, uint8_t bit) {
    c.parkedHooks_ |= bit;
    if (c.parkedAt_ != Component::kNotParked) return;
    c.parkedAt_ = parked_.size();
    parked_.push_back(&c);
}

void Scene::Unpark(Component& c) {
    Component* last = parked_.back();
    parked_[c.parkedAt_] = last;
    last->parkedAt_ = c.parkedAt_;
    parked_.pop_back();
    c.parkedAt_ = Component::kNotParked;
    c.parkedHooks_ = 0;
}

void Scene::Relist() {
    relistPending_ = false;
    for (size_t i = 0; i < parked_.size();) {
        Component& c = *parked_[i];
        if (!c.isActiveAndEnabled()) {
            ++i;
            continue;
        }
        for (uint8_t bit : {Component::kFixedUpdateHook, Component::kUpdateHook}) {
            if ((c.parkedHooks_ & bit) == 0) continue;
            std::vector<Component*>& list = HookList(bit);
            size_t at = ListBySerial(list, c);
            if (&list != pass_.list) continue;
            // Behind the place visited it waits for the next pass; ahead, this one visits it.
            if (at <= pass_.at) ++pass_.at;
            ++pass_.end;
        }
        Unpark(c);  // the last one takes its place in parked_: look at place i again
    }
}

void Scene::RunFixedUpdates() {
    RunHook(fixedUpdates_, Component::kFixedUpdateHook, [](Component& c) { c.FixedUpdate(); });
}

void Scene::RunUpdates() {
    RunHook(updates_, Component::kUpdateHook, [](Component& c) { c.Update(); });
}

void Scene::EndOfFrame() {
    double now = time().time();
    for (auto it = delayedDestroys_.begin(); it != delayedDestroys_.end();) {
        if (now + kClockSlack >= it->until) {
            if (Node* n = it->node.get()) Destroy(*n);
            it = delayedDestroys_.erase(it);
        } else {
            ++it;
        }
    }
    // OnDestroy hooks may ask for more destruction; it is carried out in the same frame.
    while (!pendingNodeDestroys_.empty() || !pendingComponentDestroys_.empty()) {
        auto components = std::move(pendingComponentDestroys_);
        pendingComponentDestroys_.clear();
        for (Component* c : components) {
            c->OnDestroy();
            StopSequencesOf([c](const Component& o) { return &o == c; });
            physics_->Forget(*c);
            Unlist(*c);
            Node& node = *c->node_;
            node.Unwatch(*c);
            auto& list = node.components_;
            list.erase(std::find_if(list.begin(), list.end(),
                                    [c](const auto& p) { return p.get() == c; }));
            node.ComponentsChanged();
        }
        auto nodes = std::move(pendingNodeDestroys_);
        pendingNodeDestroys_.clear();
        for (NodeRef ref : nodes)
            if (Node* n = ref.get()) DestroyNow(*n);
    }
    SweepSequences();
}

void Scene::DestroyNow(Node& root) {
    // OnDestroy hooks may add components or move nodes into or out of the subtree (a hook
    // that saves a child by re-parenting it), so the hooks walk the tree as it changes, and
    // what is freed is the subtree as it stands after them. The hooks cannot destroy at
    // once, so the two lists are this call's alone; they keep their storage from call to call.
    std::vector<Node*>& notified = notifiedScratch_;
    std::vector<Node*>& subtree = subtreeScratch_;
    notified.assign(1, &root);
    for (size_t i = 0; i < notified.size(); ++i) {
        Node* n = notified[i];
        for (size_t k = 0; k < n->components_.size(); ++k)
            n->components_[k]->OnDestroy();
        for (Node* c : n->children_)
            notified.push_back(c);
    }
    // Looked up sorted: a large subtree (a track segment with its blocks and gems) must not
    // cost the square of its size.
    std::sort(notified.begin(), notified.end(), std::less<>());
    subtree.assign(1, &root);
    for (size_t i = 0; i < subtree.size(); ++i) {
        Node* n = subtree[i];
        if (!std::binary_search(notified.begin(), notified.end(), n, std::less<>()))
            for (size_t k = 0; k < n->components_.size(); ++k)
                n->components_[k]->OnDestroy();
        for (Node* c : n->children_)
            subtree.push_back(c);
    }
    for (Node* n : subtree)
        for (auto& c : n->components_)
            c->gone_ = true;
    auto gone = [](const Component* c) { return c->gone_; };
    // An OnDestroy hook may have asked to destroy a component of this subtree; it goes with
    // its node now, so the request must not outlive it.
    auto& pending = pendingComponentDestroys_;
    pending.erase(std::remove_if(pending.begin(), pending.end(), gone), pending.end());
    StopSequencesOf([](const Component& c) { return c.gone_; });
    for (Node* n : subtree)
        for (auto& c : n->components_)
            physics_->Forget(*c);
    for (Node* n : subtree)
        for (auto& c : n->components_)
            Unlist(*c);
    Detach(root);
    SweepSequences();
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        Slot& s = slots_[(*it)->slot_];
        ++s.generation;
        freeSlots_.push_back((*it)->slot_);
        s.node.reset();
        --liveNodes_;
    }
}

// By pointer, never reading the other components: a long list is not walked through memory.
// The list of all components leaves a hole, filled in when holes are half of it.
void Scene::Unlist(Component& c) {
    c.gone_ = true;
    auto erase = [&c](std::vector<Component*>& list) {
        auto it = std::find(list.begin(), list.end(), &c);
        if (it != list.end()) list.erase(it);
    };
    if (c.started_) {
        // Off a hook's list for good once its base hook ran; off it for now while set aside.
        auto listed = static_cast<uint8_t>(c.hooks_ & ~c.parkedHooks_);
        if (c.parkedAt_ != Component::kNotParked) Unpark(c);
        if (listed & Component::kFixedUpdateHook) erase(fixedUpdates_);
        if (listed & Component::kUpdateHook) erase(updates_);
    } else if (auto it = std::find(toStart_.begin(), toStart_.end(), &c); it != toStart_.end()) {
        // Only components that have not started wait there.
        if (static_cast<size_t>(it - toStart_.begin()) < newcomers_) --newcomers_;
        toStart_.erase(it);
    }
    components_[c.index_] = nullptr;
    if (++holes_ * 2 < components_.size() || holes_ < 64) return;
    components_.erase(std::remove(components_.begin(), components_.end(), nullptr),
                      components_.end());
    for (size_t i = 0; i < components_.size(); ++i)
        components_[i]->index_ = i;
    holes_ = 0;
}

void Scene::Detach(Node& node) {
    node.NoteLayout(true);  // it leaves its interface's draw order
    auto& list = node.parent_ ? node.parent_->children_ : roots_;
    list.erase(std::find(list.begin(), list.end(), &node));
    node.parent_ = nullptr;
}

}  // namespace Engine
