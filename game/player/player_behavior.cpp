/*
 * Turns the player's drag into the character's shape and decides what each contact does to the
 * run. Awake publishes the instance, Start fills the lives and the health bar, and SetRun leads
 * through WaitRun to isRun_, which lets Update go on to the drag, shape, ghost and fall steps. The
 * shape travels as sizeY_ and sizeZ_ to the collider, the body and the ghost. A fall, the last
 * life and the finish each require isRun_ and clear it, so one run cannot end twice. BodyClone
 * sizes its box from the scale that PlaceGhost writes.
 */
#include "game/player/player_behavior.h"

#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/runtime.h"
#include "game/base/keys.h"
#include "game/feedback/list_audio.h"
#include "game/feedback/run_feedback.h"
#include "game/flow/game_manager.h"
#include "game/player/fever_meter.h"
#include "game/player/player_move.h"
#include "game/scoring/gem.h"
#include "game/scoring/score.h"
#include "game/track/ground.h"

namespace Project::Player {

using namespace Engine;
using Feedback::ListAudio;
using Feedback::RunFeedback;
using Feedback::Vibration;
using Scoring::Gem;
using Scoring::Score;
using Track::Ground;

namespace {

// The endless scene runs without a manager or a track.
void StopRun() {
    if (Flow::GameManager* manager = Flow::GameManager::instance()) manager->IsStop();
}

void SwitchOff(Node* n) {
    if (n) n->SetActive(false);
}

void Vibrate() {
    if (Vibration* v = Vibration::instance(); v && !v->isStop) v->Vibrate();
}

// What the run earned so far, for the end cards: its score and its gems.
int RunScore() {
    Score* s = Score::instance();
    return s ? s->Stack() : 0;
}
int RunGems() {
    Gem* g = Gem::instance();
    return g ? g->bonus : 0;
}

// The broken wall's chunks are made of the wall: they take the colours of its materials (and
// of their patterns) in place of the effect's own.
void TakeColours(const Node& block, Node& fx) {
    ParticleEffect* effect = fx.Get<ParticleEffect>();
    if (!effect) return;
    std::vector<Color> colours;
    // Compares red, green and blue only, so two materials that differ in alpha give one entry, and
    // stores each colour opaque. The list keeps the first six different colours in the order the
    // walk meets them.
    auto take = [&colours](Color c) {
        for (const Color& have : colours)
            if (have.r == c.r && have.g == c.g && have.b == c.b) return;
        if (colours.size() < 6) colours.push_back(Color{c.r, c.g, c.b, 1});
    };
    // An explicit stack walks the block and its whole subtree. The block itself comes off first,
    // so the colour of its own first material, if it has one, ends up at the front and becomes the
    // effect's main colour.
    std::vector<const Node*> stack{&block};
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        if (const MeshRenderer* mesh = n->Get<MeshRenderer>())
            for (const MaterialRef& m : mesh->materials())
                if (m) {
                    take(m->color);
                    if (m->pattern != Pattern::None) take(m->patternColor);
                }
        for (const Node* child : n->children())
            stack.push_back(child);
    }
    if (colours.empty()) return;
    effect->palette = colours;
    effect->color = colours.front();
}

// The tags the character reacts to.
using Base::SceneTag::kBlock;
using Base::SceneTag::kFinish;
using Base::SceneTag::kGem;
using Base::SceneTag::kGravity;
using Base::SceneTag::kStack;

}  // namespace

void PlayerBehavior::Awake() {
    instance_ = this;
}

void PlayerBehavior::OnDestroy() {
    if (instance_ == this) instance_ = nullptr;
}

void PlayerBehavior::Start() {
    // Scales drags to the screen height, so the same share of the screen gives the same stretch: a
    // height of 1920 gives 2 and a height of 960 gives 4.
    speed = 1920.0f / static_cast<float>(input().screenHeight()) * 2.0f;
    runtime().log.Write(FormatNumber(speed));
    col = node().Get<BoxCollider>();
    if (ParticleEffect* fx = gemcollect.get()) fx->Stop();
    hp = maxhp;  // a plain write: no icon update, no vibration
    if (Node* bar = healbar.get(); bar && healIMG) {
        int copies = 0;
        do {
            scene().Instantiate(*healIMG, bar);
            ++copies;
        } while (copies < hp);
    }
}

void PlayerBehavior::Update() {
    Node& self = node();
    // While gravity is off the height is put back to 0, also before the start and after the end of
    // a run, since this comes before the isRun_ test.
    if (!gravity) {
        Vec3 p = self.position();
        self.SetPosition(Vec3(p.x, 0, p.z));
    }
    if (!isRun_) return;
    ReadDrag();
    ApplyShape();
    PlaceGhost();
    CheckFallOff();
}

