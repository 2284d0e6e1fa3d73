// Races and the track of the day.
//
// A race plays the track of a shared run (its seed and its level) with the sender's run
// beside the player's: a second game scene of its own (its own runtime, store, clock and
// random source) stepped from the recording in the same process, frame by frame, so the
// ghost is exactly the sender's run, hits, shape changes and fever included. The ghost's run
// starts when the player's does and keeps to the player's game time from then on.
//
// The track of the day is a seed and a level drawn from the date alone, so that everyone who
// plays on a day plays the same track, offline. Both play on a copy of the store: the stored
// level, the wallet and the shop are never touched. The day's best score and the streak of
// consecutive days played are kept under keys of their own.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/options.h"
#include "app/share_link.h"
#include "engine/runner.h"
#include "game/data/level.h"
#include "game/scene/game_scene.h"
#include "game/scene/scene_instances.h"
#include "platform/frame_driver.h"

namespace Project::App {

struct Session;

/// A check of a level's parameters, so that a race refuses a link made with another
/// catalogue rather than play another track.
uint32_t LevelCheck(const Data::Level& level);

/// The track of the day `date` (YYYY-MM-DD): its seed and a stored level of the catalogue.
Options::Track DailyTrack(const std::string& date, const Data::LevelAble& levels);

/// The player's local calendar day, as YYYY-MM-DD.
std::string LocalDate();

/// How a run of a race went, as the result card and the summary show it.
struct RunFigures {
    std::string outcome = "running";
    int score = 0;
    double distance = 0;  ///< units run while the run was on
    double time = 0;      ///< game seconds from the start of the run to its end (or now)
    bool started = false;
    bool ended = false;
};

/// Follows the run of the scene whose instances are current, frame by frame.
class FigureTracker {
  public:
    void Note(const Engine::Runtime& runtime);
    const RunFigures& figures() const { return figures_; }

  private:
    RunFigures figures_;
    double startedAt_ = 0;
    Engine::Vec3 last_{0, 0, 0};
};

/// The sender's run, played again beside the player's.
class GhostRun {
  public:
    /// Loads the game scene of `run` on a store of its own. The player's instances stay
    /// current.
    /// `drawn`: the player's scene is drawn, so the ghost is too (its figure poses).
    GhostRun(const SharedRun& run, const SceneData::GameData& data,
             const Engine::AssetSource& assets, bool drawn);
    ~GhostRun();

    /// Steps the ghost's frames up to where the player is: all of its frames before its run
    /// starts, then as long as its run's game time is behind `playerRunTime` (the player's
    /// run has started), or to its end (`toTheEnd`).
    void Follow(bool playerStarted, double playerRunTime, bool toTheEnd);

    const RunFigures& figures() const { return tracker_.figures(); }
    const SharedRun& run() const { return run_; }
    /// The ghost's scene, for drawing; its instances are current only inside Follow.
    Engine::Runner& runner() { return *runner_; }
    const SceneData::SceneInstances& instances() const { return instances_; }
    /// The ghost's runner as it is drawn: its body, which carries its shape; null when its
    /// scene has none.
    const Engine::Node* Body() const;

  private:
    bool StepOne();

    SharedRun run_;
    Engine::MemorySettingsStore store_;
    std::unique_ptr<Engine::Runtime> runtime_;
    std::unique_ptr<Engine::Runner> runner_;
    std::ostringstream faults_;  // taps that the ghost's scene could not carry out
    std::unique_ptr<Platform::FrameDriver> driver_;
    SceneData::SceneInstances instances_;
    size_t next_ = 0;
    long lastFrame_ = 0;
    FigureTracker tracker_;
};

/// The result card of a race: who won, a small table of the two runs (a heading row, then
/// score, distance, time and outcome, each with the player's figure and the friend's) and
/// the margin, the player's figures less the friend's.
struct ResultCard {
    std::string title;
    std::vector<std::array<std::string, 3>> rows;
    std::string margin;
};
ResultCard ResultOf(const RunFigures& player, const RunFigures& ghost);

/// The challenge card's text for the run `run` of a friend: level, score, body.
std::string ChallengeText(const SharedRun& run);

/// "player", "ghost" or "tie": a finished run beats one that is not; between two finished
/// runs the higher score wins, then the shorter time; between two that did not finish, the
/// longer distance, then the higher score.
std::string Winner(const RunFigures& player, const RunFigures& ghost);

/// What a race or a track of the day adds to a process of the game: the ghost, the figures
/// of both runs, and the day's record once the run has ended.
class Challenge {
  public:
    /// `race`: the run raced (none for a track of the day alone). `kept`: the store that
    /// outlives the run (the data dir's or the device's), where the day's record goes.
    Challenge(const Options& options, Session& session, std::optional<SharedRun> race,
              Engine::SettingsStore& kept);

    /// After each of the player's frames.
    void AfterFrame();
    /// The player's run has ended.
    void RunEnded();
    /// Adds "race" and "daily" to the summary.
    void AddTo(nlohmann::ordered_json& summary) const;

    GhostRun* ghost() { return ghost_.get(); }
    const RunFigures& player() const { return player_.figures(); }

  private:
    const Options options_;
    Session& session_;
    Engine::SettingsStore& kept_;
    std::unique_ptr<GhostRun> ghost_;
    FigureTracker player_;
    bool recorded_ = false;
    int best_ = 0, streak_ = 0;
};

/// The part of recording `r` from frame `first` on, renumbered from 1, as the recording of a
/// process that started there with `seed` (a run of fresh runs starts as a new process).
Platform::ScriptParse RunFrom(const Platform::ScriptParse& r, long first, uint64_t seed);

/// Reads `text`, a link or the name of a file that holds one. Empty `error` when it holds a
/// run that can be raced.
LinkRead ReadRace(const std::string& text);

/// The shared run of the run just played in `session`: its recording (as --record writes
/// it), the level it started on, the body, how it ended.
SharedRun ShareOf(const Session& session, const Platform::ScriptParse& recording, int level,
                  const std::string& outcome, int score, const std::string& daily);

/// Reads the link of --race and sets the track it names into `o`. None after one line on
/// `err` when the link cannot be raced: the game then plays as it would without it.
std::optional<SharedRun> TakeRace(Options& o, std::ostream& err);

class GameLoop;
/// The link of the run played so far in `loop`, after the page's address `base` (empty: the
/// default). None with the reason in `error` when its recording cannot be read back.
std::optional<std::string> ShareLink(const Options& o, const Session& s, const GameLoop& loop,
                                     const std::string& base, std::string& error);

/// Prints the link of the run just played (--share) on `out`. False after one line on `err`.
bool PrintShareLink(const Options& o, const Session& s, const GameLoop& loop, std::ostream& out,
                    std::ostream& err);

/// The page's address that a link starts with when none is given.
inline constexpr const char* kDefaultShareUrl = "http://127.0.0.1:8080/";

}  // namespace Project::App
