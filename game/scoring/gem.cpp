#include "game/scoring/gem.h"

#include <string>

#include "engine/runtime.h"
#include "engine/time.h"
#include "game/base/keys.h"
#include "game/feedback/list_audio.h"
#include "game/player/player_behavior.h"
#include "game/scoring/score.h"
#include "game/ui/control_ui_panel.h"

namespace Project::Scoring {

using namespace Engine;

namespace {

void SetText(const Ref<Label>& label, std::string text) {
    if (Label* l = label.get()) l->text = std::move(text);
}

}  // namespace

// --- Gem ----------------------------------------------------------------------------

// The best-score line is drawn only from a record that the high-score update would also
// accept; anything else leaves the label's own text.
void Gem::Start() {
    const SettingsStore& store = runtime().store();
    length = store.GetInt(Base::StoreKey::kGem, 0);
    currentGem_ = length;
    SetText(gemtext, std::to_string(length));
    if (std::optional<HighScoreRecord> record = ReadHighScore(store)) {
        SetText(highscore, "<size=90>" + record->scoreText + "</size> <size=50>+" +
                               record->gemsText + imgGem + "</size>");
    }
}

std::string Gem::PlusLine() const {
    return "+" + std::to_string(bonus) + imgGem;
}

void Gem::UpdateGemUI() {
    SetText(gemtext, std::to_string(Length()));
}

void Gem::OnOverPanel() {
    SetText(gemtext, std::to_string(Length()));
    runtime().store().SetInt(Base::StoreKey::kGem, Length());
    SetText(bonustext, PlusLine());
    if (Label* label = bonustext.get()) label->node().SetActive(true);
}

void Gem::OnFinishPanel() {
    if (Node* panel = panel_finish.get()) panel->SetActive(true);
    SettingsStore& store = runtime().store();
    store.SetInt(Base::StoreKey::kGem, Length());
    SetText(bonus_finish, PlusLine());
    SetText(level_text, "Level " + std::to_string(store.GetInt(Base::StoreKey::kLevel, 0)));
    Player::PlayerBehavior* player = Player::PlayerBehavior::instance();
    int lives = player ? player->HP() : 0;
    if (StartCollect* stars = startcollect.get()) StartSequence(stars->SetStartPoint(lives));
}

void Gem::IncreaseGem() {
    StartSequence(AddGemUI());
}

Sequence Gem::AnimGem() {
    time_ = 0;
    const float d = 1 / speed;
    for (;;) {
        if (time_ == d) co_return;
        time_ = Clamp(time_ + clock().deltaTime(), 0.0f, d);
        float s = scale.Evaluate(time_ * speed);
        node().SetLocalScale(Vec3(s, s, 1));
        co_await NextFrame();
    }
}

// On an interface in screen pixels the icon starts on the bonus line's height, 10 pixels to
// a quarter of the screen width right of the screen's middle.
void Gem::FlyIcon() {
    if (!gemimg) return;
    int width = input().screenWidth();
    int r = runtime().random.Range(10, width / 4);
    Label* line = bonus_finish.get();
    float y = line ? line->node().position().y : 0;
    Vec3 start(static_cast<float>(r + width / 2), y, 0);
    Node& icon = scene().Instantiate(*gemimg, start, Identity(), node().parent());
    GemIMG* flight = icon.Get<GemIMG>();
    if (!flight) return;
    if (node().childCount() > 1) flight->setpos(node().child(1).position());
    StartSequence(flight->MoveGemToIcon());
}

// Counts from the wallet loaded at start up to the wallet now; then the scene restarts.
// currentGem_ stays below length here, so adding 1 cannot overflow.
Sequence Gem::AddGemUI() {
    for (;;) {
        if (currentGem_ < length) {
            FlyIcon();
            co_await WaitRealtime(0.01f);
            ++currentGem_;
            SetText(gemtext, std::to_string(currentGem_));
            StartSequence(AnimGem());
            if (Feedback::ListAudio* audio = Feedback::ListAudio::instance()) audio->OnPlayGemUI();
            co_await NextFrame();
        } else {
            co_await WaitRealtime(0.5f);
            if (Score* score = Score::instance()) score->OnRestartScene();
            co_return;
        }
    }
}

// --- GemIMG -------------------------------------------------------------------------

// Owned by Gem, so the icon checks after each wait that it is still there.
Sequence GemIMG::MoveGemToIcon() {
    Ref<GemIMG> self(this);
    for (;;) {
        if (!self) co_return;
        Node& icon = node();
        if (Distance(icon.position(), setpos_) <= 1) {
            scene().Destroy(icon);
            co_return;
        }
        icon.SetPosition(Lerp(icon.position(), setpos_, 7 * clock().deltaTime()));
        co_await NextFrame();
    }
}

// --- StartCollect ---------------------------------------------------------------------

// Owned by Gem; real-time waits keep the pace whatever the time scale. A row with fewer
// stars than `index` opens the stars it has.
Sequence StartCollect::SetStartPoint(int index) {
    Ref<StartCollect> self(this);
    for (int i = 0; i < index; ++i) {
        if (!self) co_return;
        runtime().log.Write(std::to_string(i));
        if (i < node().childCount())
            if (Ui::ControlUIPanel* star = node().child(i).Get<Ui::ControlUIPanel>())
                star->OnButtonOpen();
        co_await WaitRealtime(0.5f);
        co_await NextFrame();
    }
}

}  // namespace Project::Scoring
