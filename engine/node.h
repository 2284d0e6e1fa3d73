// Nodes and components: the scene tree and the behaviour attached to it.
//
// A Node has a name, a tag, an active flag, a parent, ordered children addressed by index,
// and a local position, rotation (unit quaternion) and scale. A node's world rotation is its
// parent's world rotation times its local rotation. Components live on nodes.
//
// Lifecycle of a component (see Runner::Frame for the whole frame order):
//   Awake       when it is created (for a template copy or a scene build: after the whole
//               tree is built, so references inside it are set)
//   Start       once, before its first frame, when its node is active in the hierarchy
//   FixedUpdate every physics step while active (zero or more times per frame)
//   Update      every frame while active
//   OnDestroy   when its destruction takes effect at the end of the frame
//
// A frame visits only the components that have work in a hook: a component that does not
// override Update (or FixedUpdate) runs the base hook once, which takes it off that hook's
// list for good. The base hooks are private, so an override cannot call them and drop
// itself by mistake.
//
// Whether a node is active in the hierarchy (it and every ancestor switched on) is kept on
// the node and brought up to date when a node is switched on or off or moves to another
// parent, so asking is a read, not a walk up the tree.
//
// A node of an interface (below a Canvas on a root node) tells that canvas when it changes in
// a way its layout sees: its pose, its activity, its parent, its children or its components.
// The layout then lays out only what changed (see engine/ui.h); outside an interface the
// notice costs one test.
//
// Nodes are owned by their Scene. A NodeRef is a handle (the scene's load serial, a slot index
// and a generation) that answers "is it still there?": it turns empty when the node's
// destruction takes effect, and when its scene is unloaded (a reload makes a new scene with a
// new serial, so a handle from the old one never reaches the new one's nodes). Dereferencing
// an empty handle is a programmer error: it stops the program with a message.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/math.h"
#include "engine/sequence.h"
#include "engine/tag.h"

namespace Engine {

class Scene;
class Node;
class Collider;
class Canvas;
class Runtime;
class Time;
class Input;
struct Contact;

/// Handle to a node. Empty when default-constructed, once the node is destroyed, and once
/// the node's scene is unloaded.
class NodeRef {
  public:
    NodeRef() = default;
    NodeRef(const Node* node);  // NOLINT: a node converts to its handle

    /// The node, or null when the handle is empty, the node is gone or its scene is gone.
    Node* get() const;
    explicit operator bool() const { return get() != nullptr; }
    /// The node; stops the program with a message when the handle is empty (test it first).
    Node* operator->() const { return &Checked(); }
    Node& operator*() const { return Checked(); }
    bool operator==(const NodeRef& o) const {
        return sceneSerial_ == o.sceneSerial_ && index_ == o.index_ && generation_ == o.generation_;
    }

  private:
    Node& Checked() const;

    uint64_t sceneSerial_ = 0;  // 0: no scene; scene serials start at 1 and are never reused
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

class Component {
  public:
    virtual ~Component() = default;
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Node& node() const { return *node_; }
    Scene& scene() const;
    Runtime& runtime() const;
    /// The game clock (named so that a component may keep a field called `time`).
    Time& clock() const;
    Input& input() const;

    /// A disabled component gets no Start, Update or FixedUpdate calls.
    bool enabled() const { return enabled_; }
    void SetEnabled(bool e);
    /// Enabled and on a node that is active in the hierarchy.
    bool isActiveAndEnabled() const;
    /// Destruction was requested; it takes effect at the end of the frame.
    bool destroyRequested() const { return destroyRequested_; }
    /// Its Start hook has run.
    bool started() const { return started_; }

    /// Starts `seq` owned by this component; its first step runs inside this call.
    void StartSequence(Sequence seq);

    virtual void Awake() {}
    virtual void Start() {}
    virtual void OnDestroy() {}
    /// A solid contact of this node's physics body with `contact.other` began or ended.
    virtual void OnContactBegin(const Contact&) {}
    virtual void OnContactEnd(const Contact&) {}
    /// A collider of this node's physics body entered the trigger volume `other`.
    virtual void OnTriggerEnter(Collider& /*other*/) {}

  protected:
    /// The node, or null while the component is not on one yet.
    Node* attachedNode() const { return node_; }
    /// From now on OnWorldTransformChanged runs whenever the world transform of this
    /// component's node may have changed (its own pose, an ancestor's, or a new parent).
    void WatchTransform();

  private:
    friend class Node;
    friend class Scene;
    friend class Physics;
    template <class T>
    friend class Ref;

    // Hooks the scene still visits this component for.
    enum HookBits : uint8_t { kUpdateHook = 1, kFixedUpdateHook = 2 };

