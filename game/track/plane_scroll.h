// PlaneScroll: the endless scroller. Instead of the character running along a track, a plane
// carrying blocks and gems slides towards the character, which stands still near world z 0.
//
// The component's node is the plane, facing world +z; its child 0 is the block container,
// which holds the spawned blocks oldest first. Blocks appear far ahead at (0, 0, 500) at a
// rising rate; fast phases (3 s at 100 units per second) and normal phases (5 s at `speed`)
// alternate; each block that slides past the character (world z below -1) leaves the
// container for the plane itself, scores a point and is destroyed a second later; gems come
// in bursts of 0 to 12, one per 0.2 s. The ghost's target is kept on the oldest block in the
// container. Everything waits until isRun is written true.
//
// EndlessRun: the endless scene's run control beside it (start button, the standing
// character, stop at the end). EndlessBump: on the character, takes a block that hit it out
// of the scoring.
#pragma once

#include <vector>

#include "engine/node.h"
#include "engine/scene.h"

namespace Project::SceneData {
struct SceneInstances;
}  // namespace Project::SceneData

namespace Project::Track {

class PlaneScroll : public Engine::Component {
  public:
    static PlaneScroll* instance() { return instance_; }

    // Scene settings.
    /// Block templates, drawn uniformly. At least one.
    std::vector<const Engine::Template*> listblocks;
    /// The gem template. Required.
    const Engine::Template* gem = nullptr;

    // Runtime state, with the values every scene starts from.
    /// Scrolling speed of the normal phase, units per second; +1 per fast-phase spawn.
    float speed = 35;
    /// Spawn interval of the fast phase in seconds (the normal phase uses half of it);
    /// -0.1 per fast-phase spawn, kept within [1, 5].
    float timespawn = 3.5f;
    /// Seconds since the last block spawn; not reset when the phase changes.
    float time = 0;
    /// Fast phase: the plane scrolls at 100 units per second.
    bool buff = true;
    /// The phase clock in seconds: a fast phase runs it from 0 to 3, a normal one from -2.
    float cooldown = 0;
    /// Seconds from the end of one gem burst to the draw of the next.
    float timecdGem = 10;
    /// Gems still to come in the current burst (whole numbers).
    float lengthGem = 0;
    /// Seconds since the last gem event (a draw or a gem).
    float timeGem = 0;

    /// The scroller runs.
    bool isRun() const { return isrun; }
    /// Writing true (also again while running) spawns a block at once and makes the oldest
    /// block in the container the ghost's target; writing false freezes the scrolling, the
    /// spawning, the removal and both clocks where they are. A scene without block templates,
    /// gem template or block container is reported as a data error and does not start.
    void isRun(bool value);

    /// Moves the ghost's target to the oldest block in the container, or to nothing.
    void SetNextBlock();
    /// A block that cost the character a life: it leaves the container for the plane at
    /// once, as a passed block does, and is destroyed a second later, but it scores nothing;
    /// the ghost moves on to the next block. Nothing happens to a node outside the container.
    void DropBlock(Engine::Node& block);

    /// Blocks that have slid past the character so far.
    int blocksPassed() const { return blocksPassed_; }

    void Awake() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDestroy() override;

  protected:
    bool isrun = false;

  private:
    bool CheckSettings();
    Engine::Node& container() const { return node().child(0); }
    void SpawnBlock();
    void RemovePassedBlocks();
    void UpdateGem(float dt);
    void SpawnGem();

    int blocksPassed_ = 0;
    friend struct SceneData::SceneInstances;  // swaps the instance with another scene's
    inline static PlaneScroll* instance_ = nullptr;
};

/// The endless scene's run control, on the plane beside PlaneScroll (created before it, so
/// that each physics step it looks first). Its button handler starts the character's run and
/// the scroller together and hides the start button; once the character's run has ended
/// (the last life) it stops the scroller, so that no more blocks come and score behind the
/// game-over panel.
///
/// The character stands where it started: a hit's knock-back slides the runner back, and
/// here that slide is handed to the plane instead, which moves away from the character by
/// the same amount. The player sees the same bump, blocks are still scored as they pass the
/// standing character, and the character never drifts back from one hit to the next.
class EndlessRun : public Engine::Component {
  public:
    /// The start button, hidden when the run starts.
    Engine::NodeRef startButton;

    /// Starts the run once: PlayerBehavior::SetRun, then PlaneScroll isRun = true, then hides
    /// the start button. Does nothing when the run has started or a manager is missing.
    void OnButtonPlay();
    bool started() const { return started_; }

    void Start() override;
    void FixedUpdate() override { Hold(); }
    void Update() override { Hold(); }

  private:
    void Hold();
    void HoldRunner();
    void StopAfterRun();
    bool started_ = false;
    Engine::Vec3 home_{0, 0, 0};  // where the runner stands, taken at start
};

/// On the character in the endless scene, after PlayerBehavior, so that it hears a block
/// contact once the character has taken it: a block that cost a life (not one smashed in
/// fever) is dropped from the scroller's scoring (PlaneScroll::DropBlock).
class EndlessBump : public Engine::Component {
  public:
    void OnContactBegin(const Engine::Contact& contact) override;
};

/// Starts the endless run of the current scene exactly as its start button does. False when
/// the scene has no endless scroller with its run control.
bool StartEndless();

}  // namespace Project::Track
