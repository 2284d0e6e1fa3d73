// Scene: owns the nodes of one loaded scene, copies templates into it, carries out
// destruction at the end of the frame, and runs the sequences that its components own.
//
// The frame phases (RunStarts, RunFixedUpdates, RunUpdates, ResumeSequences, EndOfFrame),
// the physics steps and the interface's layout and taps are called in order by
// Runner::Frame, which is the one place that shows the frame order.
//
// Each hook keeps its own list of the components it visits, in creation order: the Start
// pass visits only components that have not started (and of those only the newly created
// ones unless something was switched on or enabled since the last pass), and the Update and
// FixedUpdate passes only started components that override those hooks. A frame's cost
// follows what has work in it, not everything the scene holds.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/node.h"
#include "engine/runtime.h"
#include "engine/sequence.h"

namespace Engine {

class Physics;
class UiSystem;

/// Position, rotation and scale of a node relative to its parent.
struct Pose {
    Vec3 position{0, 0, 0};
    Quat rotation = Identity();
    Vec3 scale{1, 1, 1};
};

/// An editor-designed node tree: a named builder with its own root pose. Copying it into
/// a scene creates the root, runs `build` on it, then calls Awake on the new components.
struct Template {
    std::string name;
    Pose pose;
    std::function<void(Node& root)> build;
};

class Scene {
  public:
    Scene(Runtime& runtime, int buildIndex = 0, std::string name = "scene");
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Runtime& runtime() const { return runtime_; }
    Time& time() const { return runtime_.time; }
    Input& input() const { return runtime_.input; }
    Physics& physics() const { return *physics_; }
    /// The interfaces of the scene: their layout and the taps on their controls.
    UiSystem& ui() const { return *ui_; }
    int buildIndex() const { return buildIndex_; }
    const std::string& name() const { return name_; }
    /// This scene's load serial: unique in the process and never reused (a reload makes a new
    /// scene with a new serial).
    uint64_t serial() const { return serial_; }

    /// A new empty node at the local origin of `parent` (null: a root of the scene).
    Node& CreateNode(std::string name, Node* parent = nullptr);

    /// Copies `t` under `parent` (null: as a root), keeping the template's own pose as the
    /// copy's local pose.
    Node& Instantiate(const Template& t, Node* parent = nullptr);
    /// Copies `t` at a world position and rotation, under `parent` or as a root; the copy
    /// keeps the template's own scale.
    Node& Instantiate(const Template& t, Vec3 worldPosition, Quat worldRotation,
                      Node* parent = nullptr);

    /// Destroys `node` and everything below it at the end of this frame, or at the end of
    /// the first frame after `delaySeconds` of game time. Until then it stays in the tree.
    void Destroy(Node& node, float delaySeconds = 0);
    /// Removes one component from its node at the end of this frame.
    void Destroy(Component& component);

    const std::vector<Node*>& roots() const { return roots_; }
    /// First node with this name anywhere in the scene (depth first from the roots), or null.
    Node* Find(std::string_view name) const;
    /// Live nodes, including those whose destruction is pending.
    int nodeCount() const { return liveNodes_; }

    /// Starts `seq` owned by `owner`; its first step runs inside this call. A sequence
    /// whose owner is not active in the hierarchy is not started.
    void StartSequence(Component& owner, Sequence seq);
    /// Sequences that are still waiting to resume.
    int runningSequenceCount() const;

    /// While a build is open, Awake of new components waits until the build closes, so a
    /// template or scene builder can wire references before any Awake runs. Builds nest.
    void BeginBuild() { ++buildDepth_; }
    void EndBuild();

    /// How many components each frame phase still visits (the rest have no work there).
    struct HookCounts {
        int starts = 0;        // not started yet
        int fixedUpdates = 0;  // started, switched on, and FixedUpdate has not shown them
                               // to have no work
        int updates = 0;       // the same for Update
        int parked = 0;        // started, with work, but set aside while switched off
    };
    HookCounts hookCounts() const;