    // Override these (public or not) to do work every frame or every physics step. The
    // defaults run once and take the component off the hook's list.
    virtual void Update() { hooks_ &= static_cast<uint8_t>(~kUpdateHook); }
    virtual void FixedUpdate() { hooks_ &= static_cast<uint8_t>(~kFixedUpdateHook); }
    /// See WatchTransform. Runs inside the call that moved the node: it must not move nodes.
    virtual void OnWorldTransformChanged() {}

    Node* node_ = nullptr;
    bool enabled_ = true;
    bool started_ = false;
    bool destroyRequested_ = false;
    bool watchesTransform_ = false;
    bool gone_ = false;  // its destruction is being carried out
    // What the physics registered it as, so that it can forget it without a cast.
    enum class PhysicsRole : uint8_t { None, Collider, Body } physicsRole_ = PhysicsRole::None;
    uint8_t hooks_ = kUpdateHook | kFixedUpdateHook;
    // Hooks whose list it is off while it is switched off (set aside, see Scene::Park), and
    // those whose pass found it switched off (it leaves that list when the pass ends).
    uint8_t parkedHooks_ = 0;
    uint8_t leavingHooks_ = 0;
    static constexpr size_t kNotParked = ~size_t{0};
    size_t parkedAt_ = kNotParked;  // in the scene's list of set-aside components
    size_t index_ = 0;              // in the scene's list of all components
    uint64_t serial_ = 0;  // unique within the scene, so a handle never mistakes a newcomer
};

/// Stops the program with a message naming the misuse: `what` was dereferenced while empty.
[[noreturn]] void DereferencedEmptyHandle(const char* what);

/// Handle to a component: empty once its node, its scene or the component itself is gone.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(T* c);  // NOLINT: a component converts to its handle
    T* get() const;
    explicit operator bool() const { return get() != nullptr; }
    /// The component; stops the program with a message when the handle is empty.
    T* operator->() const { return &Checked(); }
    T& operator*() const { return Checked(); }

  private:
    T& Checked() const {
        T* c = get();
        if (!c) DereferencedEmptyHandle("Ref (a component handle)");
        return *c;
    }

    NodeRef node_;
    T* component_ = nullptr;
    uint64_t serial_ = 0;
};

class Node {
  public:
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    ~Node();

    Scene& scene() const { return *scene_; }
    NodeRef ref() const { return NodeRef(this); }

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    /// The tag's name ("Untagged" until one is set).
    const std::string& tag() const { return tag_.name(); }
    /// The tag, for comparing: a pointer comparison.
    Tag tagId() const { return tag_; }
    bool CompareTag(const Tag& t) const { return tag_ == t; }
    void SetTag(std::string_view t) { tag_ = Tag(t); }
    void SetTag(const Tag& t) { tag_ = t; }

