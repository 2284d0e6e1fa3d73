// Scenery: what stands around the track, drawn only. At the first frame it gives every segment
// of the track the props of its kind (merged meshes, one per material, on the segment's floor
// node), and lays the running floor's pattern so that it runs on from one segment to the next
// as the track's length goes. Props that slide past a runner standing still (the endless mode)
// follow a scroller's travel, repeating every `period` units.
//
// It adds no node and no collider: the scene's state and the physics are the same with it or
// without it, and where nothing draws (headless) it switches itself off at its start.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/media.h"
#include "engine/node.h"

namespace Project::Flow {

class Scenery : public Engine::Component {
  public:
    /// One merged mesh, drawn at `centre` with `size` (the frame of the node it goes on).
    struct Part {
        Engine::MeshRef mesh;
        Engine::Vec3 centre, size;
        Engine::MaterialRef material;
        /// A basic shape in place of `mesh`, turned by `turn` about its centre.
        Engine::MeshShape shape = Engine::MeshShape::Custom;
        Engine::Quat turn = Engine::Identity();
    };

    // Scene settings.
    /// The node whose children are the track's segments, oldest first (each with the child
    /// layout of a segment template: 0 anchor, 1 waypoints, ..., `kFloor` floor).
    Engine::NodeRef track;
    /// What stands around each kind of segment, by the segment template's name.
    std::map<std::string, std::vector<Part>> bySegment;
    /// What marks the start: on the floor of the track's first segment only (a segment of
    /// the same kind later on the track goes without).
    std::vector<Part> start;
    /// The materials whose patterns run on along the track, from segment to segment (on the
    /// meshes of the floor's tiles, laid along each tile's z).
    Engine::MaterialRef runningFloor, runningKerb;
    /// Parts put on this component's node that slide along -z with `scroller`'s travel.
    Engine::NodeRef scroller;
    std::vector<Part> scrolling;
    float period = 12;

    static constexpr int kFloor = 4;

    /// The length of the runner's path over `segment`: from its origin through its waypoint
    /// markers to its anchor.
    static float PathLength(const Engine::Node& segment);
    /// How far along the runner's path over `segment` the point nearest `local` (in the
    /// segment's frame, on the ground plane) lies.
    static float AlongPath(const Engine::Node& segment, Engine::Vec3 local);

    void Start() override;
    void Update() override;

  private:
    void Dress(Engine::Node& segment, float distance);

    bool dressed_ = false;
    Engine::Vec3 scrollHome_{0};
    std::vector<Engine::Ref<Engine::MeshRenderer>> scrolled_;
    std::vector<float> scrollBase_;
};

}  // namespace Project::Flow
