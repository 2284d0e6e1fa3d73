// The JSON summary that --summary prints at the end of a run.
#pragma once

#include <nlohmann/json.hpp>

#include "app/session.h"

namespace Project::App {

/// "finish", "gameover", "fall" once a run has ended that way, else "running".
std::string Outcome();
bool RunEnded();

nlohmann::ordered_json Summarize(const Session& session, long frames, int levelAtStart);

}  // namespace Project::App
