// PlayerMove: runs the runner along its waypoints; PointTarget: one waypoint.
//
// The runner's root node is what moves. Each frame while `isRun` is set it turns towards
// `targetRotation` and moves in a straight line towards the first waypoint; standing on a
// waypoint marks it reached, which turns the target heading by the waypoint's angle and
// drops it from the list. With no waypoint left the runner keeps running straight ahead.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "engine/node.h"
#include "engine/sequence.h"

namespace Project::Player {

/// A waypoint: a fixed world position and the turn (degrees about the up axis) that
/// reaching it applies to the runner's heading.
class PointTarget {
public:
    PointTarget(Engine::Vec3 pos, float rot) : pos(pos), rot(rot) {}

    Engine::Vec3 pos;
    float rot;

    bool hadMove() const { return hadmove; }
    /// Stores the flag, turns the runner's target heading by `rot` and removes this record
    /// from the runner's list, which destroys it: nothing may touch the record afterwards.
    void hadMove(bool value);

protected:
    bool hadmove = false;
};

class PlayerMove : public Engine::Component {
public:
    static PlayerMove* instance() { return instance_; }

    /// Waypoints not yet reached, in running order (a deque: the reached one leaves at the
    /// front without moving the rest of a long track's list).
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

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

protected:
    float speed = 8;

private:
    PointTarget* FindPos() const;
    inline static PlayerMove* instance_ = nullptr;
};

}  // namespace Project::Player