// Each held frame adds the pointer's vertical movement in that frame, measured in real
// time so that the drag works the same in slow motion and while paused.
void PlayerBehavior::ReadDrag() {
    const Input& in = input();
    Vec2 p = in.pointerPosition();
    // A press moves the reference point to the pointer. Without it the first held frame would
    // measure from the zero point left by the last release, and the shape would jump.
    if (in.pointerPressed()) initpos = Vec3(p, 0);
    if (in.pointerHeld()) {
        // With speed 2, a rise of 10 in the pointer's y gives -10 * 2 * -0.01 * 7 = 1.4 times the
        // frame time, about 0.023 at 60 frames a second; the negative dir makes a rising pointer
        // stretch.
        float step = (initpos.y - p.y) * clock().unscaledDeltaTime() * speed * dir * 7;
        // The clamp comes before the division, which keeps sizeZ_ between 0.4 and 2. Height factor
        // times width factor stays 1, so a taller character is a narrower one.
        sizeY_ = Clamp(sizeY_ + step, 0.5f, 2.5f);
        sizeZ_ = 1 / sizeY_;
        initpos = Vec3(p, 0);
    }
    if (in.pointerReleased()) {
        initpos = Vec3(0);
        if (ListAudio* audio = listaudio.get()) audio->OnChangeSize();
    }
}

// The collider is 2 wide, 2 * sizeY tall and 2 long, scaled across the track by the
// node's sizeZ; its bottom stays 0.3 above the node's origin whatever the shape.
void PlayerBehavior::ApplyShape() {
    node().SetLocalScale(Vec3(1, 1, sizeZ_));
    if (Node* b = body.get()) b->SetLocalScale(Vec3(1, 1, sizeY_));
    if (BoxCollider* box = col.get()) {
        // With sizeY_ 2 the box is 4 tall and centred at 2.3, so it spans 0.3 to 4.3, and the
        // node's scale of 0.5 makes it 1 wide.
        box->size = Vec3(2, 2 * sizeY_, 2);
        box->center = Vec3(box->center.x, sizeY_ + 0.3f, box->center.z);
    }
}

// Once the blocks ahead are used up the ghost stays hidden, even if a target comes back.
void PlayerBehavior::PlaceGhost() {
    Node* ghost = bodyClone.get();
    if (!ghost) return;
    Node* target = currentTarget_.get();
    if (!target) {
        ghost->SetActive(false);
        return;
    }
    Vec3 t = target->position();
    ghost->SetPosition(Vec3(t.x, ghost->position().y, t.z));
    ghost->SetRotation(target->parent() ? target->parent()->rotation() : Identity());
    if (ghost->childCount() > 0) ghost->child(0).SetLocalScale(Vec3(1, sizeZ_, sizeY_) * 100.0f);
}

void PlayerBehavior::CheckFallOff() {
    // Reached only with gravity on, because Update otherwise resets the height to 0 just before.
    if (node().position().y >= -1) return;
    isRun_ = false;
    ending_ = Ending::Fall;
    StopRun();
    EndAnimation("isFall");
    if (Score* s = Score::instance()) SwitchOff(&s->node());
    if (FeverMeter* f = FeverMeter::instance()) SwitchOff(&f->node());
    SwitchOff(btnpause.get());
    SwitchOff(bodyClone.get());
    if (Node* panel = panel_fail.get()) panel->SetActive(true);
    if (ListAudio* audio = listaudio.get()) audio->OnFall();
    if (RunFeedback* fx = RunFeedback::instance()) fx->OnFall(RunScore(), RunGems());
}

void PlayerBehavior::EndAnimation(const char* trigger) {
    if (Animator* a = animator()) {
        a->SetBool("isRun", false);
        a->SetTrigger(trigger);
    }
}

void PlayerBehavior::SetRun() {
    // Only the animation starts here; isRun_ stays false until WaitRun is done, so drags are
    // ignored during the settling.
    if (Animator* a = animator()) a->SetBool("isRun", true);
    StartSequence(WaitRun());
}

Sequence PlayerBehavior::WaitRun() {
    co_await WaitSeconds(0.3f);
    // The character must be the child of a runner node; it is that parent, not the character, that
    // is straightened.
    Node& runner = *node().parent();
    while (!RotationsEqual(runner.rotation(), Identity())) {
        runner.SetRotation(Nlerp(runner.rotation(), Identity(), clock().deltaTime() * 10));
        co_await NextFrame();
    }
    if (Node* cam = camTrans.get()) cam->SetParent(&runner, true);
    isRun_ = true;
    if (PlayerMove* move = PlayerMove::instance()) move->isRun = true;
}

