#include "app/summary.h"

#include <cmath>

#include "game/player/player_move.h"
#include "game/track/ground.h"

namespace Project::App {

using namespace Engine;

namespace {

// Four decimals keep the summary readable and stable across runs.
double Round(double v) { return std::round(v * 1e4) / 1e4; }

nlohmann::ordered_json Vector(Vec3 v) { return {Round(v.x), Round(v.y), Round(v.z)}; }

}  // namespace

std::string Outcome() { return "running"; }
bool RunEnded() { return Outcome() != "running"; }

nlohmann::ordered_json Summarize(const Session& s, long frames, int levelAtStart) {
    const Runtime& rt = *s.runtime;
    auto* move = Player::PlayerMove::instance();
    auto* ground = Game::Ground::instance();
    nlohmann::ordered_json j;
    j["outcome"] = Outcome();
    j["level"] = levelAtStart;
    j["frames"] = frames;
    j["gameTime"] = Round(rt.time.time());
    j["speed"] = move ? Round(move->Speed()) : 0.0;
    j["waypointsLeft"] = move ? move->listpos.size() : 0;
    j["segments"] = ground ? ground->node().childCount() : 0;
    j["position"] = move ? Vector(move->node().position()) : nlohmann::ordered_json::array();
    j["log"] = rt.log.Lines();
    return j;
}

}  // namespace Project::App
