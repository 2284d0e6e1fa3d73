/*
 * Lays out a complete track by chaining segments, then paces the run over it. Instantiate checks
 * the settings, places the start segment, draws and furnishes the others one at a time, and ends
 * with the finish. Each step works on the newest segment, the track root's last child. Segments
 * placed after the start also append their waypoints to the player's list, and blocks join
 * tempblocks in spawn order. During the run, FixedUpdate trims old segments and alternates the
 * speed, while SetNextBlock advances the target.
 */
#include "game/track/ground.h"

#include <algorithm>
#include <string>

#include "engine/log.h"
#include "engine/runtime.h"
#include "game/player/player_behavior.h"
#include "game/player/player_move.h"

namespace Project::Track {

using namespace Engine;
using Player::PlayerBehavior;
using Player::PlayerMove;
using Player::PointTarget;

namespace {
constexpr int kAnchor = 0, kWaypoints = 1, kSlots = 2, kGemHolder = 3;
}

void Ground::Awake() {
    instance_ = this;
}

void Ground::OnDestroy() {
    if (instance_ == this) instance_ = nullptr;
}

Node& Ground::Newest() const {
    return node().child(node().childCount() - 1);
}

// The draw and the finish need these; a scene that breaks them is refused, not run.
bool Ground::CheckSettings() {
    std::string fault;
    // Two templates could make the draw loop forever: after curve 1 and then segment 0, index 0
    // repeats the last draw and index 1 the last curve, so no index is acceptable.
    if (listground.size() < 3)
        fault = "listground holds " + std::to_string(listground.size()) +
                " segment templates; the track needs at least 3 (start, right curve, left curve)";
    else if (lengthGround < 1)
        fault = "lengthGround is " + std::to_string(lengthGround) +
                "; the track needs at least 1 segment before the finish";
    else if (!finishground)
        fault = "finishground is not set";
    else if (railGround &&
             std::find(listrails.begin(), listrails.end(), nullptr) != listrails.end())
        fault = "listrails holds an empty entry";
    else if (listblocks.empty() || gems.empty())
        fault = "listblocks and gems each need at least one template";
    else if (node().childCount() != 0)
        fault = "the track root must start empty";
    if (fault.empty()) return true;
    runtime().ReportDataError("scene '" + scene().name() + "': Ground: " + fault);
    return false;
}

void Ground::Instantiate() {
    if (!CheckSettings()) return;
    backupspeed = player->Speed();
    for (int i = 0; i < lengthGround; ++i) {
        InstantiateGround();
        // A failed placement leaves Newest() on the previous segment, so going on would furnish
        // that one a second time.
        if (runtime().dataError()) return;
        if (i >= 1) PlaceBlocksAndGems();
    }
    SpawnFinishGround();
    if (runtime().dataError()) return;
    FurnishFinish();
}

int Ground::DrawCount() const {
    return static_cast<int>(listground.size() + (railGround ? listrails.size() : 0));
}

const Template& Ground::DrawTemplate(int index) const {
    const size_t i = static_cast<size_t>(index);
    return i < listground.size() ? *listground[i] : *listrails[i - listground.size()];
}

// The first call draws too, although SpawnGround then places the start segment whatever the index
// is; that index is still remembered and restricts the second draw.
void Ground::InstantiateGround() {
    Random& random = runtime().random;
    int count = DrawCount();
    int k;
    do {
        k = random.Range(0, count);
        // A repeated curve is replaced by the last index, which the loop condition rejects.
        // lastCurve survives other segments, so after curve 1 another 1 is refused until curve 2
        // has been drawn.
        if ((k == 1 || k == 2) && k == lastCurve) k = randomIndex;
    } while (k == randomIndex);
    randomIndex = k;
    if (k == 1 || k == 2) lastCurve = k;
    SpawnGround(k);
}

void Ground::SpawnGround(int index) {
    if (node().childCount() == 0) {
        const Template& start = *listground[0];
        scene().Instantiate(start, Vec3(0, 0, -10), start.pose.rotation, &node());
        return;
    }
    PlaceAfterNewest(DrawTemplate(index));
}

void Ground::SpawnFinishGround() {
    PlaceAfterNewest(*finishground);
}

// A new segment is copied at the anchor of the newest one, first under it, then moved under
// the track root with its world pose kept, so that it becomes the root's last child.
void Ground::PlaceAfterNewest(const Template& t) {
    Node& newest = Newest();
    if (newest.childCount() < 4) {
        runtime().ReportDataError("scene '" + scene().name() + "': segment template '" +
                                  newest.name() +
                                  "' needs the children anchor, waypoints, "
                                  "slots and gems (it has " +
                                  std::to_string(newest.childCount()) + ")");
        return;
    }
    Node& anchor = newest.child(kAnchor);
    Node& copy = scene().Instantiate(t, anchor.position(), anchor.rotation(), &newest);
    copy.SetParent(&node(), true);
    AddPointToList(copy);
}

void Ground::AddPointToList(Node& temp) {
    // The angle starts at 0 in each segment and carries over between its markers: the names A, R1,
    // B, L1 give 0, 30, 30, -30.
    float angle = 0;
    for (Node* marker : temp.child(kWaypoints).children()) {
        const std::string& name = marker->name();
        if (!name.empty() && name[0] == 'R') angle = 30;
        if (!name.empty() && name[0] == 'L') angle = -30;
        player->listpos.push_back(std::make_unique<PointTarget>(marker->position(), angle));
    }
}

// --- Blocks and gems ---------------------------------------------------------------

void Ground::PlaceBlocksAndGems() {
    Random& random = runtime().random;
    int count = random.Range(minblocks, maxblocks);
    int m = Newest().child(kSlots).childCount();
    // Range excludes its upper bound, so with 10 slots and maxblocks 4 the row starts at slot 0 to
    // 6 and, with at most 3 blocks, ends by slot 8. The clamp covers segments with fewer slots
    // than maxblocks.
    int start = Clamp(random.Range(0, m - maxblocks + 1), 0, m - 1);
    runtime().log.Write(std::to_string(start));
    int j = 0;
    do
        SpawnBlock(start + j);
    while (++j < count);

    // r is 0 to 99, so a gemPercent of 30 passes for 30 of the 100 values; a pass gives 3 to 6
    // gems.
    int r = random.Range(0, 100);
    if (gemPercent > static_cast<float>(r)) {
        int n = random.Range(3, 7);
        for (int i = 0; i < n; ++i)
            SpawnGem();
    }
}

void Ground::FurnishFinish() {
    SpawnGem();
    int r = runtime().random.Range(minblocks, maxblocks + 1);
    // The number drawn only decides whether the finish gets its one block; SpawnBlock clamps -1 to
    // slot 0.
    if (r >= 1) SpawnBlock(-1);
}

void Ground::SpawnBlock(int startindex) {
    Node& seg = Newest();
    Node& slots = seg.child(kSlots);
    int s = Clamp(startindex, 0, slots.childCount() - 1);
    Node& slot = slots.child(s);
    // A row that runs past the last slot is clamped back onto it, and this test keeps a second
    // block from being placed there.
    if (slot.childCount() > 0) return;
    int a = runtime().random.Range(0, static_cast<int>(listblocks.size()));
    const Template& t = *listblocks[static_cast<size_t>(a)];
    Vec3 position = GetLastPosRandom(slots, s);
    Quat rotation = seg.rotation() * slot.localRotation() * t.pose.rotation;
    Node& block = scene().Instantiate(t, position, rotation, &slot);
    if (tempblocks.empty()) PlayerBehavior::instance()->currentTarget(block.ref());
    tempblocks.push_back(block.ref());
}

Vec3 Ground::GetLastPosRandom(Node& blocks, int index) {
    Node& slot = blocks.child(index);
    float f = runtime().random.Range(-0.5f, 0.5f);
    return slot.position() + slot.rotation() * Vec3(0, 0, f);
}

void Ground::SpawnGem() {
    if (node().childCount() == 0) return;
    Random& random = runtime().random;
    Node& seg = Newest();
    Node& slots = seg.child(kSlots);
    Node& holder = seg.child(kGemHolder);
    int k = random.Range(0, slots.childCount());
    int a = random.Range(0, static_cast<int>(gems.size()));
    int side = random.Range(0, 2);
    // With the upper bounds excluded, z is -5 to -2 or 1 to 4, which keeps the gem's base point
    // off the slot's own position, where a block may stand.
    int z = side == 0 ? random.Range(-5, -1) : random.Range(1, 5);
    Node& slot = slots.child(k);
    const Template& t = *gems[static_cast<size_t>(a)];
    Quat turn = seg.rotation() * slot.localRotation();
    Vec3 p = slot.position() + slot.rotation() * Vec3(0, 0, static_cast<float>(z));
    Node& gem = scene().Instantiate(t, p + turn * t.pose.position, turn * t.pose.rotation);
    gem.SetParent(&holder, true);
}

void Ground::SetNextBlock() {
    // More "stack" volumes than listed blocks leave the target empty.
    if (!tempblocks.empty()) tempblocks.erase(tempblocks.begin());
    PlayerBehavior::instance()->currentTarget(tempblocks.empty() ? NodeRef() : tempblocks.front());
}

// --- During the run -------------------------------------------------------------------

void Ground::FixedUpdate() {
    PruneSegments();
    PulseSpeed(clock().fixedDeltaTime());
}

void Ground::PruneSegments() {
    int n = static_cast<int>(PlayerMove::instance()->listpos.size());
    // A list of 30 waypoints allows 14 segments and an empty one 4, so the limit falls as the list
    // gets shorter.
    int threshold = n / 3 + 4;
    // The destroy takes effect at the end of the frame, so at most one segment goes per frame.
    if (node().childCount() > threshold) scene().Destroy(node().child(0));
}

void Ground::PulseSpeed(float dt) {
    if (!isRun) return;
    // Returning before the clock advances freezes the pulse during fever, so a boost keeps its
    // remaining time.
    if (RunnerBehavior().fever) return;
    cooldown += dt;
    if (cooldown < 3) return;
    if (!buff) {
        cooldown = 0;
        buff = true;
        // Read again at each boost, so a speed set between boosts becomes the new base; one set
        // during a boost is overwritten when it ends.
        backupspeed = player->Speed();
        player->Speed(backupspeed + 3);
    } else {
        // Counting from -2 makes this normal phase 5 s long, while the first one, counted from 0,
        // lasts 3 s.
        cooldown = -2;
        buff = false;
        player->Speed(backupspeed);
    }
}

// The PlayerBehavior on the runner's first child, looked up once and kept.
PlayerBehavior& Ground::RunnerBehavior() {
    if (!runnerBehavior_) runnerBehavior_ = player->node().child(0).Get<PlayerBehavior>();
    return *runnerBehavior_;
}

// buff must be cleared with the speed: if it stayed set, the next expiry would write the base
// speed again instead of starting a boost.
void Ground::ResetPlayerSpeed() {
    player->Speed(backupspeed);
    buff = false;
    cooldown = 0;
}

}  // namespace Project::Track