void PlayerBehavior::SetBody(const Template& newbody, Color newcolor) {
    Node* b = body.get();
    Node* ghost = bodyClone.get();
    if (!b || !ghost) return;
    if (b->childCount() > 0) scene().Destroy(b->child(0));
    if (ghost->childCount() > 0) scene().Destroy(ghost->child(0));

    Node& model = scene().Instantiate(newbody, b->position(), b->rotation(), b);
    // Undoes the scale of 100 that BodyTemplate's pose carries for the ghost; the height factor is
    // on the body node above.
    model.SetLocalScale(Vec3(1));

    Node& ghostModel = scene().Instantiate(newbody, ghost);
    if (auto* mesh = ghostModel.GetInChildren<MeshRenderer>()) {
        mesh->SetMaterial(materialClone);
        mesh->MaterialInstance(0)->color = newcolor;
        // The ghost is the body's outline: the parts below its shape (face, accessory)
        // stay hidden.
        for (Node* part : mesh->node().children())
            part->SetActive(false);
    }
    if (node().childCount() > 1)
        if (auto* figure = node().child(1).Get<SkinnedMeshRenderer>())
            figure->MaterialInstance(0)->color = newcolor;
}

// --- Lives --------------------------------------------------------------------------

void PlayerBehavior::HP(int value) {
    hp = value;
    // Icons from the new count upwards lose their child 0 while the icon node stays, which keeps
    // index and life in step. With three icons, a count of 2 hides the picture of icon 2; a
    // negative count hides them all.
    if (Node* bar = healbar.get())
        for (int i = hp < 0 ? 0 : hp; i < maxhp && i < bar->childCount(); ++i)
            if (bar->child(i).childCount() > 0) bar->child(i).child(0).SetActive(false);
    if (hp <= 0 && isRun_) {
        isRun_ = false;
        ending_ = Ending::GameOver;
        StopRun();
        EndAnimation("isFall");
        if (Score* s = Score::instance()) s->OnOpenOverPanel();
        if (ListAudio* audio = listaudio.get()) audio->OnGameOver();
        if (RunFeedback* fx = RunFeedback::instance()) fx->OnGameOver(RunScore(), RunGems());
        if (FeverMeter* f = FeverMeter::instance()) SwitchOff(&f->node());
        SwitchOff(btnpause.get());
        SwitchOff(bodyClone.get());
    }
    Vibrate();
}

// --- Contacts ------------------------------------------------------------------------

void PlayerBehavior::OnContactBegin(const Contact& contact) {
    Node& other = contact.other.node();
    if (other.CompareTag(kBlock)) OnBlock(other);
}

void PlayerBehavior::OnBlock(Node& block) {
    ListAudio* audio = listaudio.get();
    if (fever) {
        if (audio) audio->OnBlockBreak();
        StartSequence(StartBreakBlock(block.ref()));
        return;
    }
    if (audio) audio->OnHit();
    if (RunFeedback* fx = RunFeedback::instance()) fx->OnHit(node().position() + Vec3(0, 1, 0));
    // HP may end the run, so the lives are tested again after it. From 3 lives, the first two hits
    // leave 2 and 1 and knock the runner back; the third leaves 0 and the end is already handled.
    HP(hp - 1);
    if (hp > 0) {
        // Cleared only while the run goes on; on the last hit HP has already handed the unreset
        // score to the end card.
        if (Score* s = Score::instance()) s->Stack(0);
        if (Animator* a = animator()) a->SetTrigger("isFall");
        if (PlayerMove* move = PlayerMove::instance()) StartSequence(move->PlayerMoveBack());
    }
    if (FeverMeter* f = FeverMeter::instance()) f->feverStack(0);
}

Sequence PlayerBehavior::StartBreakBlock(NodeRef other) {
    // The colliders go at once so that the character can run through, while the block itself stays
    // for another half second.
    if (Node* block = other.get())
        for (Collider* c : block->GetAll<Collider>())
            scene().Destroy(*c);
    if (blockbreak) {
        Node& fx = scene().Instantiate(*blockbreak, node().position(), node().rotation());
        if (Node* block = other.get()) TakeColours(*block, fx);
        scene().Destroy(fx, 1);
    }
    co_await WaitSeconds(0.5f);
    // The block is looked up again because it may have been destroyed during the wait; the
    // reference then gives null.
    if (Node* block = other.get()) scene().Destroy(*block);
}

void PlayerBehavior::OnTriggerEnter(Collider& other) {
    Node& volume = other.node();
    if (volume.CompareTag(kGem))
        OnGem(volume);
    else if (volume.CompareTag(kFinish))
        OnFinish();
    else if (volume.CompareTag(kStack))
        OnStack();
    else if (volume.CompareTag(kGravity))
        OnGravity(other);
}