    // Frame phases, in the order Runner::Frame calls them.
    void RunStarts();
    void RunFixedUpdates();
    void RunUpdates();
    void ResumeSequences();
    void EndOfFrame();

  private:
    friend class Node;
    friend class NodeRef;
    friend class Component;

    struct Slot {
        std::unique_ptr<Node> node;
        uint32_t generation = 1;
    };
    struct SequenceEntry {
        Sequence::Handle handle;
        Component* owner;
        WaitKind wait = WaitKind::None;
        double until = 0;
        bool stopped = false;
    };
    struct DelayedDestroy {
        NodeRef node;
        double until;
    };

    /// The scene with load serial `serial` while it stands, else null.
    static const Scene* Standing(uint64_t serial);
    Node* Resolve(uint32_t index, uint32_t generation) const;
    void Register(Component& c);
    /// A component may have become active and enabled: the next Start pass looks at every
    /// component that has not started.
    void NoteActivation() {
        activationPending_ = true;
        relistPending_ = !parked_.empty();
    }
    /// Takes a component whose destruction is being carried out off every list of the scene.
    void Unlist(Component& c);
    /// Puts `c` in `list` by serial; returns where.
    static size_t ListBySerial(std::vector<Component*>& list, Component& c);
    template <class Hook>
    void RunHook(std::vector<Component*>& list, uint8_t bit, Hook hook);
    std::vector<Component*>& HookList(uint8_t bit) {
        return bit == Component::kUpdateHook ? updates_ : fixedUpdates_;
    }
    /// Sets `c` aside from the list of `bit` while it is switched off.
    void Park(Component& c, uint8_t bit);
    void Unpark(Component& c);
    /// Puts back on their lists the set-aside components that are now active and enabled.
    void Relist();
    void StopSequencesOf(const std::function<bool(const Component&)>& owned);
    void StopSequencesBelowInactive();
    void Step(SequenceEntry& e);
    void SweepSequences();
    void DestroyNow(Node& node);
    void Detach(Node& node);
    bool ReadyToResume(const SequenceEntry& e) const;

    Runtime& runtime_;
    uint64_t serial_;
    int buildIndex_;
    std::string name_;
    std::unique_ptr<Physics> physics_;
    std::unique_ptr<UiSystem> ui_;
    std::vector<Slot> slots_;
    std::vector<uint32_t> freeSlots_;
    std::vector<Node*> roots_;
    int liveNodes_ = 0;
    std::vector<Component*> components_;  // creation order; null where one has gone
    size_t holes_ = 0;
    // What each phase visits, in creation order (subsets of components_): the components
    // that have not started, and the started ones that may have work in each update hook.
    std::vector<Component*> toStart_;
    std::vector<Component*> fixedUpdates_;
    std::vector<Component*> updates_;
    size_t newcomers_ = 0;  // toStart_ from here on has not been looked at by a Start pass
    bool activationPending_ = false;
    // Started components with work in a hook that a pass found switched off: they wait here,
    // off the hook's list, until something is switched on (any order; each knows its place).
    std::vector<Component*> parked_;
    bool relistPending_ = false;
    // The hook pass under way: the list, the place visited and the end of what it visits
    // (a component put back on the list during the pass moves them).
    struct Pass {
        std::vector<Component*>* list = nullptr;
        size_t at = 0;
        size_t end = 0;
    } pass_;
    std::vector<Component*> pendingAwake_;
    std::vector<std::unique_ptr<SequenceEntry>> sequences_;
    std::vector<NodeRef> pendingNodeDestroys_;
    std::vector<Component*> pendingComponentDestroys_;
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<Node*> notifiedScratch_, subtreeScratch_;  // DestroyNow's working lists
    uint64_t nextSerial_ = 1;
    int buildDepth_ = 0;
    int sequenceDepth_ = 0;
    bool tearingDown_ = false;
};

}  // namespace Engine
