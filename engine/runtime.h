// Runtime: the services that outlive a scene load (clock, input, random source, debug log,
// settings store, data assets), and the requests that a scene makes of whoever runs it
// (load a scene by build index, stop on a data error). There are no hidden globals: the
// runtime reaches components through their scene.
#pragma once

#include <optional>
#include <string>

#include "engine/assets.h"
#include "engine/host.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/media.h"
#include "engine/random.h"
#include "engine/store.h"
#include "engine/time.h"

namespace Engine {

class Runtime {
  public:
    Runtime(SettingsStore& store, const AssetSource& assets) : store_(&store), assets_(&assets) {}

    Time time;
    Input input;
    Random random;
    Log log;
    Haptics haptics;
    Audio audio;
    /// Texts shown for whoever runs the scenes, and what the scenes ask of them.
    Host host;

    /// Whether something draws the scenes (a window, a page). Headless it stays false, so
    /// work done only for the picture (posing a character, spinning a gem) can be skipped.
    bool drawn = false;

    SettingsStore& store() const { return *store_; }
    const AssetSource& assets() const { return *assets_; }

    /// Build index of the scene that runs now.
    int activeSceneIndex() const { return activeScene_; }
    /// Asks for the scene with `index` to replace the current one at the end of the frame.
    void LoadScene(int index) { pendingLoad_ = index; }
    std::optional<int> pendingLoad() const { return pendingLoad_; }

    /// Reports scene or asset data that the game cannot run with. The first report is kept;
    /// whoever runs the frames stops with it (the executable prints it and exits with 2).
    void ReportDataError(std::string message) {
        if (!dataError_) dataError_ = std::move(message);
    }
    const std::optional<std::string>& dataError() const { return dataError_; }

  private:
    friend class Runner;
    SettingsStore* store_;
    const AssetSource* assets_;
    int activeScene_ = 0;
    std::optional<int> pendingLoad_;
    std::optional<std::string> dataError_;
};

}  // namespace Engine
