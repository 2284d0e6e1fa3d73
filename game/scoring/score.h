// Score: the run score (blocks got past since the last hit), shown on a label that bounces
// each time the score is written; the headline of the end panels; the best score, kept in
// the settings store as "highscore" = "<score>,<gems of that run>"; and the restart that
// leaves a run from the end panels.
//
// Its node is a rect node of the interface that also carries the game-over panel's
// ControlUIPanel; the bounce scales that node.
#pragma once

#include <optional>
#include <string>

#include "engine/curve.h"
#include "engine/node.h"
#include "engine/sequence.h"
#include "engine/store.h"
#include "engine/ui.h"

namespace Project::SceneData {
struct SceneInstances;
}  // namespace Project::SceneData

namespace Project::Scoring {

/// The stored best run, as read back from "highscore".
struct HighScoreRecord {
    int score = 0;
    /// The two fields as stored (the second is empty when the comma is missing).
    std::string scoreText;
    std::string gemsText;
};

/// The record in the store. A missing key, or one whose first field is not a decimal
/// integer (optional minus sign, digits only, within 32 bits), counts as no record.
std::optional<HighScoreRecord> ReadHighScore(const Engine::SettingsStore& store);

class Score : public Engine::Component {
  public:
    static Score* instance() { return instance_; }

    // Scene settings.
    /// y scale of the bounce by curve time 0..1 (reads 1 at both ends).
    Engine::Curve sizeY;
    /// The run score during the run.
    Engine::Ref<Engine::Label> scoretext;
    /// The end panels' headline.
    Engine::Ref<Engine::Label> overtext;
    /// The restart button's label; its parent node carries the button and a Flow::SceneRestart.
    Engine::Ref<Engine::Label> btntext;
    /// The finish panel's next button.
    Engine::NodeRef btnNext;
    /// Bounces per second of game time: one bounce lasts 1 / speed seconds.
    float speed = 5;

    /// The run score.
    int Stack() const { return stack; }
    /// Stores the score, shows it and starts a bounce (every write bounces, also 0).
    void Stack(int value);

    /// Game over: the restart button restarts, the score label hides, the headline says
    /// "Game Over!!!", the panel opens, and the best score is updated.
    void OnOpenOverPanel();
    /// Finish: the next button starts the gem count-up, the stored level goes up by one, the
    /// headline shows the score, and the best score is updated.
    void OnFinishPanel();
    /// Reloads the scene through the Scene component beside the restart button.
    void OnRestartScene();

    /// The bounce clock shared by all running bounces, seconds of game time.
    float time() const { return time_; }

    void Awake() override { instance_ = this; }
    void OnDestroy() override {
        if (instance_ == this) instance_ = nullptr;
    }

  protected:
    // The run score ("stack"): blocks got past since the last hit. The best score is the
    // stored "highscore" record, not a counter of its own.
    int stack = 0;

  private:
    Engine::Sequence AnimScore();
    void UpdateHighScore();
    Engine::Button* restartButton() const;

    float time_ = 0;
    friend struct SceneData::SceneInstances;  // swaps the instance with another scene's
    inline static Score* instance_ = nullptr;
};

}  // namespace Project::Scoring
