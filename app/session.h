// Session: everything one process of the game needs, opened from the command line options:
// the settings store in the data dir, the data assets, the runtime and the scene runner.
// Opening refuses bad data with one clear message instead of running with it.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "app/options.h"
#include "app/tell.h"
#include "engine/runner.h"
#include "game/scene/game_scene.h"

namespace Project::App {

struct Session {
    std::unique_ptr<Engine::SettingsStore> store;  // the data dir's; null on a device store
    Engine::SettingsStore* kept = nullptr;         // the data dir's or the device's store
    // A race or a track of the day plays on a copy of the kept store (with the track's level),
    // which nothing writes back.
    std::unique_ptr<Engine::SettingsStore> trackStore;
    std::optional<Options::Track> track;  // the track of a race or of the day, when one plays
    std::string trackRefused;  // why the race's track cannot be played here; empty when it can
    std::unique_ptr<Engine::AssetSource> assets;
    SceneData::GameData data;
    std::unique_ptr<Engine::Runtime> runtime;
    std::unique_ptr<Engine::Runner> runner;
};

struct OpenResult {
    std::unique_ptr<Session> session;
    std::string error;   // why the session could not be opened
    std::string notice;  // something the player should know (a store moved aside)
};

/// Opens the store, reads and validates the data assets and loads the game scene. The store
/// is `deviceStore` where the device keeps one of its own (a browser's localStorage; it must
/// outlive the session), else the settings file of the data dir.
OpenResult OpenSession(const Options& options, Engine::SettingsStore* deviceStore = nullptr);

/// Why the game may not write `file` (named by the option `flag`: a recording, a screenshot):
/// it is, or would become, one of the files that the settings store keeps in the data dir,
/// and writing it would destroy a player's progress. Empty when the file is free to write.
std::string OwnFileFault(const std::string& flag, const std::string& file, const Options& o);

/// The fault of the data dir's store when a setting could not be written (and so is lost);
/// none while every write went through, and always on a device's store.
std::optional<std::string> StoreWriteError(const Session& session);

}  // namespace Project::App