    // Hierarchy.
    Node* parent() const { return parent_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    /// Child `i` (0-based); asserts when `i` is out of range.
    Node& child(int i) const;
    const std::vector<Node*>& children() const { return children_; }
    /// First direct child with this name, or null.
    Node* FindChild(std::string_view name) const;
    /// First node with this name in the subtree below (depth first), or null.
    Node* FindInChildren(std::string_view name) const;
    int siblingIndex() const;
    /// Moves the node to position `index` among its siblings (clamped to the list).
    void SetSiblingIndex(int index);
    /// Moves the node under `parent` (null: a root of the scene) as its last child. With
    /// `keepWorldPose` its world position, rotation and scale stay as they were.
    void SetParent(Node* parent, bool keepWorldPose = true);

    // Activity.
    bool activeSelf() const { return active_; }
    /// This node and all its ancestors are switched on.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Switching a node off stops, for good, every sequence owned by a component below it.
    void SetActive(bool active);

    // Local transform.
    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    void SetLocalPosition(Vec3 p) {
        localPosition_ = p;
        NoteLayout();
        Invalidate();
    }
    void SetLocalRotation(Quat q) {
        localRotation_ = glm::normalize(q);
        NoteLayout();
        Invalidate();
    }
    void SetLocalScale(Vec3 s) {
        localScale_ = s;
        NoteLayout();
        Invalidate();
    }

    // World transform (cached; a change of a local pose refreshes the subtree lazily).
    const Mat4& worldMatrix() const {
        if (dirty_) RecomputeWorld();
        return world_;
    }
    /// Grows each time the world matrix is recomputed; lets a cache keyed on it notice moves.
    uint64_t worldVersion() const {
        worldMatrix();
        return worldVersion_;
    }
    Vec3 position() const { return Vec3(worldMatrix()[3]); }
    Quat rotation() const {
        worldMatrix();
        return worldRotation_;
    }
    /// World scale, as the product of the local scales up the tree.
    Vec3 lossyScale() const;
    void SetPosition(Vec3 worldPos);
    void SetRotation(Quat worldRot);
    /// World direction of the node's +z, +x and +y.
    Vec3 forward() const { return rotation() * kForward; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }
    /// Moves the node by `worldDelta` in world space.
    void Translate(Vec3 worldDelta) { SetPosition(position() + worldDelta); }
    Vec3 TransformPoint(Vec3 local) const { return Vec3(worldMatrix() * Vec4(local, 1)); }

    // Components.
    template <class T, class... Args>
    T& Add(Args&&... args);
    /// First component of type T (or derived), or null. The answer is kept until a
    /// component is added to the node or removed from it, so asking again is cheap.
    template <class T>
    T* Get() const;
    template <class T>
    std::vector<T*> GetAll() const;
    /// First component of type T on this node or below it (depth first), or null.
    template <class T>
    T* GetInChildren() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  private:
    friend class Scene;
    friend class NodeRef;
    friend class Component;
    friend class RectLayout;  // the interface layout (ui.cpp) reads and clears the marks
    Node(Scene& scene, std::string name, uint32_t slot)
        : scene_(&scene), name_(std::move(name)), slot_(slot) {}
    void Attach(Component& c);
    void Invalidate();
    void RecomputeWorld() const;
    /// Brings activeInHierarchy_ of this node and its subtree in line with the flags above.
    void RefreshActivity();
    /// The component list changed: drops the typed lookups kept by Get and tells the
    /// interface, if any.
    void ComponentsChanged() {
        lookups_.clear();
        NoteLayout(true);
    }
    /// Tells the interface this node is part of that the layout must look at it again;
    /// `structure`: what is laid out, or in which order, may have changed too.
    void NoteLayout(bool structure = false) {
        if (canvas_) MarkLayout(structure);
    }
    void MarkLayout(bool structure);
    /// Makes every node of this subtree part of the interface of `canvas` (null: none).
    void JoinInterface(Canvas* canvas);
    void Unwatch(Component& c);

    // A Get<T> answer: T's key and the T* found (as void*, null when there is none).
    struct Lookup {
        const void* type;
        void* found;
    };
    template <class T>
    struct TypeKey {
        static constexpr char key = 0;
    };

    Scene* scene_;
    std::string name_;
    Tag tag_;
    uint32_t slot_;
    Node* parent_ = nullptr;
    std::vector<Node*> children_;
    bool active_ = true;
    bool activeInHierarchy_ = true;
    bool destroyRequested_ = false;
    int transformWatchers_ = 0;  // components that asked for WatchTransform
    // The interface (a canvas on a root node) this node belongs to, null outside of one, and
    // its marks for the next layout: this node's rect and those below it are laid out again
    // (dirty), or only some node below it is (below).
    Canvas* canvas_ = nullptr;
    bool layoutDirty_ = false;
    bool layoutBelow_ = false;
    mutable std::vector<Lookup> lookups_;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_ = Identity();
    Vec3 localScale_{1, 1, 1};
    std::vector<std::unique_ptr<Component>> components_;
    mutable Mat4 world_{1};
    mutable Quat worldRotation_ = Identity();
    mutable bool dirty_ = true;
    mutable uint64_t worldVersion_ = 0;
};

inline bool Component::isActiveAndEnabled() const {
    return enabled_ && node_->activeInHierarchy();
}

template <class T, class... Args>
T& Node::Add(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "Node::Add needs a Component type");
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& c = *owned;
    components_.push_back(std::move(owned));
    ComponentsChanged();
    Attach(c);
    return c;
}

template <class T>
T* Node::Get() const {
    using U = std::remove_cv_t<T>;
    const void* type = &TypeKey<U>::key;
    for (const Lookup& l : lookups_)
        if (l.type == type) return static_cast<U*>(l.found);
    U* found = nullptr;
    for (auto& c : components_)
        if ((found = dynamic_cast<U*>(c.get()))) break;
    lookups_.push_back({type, found});
    return found;
}

template <class T>
std::vector<T*> Node::GetAll() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* Node::GetInChildren() const {
    if (T* t = Get<T>()) return t;
    for (Node* child : children_)
        if (T* t = child->GetInChildren<T>()) return t;
    return nullptr;
}

template <class T>
Ref<T>::Ref(T* c)
    : node_(c ? NodeRef(&c->node()) : NodeRef()), component_(c), serial_(c ? c->serial_ : 0) {}

template <class T>
T* Ref<T>::get() const {
    Node* n = node_.get();
    if (!n || !component_) return nullptr;
    // The component may have been destroyed on its own while the node stays.
    for (auto& c : n->components())
        if (c->serial_ == serial_) return component_;
    return nullptr;
}

}  // namespace Engine
