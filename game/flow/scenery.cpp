/*
 * Adds decorative meshes to a finished track and makes distant props drift as the scroller moves.
 * The first update that finds segments under the track dresses them once, passing each the path
 * length before it so that floor patterns run on across the joints. Later updates only shift the
 * scrolling props. Where nothing is drawn, Start disables the component.
 */
#include "game/flow/scenery.h"

#include <cmath>

#include "engine/runtime.h"

namespace Project::Flow {

using namespace Engine;

namespace {

// The mesh goes on the node itself, not on a new child, so the child indices used below keep their
// meaning.
MeshRenderer& AddPart(Node& node, const Scenery::Part& part) {
    auto& mesh = node.Add<MeshRenderer>();
    mesh.shape = part.shape;
    mesh.meshRotation = part.turn;
    mesh.mesh = part.mesh;
    mesh.meshOffset = part.centre;
    mesh.meshSize = part.size;
    mesh.SetMaterial(part.material);
    return mesh;
}

}  // namespace

// The path runs from the segment's origin through the markers under child 1, in order, to child 0.
float Scenery::PathLength(const Node& segment) {
    if (segment.childCount() < 2) return 0;
    float length = 0;
    Vec3 at(0);
    for (const Node* marker : segment.child(1).children()) {
        length += glm::length(marker->localPosition() - at);
        at = marker->localPosition();
    }
    return length + glm::length(segment.child(0).localPosition() - at);
}

// Finds the nearest point on the marker legs, seen from above, and returns its distance from the
// origin along them. With markers at (0,0,10) and (10,0,10), the point (4,0,12) is nearest to the
// second leg and gives 10 + 4 = 14.
float Scenery::AlongPath(const Node& segment, Vec3 local) {
    if (segment.childCount() < 2) return 0;
    local.y = 0;
    float along = 0, best = 0, nearest = 1e30f;
    Vec3 a(0);
    for (const Node* marker : segment.child(1).children()) {
        Vec3 b = marker->localPosition();
        b.y = 0;
        const Vec3 ab = b - a;
        const float length = glm::length(ab);
        // t is in units, not a fraction. A leg of no length, such as a marker at the origin, would
        // otherwise divide by zero.
        const float t = length > 1e-6f ? Clamp(glm::dot(local - a, ab) / length, 0.0f, length) : 0;
        const float d = glm::length(local - (a + ab * (length > 1e-6f ? t / length : 0)));
        if (d < nearest) {
            nearest = d;
            best = along + t;
        }
        along += length;
        a = b;
    }
    return best;
}

void Scenery::Start() {
    if (!runtime().drawn) {
        SetEnabled(false);
        return;
    }
    for (const Part& part : scrolling) {
        scrolled_.push_back(Ref<MeshRenderer>(&AddPart(node(), part)));
        scrollBase_.push_back(part.centre.z);
    }
    if (Node* s = scroller.get()) scrollHome_ = s->position();
}

void Scenery::Update() {
    // Waiting here for the track's children frees the dressing from the order in which components
    // start. Without a track there is nothing to wait for.
    if (!dressed_) {
        if (Node* root = track.get(); root && root->childCount() > 0) {
            float distance = 0;
            for (Node* segment : root->children()) {
                if (segment == &root->child(0) && segment->childCount() > kFloor)
                    for (const Part& part : start)
                        AddPart(segment->child(kFloor), part);
                Dress(*segment, distance);
                distance += PathLength(*segment);
            }
            dressed_ = true;
        } else if (!track.get()) {
            dressed_ = true;
        }
    }
    if (scrolled_.empty()) return;
    const Node* s = scroller.get();
    if (!s) return;
    // How far the scroller has gone back, folded into one period: the props repeat with it.
    const float travel = glm::dot(scrollHome_ - s->position(), Vec3(0, 0, 1));
    // With a period of 40 and a travel of 95 the shift is 15. It is taken from the stored base
    // each time, so no error builds up.
    const float shift = period > 0 ? std::fmod(travel, period) : 0;
    for (size_t i = 0; i < scrolled_.size(); ++i)
        if (MeshRenderer* m = scrolled_[i].get()) m->meshOffset.z = scrollBase_[i] - shift;
}

void Scenery::Dress(Node& segment, float distance) {
    if (segment.childCount() <= kFloor) return;
    Node& floor = segment.child(kFloor);
    if (auto it = bySegment.find(segment.name()); it != bySegment.end())
        for (const Part& part : it->second)
            AddPart(floor, part);
    if (!runningFloor && !runningKerb) return;
    for (Node* tile : floor.children()) {
        // Brings the tile's position from the floor's space into the segment's, where the path
        // markers lie.
        const Vec3 centre = floor.localPosition() + floor.localRotation() * tile->localPosition();
        for (MeshRenderer* mesh : tile->GetAll<MeshRenderer>()) {
            const MaterialRef& m = mesh->material();
            if (!m || (m != runningFloor && m != runningKerb)) continue;
            // Each tile has its own shift, so it needs its own material instance: 14 along a
            // segment that begins at 50 gives 64.
            mesh->MaterialInstance(0)->patternShift =
                Vec3(0, 0, distance + AlongPath(segment, centre));
        }
    }
}

}  // namespace Project::Flow
