#include "engine/node.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>

#include "engine/scene.h"
#include "engine/ui.h"

namespace Engine {

// --- NodeRef ---------------------------------------------------------------

NodeRef::NodeRef(const Node* node) {
    if (!node) return;
    sceneSerial_ = node->scene_->serial_;
    index_ = node->slot_;
    generation_ = node->scene_->slots_[node->slot_].generation;
}

// The scene is looked up by its serial, never kept as a pointer: a handle that outlives its
// scene finds nothing instead of reaching freed memory or the next scene's nodes.
Node* NodeRef::get() const {
    const Scene* scene = Scene::Standing(sceneSerial_);
    return scene ? scene->Resolve(index_, generation_) : nullptr;
}

Node& NodeRef::Checked() const {
    Node* n = get();
    if (!n) DereferencedEmptyHandle("NodeRef (a node handle)");
    return *n;
}

void DereferencedEmptyHandle(const char* what) {
    std::fprintf(stderr,
                 "%s dereferenced while empty: its target was destroyed, its scene was "
                 "unloaded, or it was never set; test the handle (or use get()) first\n",
                 what);
    std::abort();
}

// --- Component ---------------------------------------------------------------

Scene& Component::scene() const {
    return node_->scene();
}
Runtime& Component::runtime() const {
    return node_->scene().runtime();
}
Time& Component::clock() const {
    return node_->scene().time();
}
Input& Component::input() const {
    return node_->scene().input();
}

void Component::SetEnabled(bool e) {
    if (e && !enabled_ && node_) node_->scene_->NoteActivation();
    enabled_ = e;
}

void Component::WatchTransform() {
    if (watchesTransform_) return;
    watchesTransform_ = true;
    ++node_->transformWatchers_;
}

void Component::StartSequence(Sequence seq) {
    scene().StartSequence(*this, std::move(seq));
}

// --- Node ------------------------------------------------------------------------

Node::~Node() = default;

Node& Node::child(int i) const {
    if (i < 0 || i >= childCount()) {
        std::fprintf(stderr, "Node::child: node '%s' has %d children, asked for child %d\n",
                     name_.c_str(), childCount(), i);
        std::abort();
    }
    return *children_[static_cast<size_t>(i)];
}

Node* Node::FindChild(std::string_view name) const {
    for (Node* c : children_)
        if (c->name_ == name) return c;
    return nullptr;
}

Node* Node::FindInChildren(std::string_view name) const {
    for (Node* c : children_) {
        if (c->name_ == name) return c;
        if (Node* n = c->FindInChildren(name)) return n;
    }
    return nullptr;
}

int Node::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : scene_->roots_;
    auto it = std::find(list.begin(), list.end(), this);
    return static_cast<int>(it - list.begin());
}

void Node::SetSiblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : scene_->roots_;
    list.erase(list.begin() + siblingIndex());
    index = Clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
    NoteLayout(true);  // the draw order changed
}

void Node::SetParent(Node* parent, bool keepWorldPose) {
    for (Node* p = parent; p; p = p->parent_)
        assert(p != this && "Node::SetParent: a node cannot become its own descendant");
    Vec3 worldPos = position();
    Quat worldRot = rotation();
    Vec3 worldScale = lossyScale();
    scene_->Detach(*this);
    parent_ = parent;
    (parent ? parent->children_ : scene_->roots_).push_back(this);
    // Below a parent, the node belongs to the parent's interface; as a root, to its own
    // canvas if it carries one.
    if (Canvas* joined = parent ? parent->canvas_ : Get<Canvas>(); joined != canvas_)
        JoinInterface(joined);
    NoteLayout(true);
    dirty_ = false;  // force the subtree to recompute against the new parent
    Invalidate();
    RefreshActivity();
    if (keepWorldPose) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        Vec3 ps = parent ? parent->lossyScale() : Vec3(1);
        auto ratio = [](float w, float p) { return p != 0 ? w / p : 0.0f; };
        SetLocalScale(
            Vec3(ratio(worldScale.x, ps.x), ratio(worldScale.y, ps.y), ratio(worldScale.z, ps.z)));
    }
    if (!activeInHierarchy()) scene_->StopSequencesBelowInactive();
}

void Node::SetActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    NoteLayout(true);
    RefreshActivity();
    if (!active) scene_->StopSequencesBelowInactive();
}

// Below a node whose value did not change nothing changes either.
void Node::RefreshActivity() {
    bool now = active_ && (!parent_ || parent_->activeInHierarchy_);
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    if (now) scene_->NoteActivation();
    for (Node* c : children_)
        c->RefreshActivity();
}

// Marks this node for the next layout and every ancestor as leading to it, up to the first
// ancestor that already does (its own ancestors do too). The layout's own writes (a rect
// taking its place) need no notice.
void Node::MarkLayout(bool structure) {
    Canvas& canvas = *canvas_;
    if (canvas.layingOut_) return;
    if (structure) canvas.restructure_ = true;
    layoutDirty_ = true;
    for (Node* p = parent_; p && !p->layoutBelow_; p = p->parent_)
        p->layoutBelow_ = true;
}

void Node::JoinInterface(Canvas* canvas) {
    canvas_ = canvas;
    for (Node* c : children_)
        c->JoinInterface(canvas);
}

// A dirty node has only dirty descendants, so invalidation stops at the first dirty node;
// the watchers of a dirty node have heard of it when it turned dirty.
void Node::Invalidate() {
    if (dirty_) return;
    dirty_ = true;
    if (transformWatchers_ > 0)
        for (auto& c : components_)
            if (c->watchesTransform_) c->OnWorldTransformChanged();
    for (Node* c : children_)
        c->Invalidate();
}

void Node::Unwatch(Component& c) {
    if (!c.watchesTransform_) return;
    c.watchesTransform_ = false;
    --transformWatchers_;
}

void Node::RecomputeWorld() const {
    Mat4 local = glm::translate(Mat4(1), localPosition_) * glm::mat4_cast(localRotation_) *
                 glm::scale(Mat4(1), localScale_);
    world_ = parent_ ? parent_->worldMatrix() * local : local;
    worldRotation_ = parent_ ? parent_->rotation() * localRotation_ : localRotation_;
    dirty_ = false;
    ++worldVersion_;
}

Vec3 Node::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

void Node::SetPosition(Vec3 worldPos) {
    SetLocalPosition(parent_ ? Vec3(glm::inverse(parent_->worldMatrix()) * Vec4(worldPos, 1))
                             : worldPos);
}

void Node::SetRotation(Quat worldRot) {
    SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * worldRot : worldRot);
}

void Node::Attach(Component& c) {
    c.node_ = this;
    scene_->Register(c);
}

}  // namespace Engine
