// PlayerMove: runs the runner along its waypoints; PointTarget: one waypoint.
//
// The runner's root node is what moves. Each frame while `isRun` is set it turns towards
// `targetRotation` and moves in a straight line towards the first waypoint; standing on a
// waypoint marks it reached, which turns the target heading by the waypoint's angle, and the
// follower then drops it from the list. With no waypoint left the runner keeps running
// straight ahead.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "engine/node.h"
#include "engine/sequence.h"

namespace Project::SceneData {
struct SceneInstances;
}  // namespace Project::SceneData

namespace Project::Player {

/// A waypoint: a fixed world position and the turn (degrees about the up axis) that
/// reaching it applies to the runner's heading.
class PointTarget {
  public:
    PointTarget(Engine::Vec3 pos, float rot) : pos(pos), rot(rot) {}

    Engine::Vec3 pos;
    float rot;

    bool hadMove() const { return hadmove; }
    /// Stores the flag and turns the runner's target heading by `rot`. The record stays in
    /// the runner's list until the runner drops the reached waypoints (PlayerMove::
    /// DropReached), so the caller may still use it.
    void hadMove(bool value);

  protected:
    bool hadmove = false;
};

class PlayerMove : public Engine::Component {
  public:
    static PlayerMove* instance() { return instance_; }

    /// Waypoints not yet reached, in running order (a deque: a reached waypoint leaves at the
    /// front, in the movement step that marks it, without moving the rest of a long track's
    /// list).
    std::deque<std::unique_ptr<PointTarget>> listpos;
    /// The runner moves only while this is set.
    bool isRun = false;
    /// The heading the runner turns towards.
    Engine::Quat targetRotation = Engine::Identity();

    /// Running speed in units per second, always within [3, 50].
    float Speed() const { return speed; }
    /// Stores `value` clamped to [3, 50].
    void Speed(float value) { speed = Engine::Clamp(value, 3.0f, 50.0f); }

    /// The knock-back after a hit, returned unstarted: slides back 3 units per second of game
    /// time for 1 s, resumes the run, then holds the time scale at 0.1 for 1.5 s of real time.
    Engine::Sequence PlayerMoveBack();

    /// Removes the waypoints marked reached from the front of the list (the runner reaches
    /// them in running order, the first one first).
    void DropReached();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  protected:
    float speed = 8;

  private:
    PointTarget* FindPos() const;
    friend struct SceneData::SceneInstances;  // swaps the instance with another scene's
    inline static PlayerMove* instance_ = nullptr;
};

}  // namespace Project::Player
