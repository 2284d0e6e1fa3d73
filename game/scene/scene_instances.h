// The single instances of one loaded game scene, taken together, so that a second scene (a
// race's ghost run, stepped beside the player's) can be made current for its own frame and
// the player's made current again after it. Each component still sets and clears its own
// instance as it comes and goes; this only saves and restores the set.
#pragma once

namespace Project::Flow {
class GameManager;
}  // namespace Project::Flow
namespace Project::Feedback {
class ListAudio;
class Vibration;
}  // namespace Project::Feedback
namespace Project::Track {
class PlaneScroll;
class Ground;
}  // namespace Project::Track
namespace Project::Scoring {
class Score;
class Gem;
}  // namespace Project::Scoring
namespace Project::Player {
class FeverMeter;
}  // namespace Project::Player
namespace Project::Customize {
class PlayerCustomize;
}  // namespace Project::Customize
namespace Project::Player {
class PlayerMove;
class PlayerBehavior;
}  // namespace Project::Player

namespace Project::SceneData {

struct SceneInstances {
    Flow::GameManager* manager = nullptr;
    Feedback::ListAudio* audio = nullptr;
    Feedback::Vibration* vibrate = nullptr;
    Track::PlaneScroll* scroll = nullptr;
    Track::Ground* ground = nullptr;
    Scoring::Score* score = nullptr;
    Scoring::Gem* gem = nullptr;
    Player::FeverMeter* fever = nullptr;
    Customize::PlayerCustomize* shop = nullptr;
    Player::PlayerMove* move = nullptr;
    Player::PlayerBehavior* player = nullptr;

    /// The instances that are current now.
    static SceneInstances Current();
    /// Makes these the current instances.
    void MakeCurrent() const;
};

/// Makes `instances` current for the life of the guard, then puts back those it found.
class CurrentInstancesGuard {
  public:
    explicit CurrentInstancesGuard(const SceneInstances& instances)
        : saved_(SceneInstances::Current()) {
        instances.MakeCurrent();
    }
    ~CurrentInstancesGuard() { saved_.MakeCurrent(); }
    CurrentInstancesGuard(const CurrentInstancesGuard&) = delete;
    CurrentInstancesGuard& operator=(const CurrentInstancesGuard&) = delete;

  private:
    SceneInstances saved_;
};

}  // namespace Project::SceneData
