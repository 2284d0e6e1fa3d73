// Ground: builds the whole track of a run at level start and looks after it during the run.
//
// The track root (this component's node) holds the placed segments, oldest first. The build
// copies the start segment, a number of randomly drawn regular segments and the finish,
// turns each placed segment's waypoint markers into the runner's waypoint list, stands
// blocks in the block slots and scatters gems. During the run, each physics step prunes the
// oldest segment once the runner has left it well behind, and drives the speed pulse: every
// few seconds of running the runner is 3 units per second faster for three seconds.
//
// On levels with rails, the rail segments (where the floor splits and gravity matters) are
// drawn together with the regular segments, as if they followed them in `listground`.
//
// Every segment template has this child layout: 0 anchor (the pose the next segment takes),
// 1 waypoint markers, 2 block slots, 3 gem container; further children (floor, props) are
// free. A marker's name decides its turn: "R..." +30 degrees, "L..." -30, anything else
// repeats the previous marker's angle.
#pragma once

#include <deque>
#include <vector>

#include "engine/node.h"
#include "engine/scene.h"

namespace Project::Player {
class PlayerMove;
class PlayerBehavior;
}  // namespace Project::Player

namespace Project::SceneData {
struct SceneInstances;
}  // namespace Project::SceneData

namespace Project::Track {

class Ground : public Engine::Component {
  public:
    static Ground* instance() { return instance_; }

    // Scene settings.
    const Engine::Template* finishground = nullptr;
    /// 0: the start segment (may also be drawn later); 1 and 2: the two curves; then others.
    std::vector<const Engine::Template*> listground;
    /// Segments where the floor splits into rails; drawn only while railGround is set.
    std::vector<const Engine::Template*> listrails;
    std::vector<const Engine::Template*> listblocks;
    Engine::Ref<Player::PlayerMove> player;
    std::vector<const Engine::Template*> gems;

    /// Upcoming blocks in placement order; the first is the ghost's current target. A deque:
    /// the passed block leaves at the front without moving the rest.
    std::deque<Engine::NodeRef> tempblocks;

    // Level parameters, set before Instantiate.
    bool isRun = false;
    int lengthGround = 0;
    int minblocks = 0;
    int maxblocks = 0;
    float gemPercent = 0;
    /// The draw takes the rail segments too.
    bool railGround = false;

    /// Builds the whole track: the start segment, lengthGround - 1 regular segments with their
    /// blocks and gems, and the finish with its gem and possible block. Takes the runner's
    /// speed at this moment as the base speed of the speed pulse.
    void Instantiate();
    /// Draws a regular segment template (never the one drawn last, never the same curve
    /// twice in a row) and places it.
    void InstantiateGround();
    /// Ends any speed pulse and restores the base speed.
    void ResetPlayerSpeed();
    /// The block just passed leaves the list; the next one becomes the current target.
    void SetNextBlock();

    void Awake() override;
    void FixedUpdate() override;
    void OnDestroy() override;

  private:
    bool CheckSettings();
    /// The segment templates the draw picks from: listground, then (with railGround) the
    /// rail segments.
    int DrawCount() const;
    const Engine::Template& DrawTemplate(int index) const;
    void SpawnGround(int index);
    void SpawnFinishGround();
    void PlaceAfterNewest(const Engine::Template& t);
    void AddPointToList(Engine::Node& temp);
    void PlaceBlocksAndGems();
    void FurnishFinish();
    void SpawnBlock(int startindex);
    Engine::Vec3 GetLastPosRandom(Engine::Node& blocks, int index);
    void SpawnGem();
    void PruneSegments();
    void PulseSpeed(float dt);
    Player::PlayerBehavior& RunnerBehavior();
    Engine::Node& Newest() const;

    int lastCurve = 0;
    int randomIndex = 0;
    bool buff = false;
    float cooldown = 0;
    float backupspeed = 0;
    Engine::Ref<Player::PlayerBehavior> runnerBehavior_;
    friend struct SceneData::SceneInstances;  // swaps the instance with another scene's
    inline static Ground* instance_ = nullptr;
};

}  // namespace Project::Track
