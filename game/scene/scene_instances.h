// The single instances of one loaded game scene, taken together, so that a second scene (a
// race's ghost run, stepped beside the player's) can be made current for its own frame and
// the player's made current again after it. Each component still sets and clears its own
// instance as it comes and goes; this only saves and restores the set.
#pragma once

namespace Project {
class GameManager;
}
namespace Project::Game {
class ListAudio;
class Virbrate;
class PlaneScroll;
class Ground;
}  // namespace Project::Game
namespace Project::UI {
class Score;
class Gem;
class Fear;
class PlayerCustomize;
}  // namespace Project::UI
namespace Project::Player {
class PlayerMove;
class PlayerBehavior;
}  // namespace Project::Player

namespace Project::Game {

struct SceneInstances {
    GameManager* manager = nullptr;
    ListAudio* audio = nullptr;
    Virbrate* vibrate = nullptr;
    PlaneScroll* scroll = nullptr;
    Ground* ground = nullptr;
    UI::Score* score = nullptr;
    UI::Gem* gem = nullptr;
    UI::Fear* fever = nullptr;
    UI::PlayerCustomize* shop = nullptr;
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

}  // namespace Project::Game
