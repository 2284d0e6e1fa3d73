/*
 * Runs the endless mode by sliding a plane of blocks and gems toward a character that is held in
 * place. EndlessRun starts the runner and the scroll together; Update then moves the plane, while
 * FixedUpdate spawns, retires passed blocks and switches between normal and fast phases. Blocks
 * still ahead sit in the plane's container, oldest first, and its first child is the target.
 * Leaving the container marks a block as spent: RemovePassedBlocks takes it out with a point,
 * EndlessBump without one.
 */
#include "game/track/plane_scroll.h"

#include <string>

#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "game/player/player_behavior.h"
#include "game/player/player_move.h"
#include "game/scoring/score.h"

namespace Project::Track {

using namespace Engine;
using Player::PlayerBehavior;
using Player::PlayerMove;
using Scoring::Score;

namespace {
// Where new blocks and gems appear, far ahead of the character.
constexpr Vec3 kBlockSpawn{0, 0, 500};
constexpr Vec3 kGemSpawn{0, 1, 500};
// A block whose world z falls below this has slid past the character.
constexpr float kPassedZ = -1;
constexpr float kFastScroll = 100;
constexpr float kFastPhase = 3, kNormalPhaseStart = -2;  // the normal phase lasts 5 s
constexpr float kGemInterval = 0.2f;
constexpr int kMaxBurst = 12;
}  // namespace

void PlaneScroll::Awake() {
    instance_ = this;
}

void PlaneScroll::OnDestroy() {
    if (instance_ == this) instance_ = nullptr;
}

// Spawning needs these; a scene that breaks them is refused, not run.
bool PlaneScroll::CheckSettings() {
    std::string fault;
    if (listblocks.empty())
        fault = "listblocks needs at least one block template";
    else
        for (const Template* t : listblocks)
            if (!t) fault = "listblocks holds an empty entry";
    if (fault.empty() && !gem) fault = "gem is not set";
    if (fault.empty() && node().childCount() == 0)
        fault = "the plane needs the block container as its child 0";
    if (fault.empty()) return true;
    runtime().ReportDataError("scene '" + scene().name() + "': PlaneScroll: " + fault);
    return false;
}

void PlaneScroll::isRun(bool value) {
    if (value && !CheckSettings()) return;
    isrun = value;
    if (!value) return;
    // The container must hold a block before its child 0 can become the target.
    SpawnBlock();
    if (PlayerBehavior* player = PlayerBehavior::instance())
        player->currentTarget(container().child(0).ref());
}

void PlaneScroll::SetNextBlock() {
    PlayerBehavior* player = PlayerBehavior::instance();
    if (!player) return;
    bool any = node().childCount() > 0 && container().childCount() > 0;
    player->currentTarget(any ? container().child(0).ref() : NodeRef());
}

void PlaneScroll::DropBlock(Node& block) {
    // A block that was already hit or passed has left the container and is ignored here, so its
    // removal is not scheduled twice.
    if (node().childCount() == 0 || block.parent() != &container()) return;
    // The block has to leave the container before SetNextBlock runs, or it could be picked as the
    // target again.
    block.SetParent(&node(), true);
    scene().Destroy(block, 1);
    SetNextBlock();
}

void PlaneScroll::Update() {
    if (!isrun) return;
    // The fast phase ignores speed, so the gains made during it show once the normal phase
    // returns.
    float rate = buff ? kFastScroll : speed;
    node().Translate(-node().forward() * rate * clock().deltaTime());
}

void PlaneScroll::FixedUpdate() {
    if (!isrun) return;
    const float dt = clock().fixedDeltaTime();
    time += dt;
    if (buff) {
        if (time > timespawn) {
            SpawnBlock();
            // Each spawn in a fast phase shortens the interval by 0.1 s, down to 1 s, and speeds
            // up later normal phases by 1.
            timespawn = Clamp(timespawn - 0.1f, 1.0f, 5.0f);
            speed += 1;
            time = 0;
        }
    } else if (time > timespawn * 0.5f) {
        // Normal phases spawn twice as often: with timespawn at 2, every 1 s against 2 s in a fast
        // phase.
        SpawnBlock();
        time = 0;
    }
    RemovePassedBlocks();
    cooldown += dt;
    if (cooldown >= kFastPhase) {
        // buff still names the phase that is ending, so the flip has to come after this line.
        cooldown = buff ? kNormalPhaseStart : 0;
        buff = !buff;
    }
    UpdateGem(dt);
}

void PlaneScroll::SpawnBlock() {
    int a = runtime().random.Range(0, static_cast<int>(listblocks.size()));
    const Template& t = *listblocks[static_cast<size_t>(a)];
    // The block is placed in world space before it is attached, so it appears 500 units out
    // however far the plane has moved.
    Node& block = scene().Instantiate(t, kBlockSpawn, t.pose.rotation);
    block.SetParent(&container(), true);
}

// A passed block travels on with the plane for its last second, so it slides out of view
// instead of vanishing in front of the camera.
void PlaneScroll::RemovePassedBlocks() {
    // Reparenting changes the container's children, so the blocks are gathered first and moved
    // after the walk.
    std::vector<Node*> passed;
    for (Node* block : container().children())
        if (block->position().z < kPassedZ) passed.push_back(block);
    for (Node* block : passed) {
        block->SetParent(&node(), true);
        scene().Destroy(*block, 1);
        SetNextBlock();
        ++blocksPassed_;
        if (Score* score = Score::instance()) score->Stack(score->Stack() + 1);
    }
}

void PlaneScroll::UpdateGem(float dt) {
    // One timer serves both the gap between gems and the wait between bursts, since each gem
    // resets it. A burst of 12 takes at least 2.4 s, and a draw of 0 means another full wait.
    timeGem += dt;
    if (timeGem > timecdGem) {
        lengthGem = static_cast<float>(runtime().random.Range(0, kMaxBurst + 1));
        timeGem = 0;
    } else if (timeGem > kGemInterval && lengthGem > 0) {
        SpawnGem();
        timeGem = 0;
        lengthGem -= 1;
    }
}

void PlaneScroll::SpawnGem() {
    Node& copy = scene().Instantiate(*gem, kGemSpawn, Identity());
    // The parent is the plane, not the container, so a gem is never taken for a target or counted
    // as a passed block.
    copy.SetParent(&node(), true);
}

// --- Run control of the endless scene ------------------------------------------------

void EndlessRun::OnButtonPlay() {
    PlayerBehavior* player = PlayerBehavior::instance();
    PlaneScroll* scroll = PlaneScroll::instance();
    // started_ keeps a second press from spawning an extra block.
    if (started_ || !player || !scroll) return;
    started_ = true;
    player->SetRun();
    scroll->isRun(true);
    if (Node* button = startButton.get()) button->SetActive(false);
}

void EndlessRun::Start() {
    if (PlayerMove* move = PlayerMove::instance()) home_ = move->node().position();
}

void EndlessRun::Hold() {
    HoldRunner();
    StopAfterRun();
}

void EndlessRun::HoldRunner() {
    PlayerMove* move = PlayerMove::instance();
    PlaneScroll* scroll = PlaneScroll::instance();
    if (!move || !scroll) return;
    Node& runner = move->node();
    const Vec3 drift = runner.position() - home_;
    if (drift == Vec3(0)) return;
    runner.SetPosition(home_);
    // The plane takes over the runner's displacement: 2 units forward become 2 units of plane
    // movement backward, so the distance to each block stays the same.
    scroll->node().Translate(-drift);
}

void EndlessRun::StopAfterRun() {
    if (!started_) return;
    PlaneScroll* scroll = PlaneScroll::instance();
    PlayerBehavior* player = PlayerBehavior::instance();
    if (scroll && scroll->isRun() && player && player->ending() != PlayerBehavior::Ending::None)
        scroll->isRun(false);
}

void EndlessBump::OnContactBegin(const Contact& contact) {
    Node& block = contact.other.node();
    if (block.tag() != "block") return;
    PlayerBehavior* player = node().Get<PlayerBehavior>();
    PlaneScroll* scroll = PlaneScroll::instance();
    // During fever the block stays in the container, so it can still score when it slides past.
    if (player && !player->fever && scroll) scroll->DropBlock(block);
}

// False means there is no PlaneScroll with an EndlessRun on its node. True does not prove that a
// new run began, because OnButtonPlay ignores repeated calls.
bool StartEndless() {
    PlaneScroll* scroll = PlaneScroll::instance();
    EndlessRun* run = scroll ? scroll->node().Get<EndlessRun>() : nullptr;
    if (!run) return false;
    run->OnButtonPlay();
    return true;
}

}  // namespace Project::Track
