// GameManager: starts every run. At scene start it reads the stored level number, picks the
// level's parameters from the catalogue, hands them to the track and the runner and lets
// the track build itself; IsPlay starts the run and IsStop stops it.
//
// SceneRestart: reloads the active scene, the one way out of a run.
#pragma once

#include "engine/node.h"
#include "engine/ui.h"
#include "game/data/level.h"

namespace Project::SceneData {
struct SceneInstances;
}  // namespace Project::SceneData

namespace Project::Flow {

class GameManager : public Engine::Component {
  public:
    static GameManager* instance() { return instance_; }

    // Scene settings.
    const Data::LevelAble* levels = nullptr;
    Engine::Ref<Engine::Label> levelText;

    /// Starts the run (the play button calls it).
    void IsPlay();
    /// Stops the runner and the track's speed pulse.
    void IsStop();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    void LoadLevel(const Data::Level& level);
    friend struct SceneData::SceneInstances;  // swaps the instance with another scene's
    inline static GameManager* instance_ = nullptr;
};

class SceneRestart : public Engine::Component {
  public:
    /// Reloads the active scene; everything but the settings store starts afresh.
    void OnRestartScene();
};

}  // namespace Project::Flow