void PlayerBehavior::OnGem(Node& gem) {
    if (Gem* wallet = Gem::instance()) {
        wallet->AddLength(1);  // saturates: the wallet never wraps around
        wallet->bonus += 1;
    }
    if (ParticleEffect* fx = gemcollect.get()) fx->Play();
    scene().Destroy(gem);
    if (ListAudio* audio = listaudio.get()) audio->OnGemCollect();
    Vibrate();
}

void PlayerBehavior::OnFinish() {
    if (!isRun_) return;
    if (ListAudio* audio = listaudio.get()) audio->OnFinish();
    isRun_ = false;
    ending_ = Ending::Finish;
    Score* score = Score::instance();
    if (score) SwitchOff(&score->node());
    if (Animator* a = animator()) {
        a->SetTrigger("Finish");
        a->SetBool("isRun", false);
    }
    StopRun();
    if (Gem* wallet = Gem::instance()) wallet->OnFinishPanel();
    if (FeverMeter* f = FeverMeter::instance()) SwitchOff(&f->node());
    SwitchOff(btnpause.get());
    SwitchOff(healbar.get());
    if (score) score->OnFinishPanel();
    StartSequence(MoveCamera());
}

void PlayerBehavior::OnStack() {
    if (Ground* ground = Ground::instance()) ground->SetNextBlock();
    if (Score* s = Score::instance()) s->Stack(s->Stack() + 1);
    if (!fever) {
        if (FeverMeter* f = FeverMeter::instance()) f->feverStack(f->feverStack() + 1);
        if (ListAudio* audio = ListAudio::instance()) audio->OnBlock();
    }
}

void PlayerBehavior::OnGravity(Collider& volume) {
    // This flag also frees the height in Update. It must change together with the body's
    // useGravity, or Update would hold the height at 0 against the fall.
    gravity = !gravity;
    if (auto* rb = node().Get<Rigidbody>()) rb->useGravity = gravity;
    scene().Destroy(volume);  // the same volume cannot switch twice
}

Sequence PlayerBehavior::MoveCamera() {
    Node* cam = camTrans.get();
    if (!cam) co_return;
    // Both goals are fixed once, from where the camera stands at the finish; computed inside the
    // loop they would move away with it.
    Vec3 newpos = cam->position() + Vec3(0, 0, 2);
    Quat newrot = cam->rotation() * Euler(-10, -120, 0);
    while (!(PositionsEqual(cam->position(), newpos) && RotationsEqual(cam->rotation(), newrot))) {
        float d = clock().deltaTime();
        // Update no longer applies the shape once the run has ended, so the character is eased
        // back to its normal size here.
        node().SetLocalScale(Lerp(node().localScale(), Vec3(1), d * 3));
        if (Node* b = body.get()) b->SetLocalScale(Lerp(b->localScale(), Vec3(1), d * 3));
        cam->SetPosition(MoveTowards(cam->position(), newpos, 2 * d));
        cam->SetRotation(Nlerp(cam->rotation(), newrot, d * 3));
        co_await NextFrame();
        if (!(cam = camTrans.get())) co_return;
    }
}

// --- The ghost ------------------------------------------------------------------------

void BodyClone::Show(const MaterialRef& material) {
    if (node().childCount() == 0) return;
    if (auto* mesh = node().child(0).GetInChildren<MeshRenderer>()) mesh->SetMaterial(material);
}

void BodyClone::ResetColorMesh() {
    Show(triggerEmpty);
}

void BodyClone::OnContactBegin(const Contact& contact) {
    if (contact.other.node().CompareTag(kBlock)) Show(isTrigger);
}

void BodyClone::OnContactEnd(const Contact& contact) {
    if (contact.other.node().CompareTag(kBlock)) Show(triggerEmpty);
}

// The ghost model (child 0) is scaled by 100 x (1, sizeZ, sizeY) with its x along the
// track, y across and z up; the ghost node is scaled by 0.01 and turned with the block's
// slot (x across, y up, z along). The box follows the model so the ghost touches exactly
// what the character would.
void BodyClone::Start() {
    box_ = node().Get<BoxCollider>();
}

void BodyClone::FixedUpdate() {
    BoxCollider* box = box_.get();
    if (!box || node().childCount() == 0) return;
    Vec3 s = node().child(0).localScale();
    // With sizeY_ 2 the model's scale is (100, 50, 200) and the box becomes (100, 400, 200); the
    // node's 0.01 makes that 1 across, 4 high and 2 along.
    box->size = Vec3(2 * s.y, 2 * s.z, 2 * s.x);
    box->center = Vec3(0, s.z, 0);
}

}  // namespace Project::Player
