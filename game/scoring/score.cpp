#include "game/scoring/score.h"

#include <charconv>
#include <string>

#include "engine/runtime.h"
#include "engine/time.h"
#include "game/base/keys.h"
#include "game/flow/game_manager.h"
#include "game/scoring/gem.h"
#include "game/ui/control_ui_panel.h"

namespace Project::Scoring {

using namespace Engine;

std::optional<HighScoreRecord> ReadHighScore(const SettingsStore& store) {
    if (!store.HasKey(Base::StoreKey::kHighscore)) return std::nullopt;
    std::string stored =
        store.GetString(Base::StoreKey::kHighscore);  // an integer there reads as ""
    size_t comma = stored.find(',');
    HighScoreRecord record;
    record.scoreText = stored.substr(0, comma);
    if (comma != std::string::npos) {
        size_t end = stored.find(',', comma + 1);
        record.gemsText =
            stored.substr(comma + 1, end == std::string::npos ? end : end - comma - 1);
    }
    const char* first = record.scoreText.data();
    const char* last = first + record.scoreText.size();
    auto [end, err] = std::from_chars(first, last, record.score);
    if (record.scoreText.empty() || err != std::errc() || end != last) return std::nullopt;
    return record;
}

void Score::Stack(int value) {
    stack = value;
    if (Label* label = scoretext.get()) label->text = std::to_string(stack);
    StartSequence(AnimScore());
}

// Every bounce shares `time_`: a new one sets it back to 0 and each running one adds the
// frame delta, so overlapping bounces run the clock faster. The clamp lands the clock on d
// exactly, so a bounce ends on the step after the one that showed curve time 1.
Sequence Score::AnimScore() {
    time_ = 0;
    const float d = 1 / speed;
    for (;;) {
        if (time_ == d) co_return;
        time_ = Clamp(time_ + clock().deltaTime(), 0.0f, d);
        node().SetLocalScale(Vec3(1, sizeY.Evaluate(time_ * speed), 1));
        co_await NextFrame();
    }
}

Button* Score::restartButton() const {
    Label* label = btntext.get();
    Node* holder = label ? label->node().parent() : nullptr;
    return holder ? holder->Get<Button>() : nullptr;
}

void Score::OnOpenOverPanel() {
    if (Button* restart = restartButton()) {
        restart->AddListener([self = Ref<Score>(this)] {
            if (self) self->OnRestartScene();
        });
    }
    if (Label* label = scoretext.get()) label->node().SetActive(false);
    if (Label* label = overtext.get()) {
        label->text = "Game Over!!!";
        label->node().SetActive(true);
    }
    if (Ui::ControlUIPanel* panel = node().Get<Ui::ControlUIPanel>()) panel->OnButtonOpen();
    UpdateHighScore();
}

void Score::OnFinishPanel() {
    Button* next = btnNext ? btnNext->Get<Button>() : nullptr;
    if (next) {
        next->AddListener([gem = Ref<Gem>(Gem::instance())] {
            if (gem) gem->IncreaseGem();
        });
    }
    SettingsStore& store = runtime().store();
    store.SetInt(Base::StoreKey::kLevel, SaturatingAdd(store.GetInt(Base::StoreKey::kLevel, 0), 1));
    if (Label* label = overtext.get()) label->text = "Score: " + std::to_string(stack);
    UpdateHighScore();
}

// Only a strictly greater score replaces the record; the gems stored with it are this
// run's, replaced together with the score.
void Score::UpdateHighScore() {
    SettingsStore& store = runtime().store();
    if (std::optional<HighScoreRecord> record = ReadHighScore(store);
        record && stack <= record->score)
        return;
    Gem* gem = Gem::instance();
    int bonus = gem ? gem->bonus : 0;
    store.SetString(Base::StoreKey::kHighscore,
                    std::to_string(stack) + "," + std::to_string(bonus));
}

void Score::OnRestartScene() {
    Label* label = btntext.get();
    Node* holder = label ? label->node().parent() : nullptr;
    if (Flow::SceneRestart* scene = holder ? holder->Get<Flow::SceneRestart>() : nullptr)
        scene->OnRestartScene();
}

}  // namespace Project::Scoring
