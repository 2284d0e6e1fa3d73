// The JSON summary that --summary prints at the end of a run, and the record of the runs
// played in one process.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/session.h"

namespace Project::App {

/// "finish", "gameover", "fall" once the current run has ended that way, else "running".
std::string Outcome();
bool RunEnded();

/// The runs of one process, each with its level, how it ended, score, gem bonus and lives.
class RunLog {
  public:
    struct Run {
        int level = 0;
        std::string outcome = "running";
        int score = 0, bonus = 0, lives = 0;
        int wallet = 0;  // the stored wallet once the run has ended
        int owned = 0;   // owned bodies once the run has ended
    };

    /// A run starts on the stored level `level`, in the place of one that was left before it
    /// ended.
    void Begin(int level);
    /// The current run has ended: takes its outcome and figures from the game and `store`.
    void End(const Engine::SettingsStore& store);
    int ended() const { return ended_; }
    const std::vector<Run>& runs() const { return runs_; }

  private:
    std::vector<Run> runs_;
    int ended_ = 0;
};

nlohmann::ordered_json Summarize(const Session& session, long frames, const RunLog& runs,
                                 bool withRuns);

/// The summary as one line of JSON text. Text that is not UTF-8 (a stored key or string is
/// whatever bytes the store holds) is written as U+FFFD.
std::string DumpSummary(const nlohmann::ordered_json& summary);

}  // namespace Project::App
