/*
 * Replays the run that a link carries in a second engine beside the player's, and compares the
 * two. The game finds its components through the current scene instances, so GhostRun makes its
 * own current while it steps and then puts the player's back. FigureTracker measures both runs by
 * the same rules, Challenge lets the ghost catch up after the player's frame, and Winner and
 * ResultOf turn the figures into a verdict. The rest goes between links and runs: TakeRace reads a
 * link into a track to play, and ShareLink cuts the current run out of the loop's recording and
 * packs it.
 */
#include "app/race.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/game_loop.h"
#include "app/race_options.h"
#include "app/session.h"
#include "app/summary.h"
#include "app/tell.h"
#include "app/track.h"
#include "engine/data_text.h"
#include "engine/message.h"
#include "game/base/keys.h"
#include "game/player/player_behavior.h"
#include "game/player/player_move.h"
#include "game/scoring/score.h"
#include "game/ui/menu.h"
#include "game/ui/share_cards.h"

namespace Project::App {

using Json = nlohmann::ordered_json;
using Player::PlayerBehavior;

namespace {

// Rounds to hundredths, halves away from zero: 0.125 becomes 0.13. The ranking by distance uses it
// as well as the summary.
double Round2(double v) {
    return std::round(v * 100) / 100;
}

Json FiguresJson(const RunFigures& f) {
    return {{"outcome", f.outcome},
            {"score", f.score},
            {"distance", Round2(f.distance)},
            {"time", Round2(f.time)}};
}

// A finished run ranks above one that did not finish; a run's rank among its own kind is
// given by Winner.
int Compare(double a, double b) {
    // Bools come in as 1 and 0, so true ranks above false.
    return a > b ? 1 : a < b ? -1 : 0;
}

// Presses the menu's play button, as --play does for the recorded run.
void PressPlay(const Engine::Scene& scene) {
    // Does nothing when the scene has no such node or the node has no play button on it.
    Engine::Node* play = scene.Find("BtnPlay");
    if (auto* button = play ? play->Get<Ui::ButtonPlay>() : nullptr) button->OnButtonClick();
}

}  // namespace

// Makes frame `first` of a recording frame 1 of a new one: with first = 301, frame 301 becomes 1
// and 420 becomes 120. Earlier input and deltas are dropped. The seed replaces the header's,
// because a later run draws its own.
Platform::ScriptParse RunFrom(const Platform::ScriptParse& r, long first, uint64_t seed) {
    Platform::ScriptParse out;
    out.header = r.header.value_or(Platform::RecordingHeader{});
    out.header->seed = seed;
    const auto renumber = [first](long frame) { return frame - first + 1; };
    // A size set before the cut still holds at the cut, so it moves into the header. This relies
    // on visiting the frames in ascending order, which leaves the latest size at or before `first`
    // there.
    for (const auto& [frame, screen] : r.screens) {
        if (frame <= first) {
            out.header->screenWidth = screen.width;
            out.header->screenHeight = screen.height;
        } else {
            out.screens[renumber(frame)] = screen;
        }
    }
    for (const auto& [frame, dt] : r.deltas)
        if (frame >= first) out.deltas[renumber(frame)] = dt;
    for (Platform::InputEvent e : r.events)
        if (e.frame >= first) {
            e.frame = renumber(e.frame);
            out.events.push_back(e);
        }
    // A recording that ends before `first` would give a negative length; it becomes 0.
    if (r.lastFrame) out.lastFrame = std::max(0L, renumber(*r.lastFrame));
    return out;
}

// Call it after a frame, with the measured run's instances current, since it looks the player up
// through them. Nothing counts until the player runs, and the figures freeze once the run has
// ended.
void FigureTracker::Note(const Engine::Runtime& rt) {
    if (figures_.ended) return;
    PlayerBehavior* player = PlayerBehavior::instance();
    Player::PlayerMove* move = Player::PlayerMove::instance();
    if (!player || !move) return;
    const Engine::Vec3 at = move->node().position();
    // The first running frame only sets the starting point, so its distance and time are both 0.
    if (!figures_.started) {
        if (!player->isRun()) return;
        figures_.started = true;
        startedAt_ = rt.time.time();
        last_ = at;
    }
    // Only movement along x and z counts, so jumping adds no distance. The steps are summed, which
    // measures the path and not the straight line from the start.
    const Engine::Vec3 step = at - last_;
    figures_.distance +=
        std::sqrt(static_cast<double>(step.x) * step.x + static_cast<double>(step.z) * step.z);
    last_ = at;
    figures_.time = rt.time.time() - startedAt_;
    if (auto* score = Scoring::Score::instance()) figures_.score = score->Stack();
    // Tested last, so the frame in which the run ends still adds its step, time and score.
    if (player->ending() != PlayerBehavior::Ending::None) {
        figures_.outcome = Outcome();
        figures_.ended = true;
    }
}

GhostRun::GhostRun(const SharedRun& run, const SceneData::GameData& data,
                   const Engine::AssetSource& assets, bool drawn)
    : run_(run) {
    // A recording without a header is set up with the header defaults.
    const Platform::RecordingHeader h = run_.recording.header.value_or(Platform::RecordingHeader{});
    // The ghost has a store of its own, so the sender's level and body never touch the player's
    // settings. Both go in before the scene loads, so that it starts with them.
    store_.SetInt(Base::StoreKey::kLevel, run_.level);
    if (!run_.body.empty()) store_.SetString(Base::StoreKey::kBody, run_.body);
    runtime_ = std::make_unique<Engine::Runtime>(store_, assets);
    runtime_->random.Seed(h.seed);
    runtime_->input.SetScreen(h.screenWidth, h.screenHeight);
    runtime_->input.SetPlatform(h.platform);
    runtime_->drawn = drawn;
    if (h.cards) runtime_->host.Show(Ui::ShareCards::kCards, "1");
    // The sender raced someone first: their run began on the challenge card, whose Race
    // button started it.
    if (h.challenge) runtime_->host.Show(Ui::ShareCards::kChallenge, "Race");
    // Loading the ghost's scene changes the current instances, so the player's are kept here and
    // made current again below.
    const SceneData::SceneInstances player = SceneData::SceneInstances::Current();
    runner_ = std::make_unique<Engine::Runner>(*runtime_, SceneData::Scenes(data));
    runner_->Load(SceneData::kGameScene);
    driver_ = std::make_unique<Platform::FrameDriver>(*runner_, h.dt, faults_);
    // `next_` only moves forward, so the events must be in frame order. The lambda holds `this`,
    // so the GhostRun must stay at its address.
    driver_->AddProducer([this](long frame, std::vector<Platform::InputEvent>& out) {
        const auto& events = run_.recording.events;
        while (next_ < events.size() && events[next_].frame <= frame)
            out.push_back(events[next_++]);
    });
    instances_ = SceneData::SceneInstances::Current();
    player.MakeCurrent();
    // The replay lasts to the end line or the last event, whichever is later: an end at 600 with
    // an event at 620 gives 620. With neither it is 0, and StepOne refuses the first frame.
    lastFrame_ = run_.recording.lastFrame.value_or(0);
    if (!run_.recording.events.empty())
        lastFrame_ = std::max(lastFrame_, run_.recording.events.back().frame);
}

GhostRun::~GhostRun() {
    // The scene's components hear OnDestroy with their own instances current.
    SceneData::CurrentInstancesGuard current(instances_);
    // The driver was built on the runner, so it goes first.
    driver_.reset();
    runner_.reset();
}

// Null while the ghost's scene has no player.
const Engine::Node* GhostRun::Body() const {
    return instances_.player ? instances_.player->body.get() : nullptr;
}

// Runs the next recorded frame, or returns false without stepping once the recording is used up.
// The screen and the delta are set before Step because they belong to the frame about to run. The
// play button is pressed only after frame 1, when the scene has had its first step.
bool GhostRun::StepOne() {
    const Platform::ScriptParse& r = run_.recording;
    const long frame = driver_->frames() + 1;
    if (frame > lastFrame_) return false;
    if (auto screen = r.screens.find(frame); screen != r.screens.end())
        driver_->SetScreen(screen->second.width, screen->second.height);
    // Set for every frame, so one without a recorded delta returns to the header's instead of
    // keeping the previous frame's.
    auto delta = r.deltas.find(frame);
    driver_->SetDelta(delta != r.deltas.end() ? delta->second : r.header->dt);
    driver_->Step();
    if (frame == 1 && r.header->play && !r.header->autoplay) PressPlay(runner_->scene());
    tracker_.Note(*runtime_);
    return true;
}

// Catches the ghost up with the player, in as many steps as that takes. It first plays through
// everything before its own run starts, then waits there until the player starts. After that it
// steps until its run time reaches the player's: at 0.95 s with steps of 0.02 s and the player at
// 1.00 s, it takes three and stops at 1.01 s. With `toTheEnd` it plays the rest in this one call.
void GhostRun::Follow(bool playerStarted, double playerRunTime, bool toTheEnd) {
    SceneData::CurrentInstancesGuard current(instances_);
    while (!tracker_.figures().ended) {
        const RunFigures& f = tracker_.figures();
        if (f.started && !toTheEnd && (!playerStarted || f.time >= playerRunTime)) break;
        if (!StepOne()) break;
    }
    // Stepping may have changed the instances, so they are saved again before the guard brings the
    // player's back.
    instances_ = SceneData::SceneInstances::Current();
}

namespace {

// Adding 0.0 turns a negative zero into a plain one: -0.04 rounds to -0.0, which would print as
// "-0.0".
std::string Fixed1(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", std::round(v * 10) / 10 + 0.0);
    return text;
}

// Adds only the plus, since a negative number's text carries its own minus. Zero gets a plus as
// well.
std::string Signed(double v, const std::string& text) {
    return (v >= 0 ? "+" : "") + text;
}

}  // namespace

// The margin is the player's figures minus the ghost's, so a negative time means that the player
// was quicker. 350 points, 120.5 m and 14.2 s against 300, 118.0 m and 15.0 s read "By +50 points,
// +2.5 m, -0.8 s".
ResultCard ResultOf(const RunFigures& player, const RunFigures& ghost) {
    ResultCard card;
    const std::string winner = Winner(player, ghost);
    card.title = winner == "tie" ? "A tie!" : winner == "player" ? "You won!" : "Your friend won";
    card.rows = {{"", "You", "Friend"},
                 {"Score", std::to_string(player.score), std::to_string(ghost.score)},
                 {"Distance", Fixed1(player.distance) + " m", Fixed1(ghost.distance) + " m"},
                 {"Time", Fixed1(player.time) + " s", Fixed1(ghost.time) + " s"},
                 {"Outcome", player.outcome, ghost.outcome}};
    const int score = player.score - ghost.score;
    const double distance = Round2(player.distance) - Round2(ghost.distance);
    const double time = Round2(player.time) - Round2(ghost.time);
    card.margin = "By " + Signed(score, std::to_string(score)) + " points, " +
                  Signed(distance, Fixed1(distance)) + " m, " + Signed(time, Fixed1(time)) + " s";
    return card;
}

std::string ChallengeText(const SharedRun& run) {
    // Levels are stored from 0 and shown from 1.
    std::string text = "Your friend scored " + std::to_string(run.score) + " on level " +
                       std::to_string(run.level + 1);
    if (!run.daily.empty()) text += ",\nthe track of " + run.daily;
    if (run.outcome == "finish") text += ",\nand reached the finish";
    if (!run.body.empty()) text += ",\nrunning as " + Engine::Excerpt(run.body, 24);
    return text + ".\nRun the same track beside their ghost.";
}

// Between two finishers the higher score wins, then the shorter time. Between two that did not
// finish the longer distance wins, then the higher score.
std::string Winner(const RunFigures& player, const RunFigures& ghost) {
    const bool pf = player.outcome == "finish", gf = ghost.outcome == "finish";
    int c = Compare(pf, gf);
    if (c == 0 && pf) {
        c = Compare(player.score, ghost.score);
        // The arguments are swapped because less time is better: 14 s for the player against 15 s
        // compares 15 with 14 and gives the player the win.
        if (c == 0) c = Compare(ghost.time, player.time);
    } else if (c == 0) {
        // Distances that agree to the hundredth count as equal, so 50.001 m and 50.004 m are
        // decided by score.
        c = Compare(Round2(player.distance), Round2(ghost.distance));
        if (c == 0) c = Compare(player.score, ghost.score);
    }
    return c > 0 ? "player" : c < 0 ? "ghost" : "tie";
}

Challenge::Challenge(const Options& options, Session& session, std::optional<SharedRun> race,
                     Engine::SettingsStore& kept)
    : options_(options), session_(session), kept_(kept) {
    // The session's data, assets and runtime must already exist, since the ghost is built from
    // them.
    if (race)
        ghost_ = std::make_unique<GhostRun>(*race, session.data, *session.assets,
                                            session.runtime->drawn);
    // Read at the start, so that the summary has the stored values even if no run ends.
    if (!options_.daily.empty()) {
        best_ = kept_.GetInt(Base::StoreKey::kDailyBestPrefix + options_.daily);
        streak_ = kept_.GetInt(Base::StoreKey::kDailyStreak);
    }
}

// The player is measured first, so the ghost follows this frame's time. Once the player's run has
// ended, the ghost plays out the rest of its own in the same call.
void Challenge::AfterFrame() {
    player_.Note(*session_.runtime);
    const RunFigures& p = player_.figures();
    if (ghost_) ghost_->Follow(p.started, p.time, p.ended);
}

// Takes the final figures before using them; measuring a frame twice adds a step of zero. Only the
// first run to end in this process counts for the day.
void Challenge::RunEnded() {
    AfterFrame();
    if (options_.daily.empty() || recorded_) return;
    recorded_ = true;
    const std::string& date = options_.daily;
    const std::string bestKey = Base::StoreKey::kDailyBestPrefix + date;
    const int score = player_.figures().score;
    // A day without a stored best takes the score as it is, instead of comparing it with what
    // GetInt gives for a missing key.
    best_ = kept_.HasKey(bestKey) ? std::max(kept_.GetInt(bestKey), score) : score;
    kept_.SetInt(bestKey, best_);
    const std::string last = kept_.GetString(Base::StoreKey::kDailyLast);
    const long day = DayNumber(date);
    // Without a valid last date, the last day is taken as two days ago: a gap, which starts the
    // streak at 1.
    const long lastDay = IsDate(last) ? DayNumber(last) : day - 2;
    int streak = kept_.GetInt(Base::StoreKey::kDailyStreak);
    // With a streak of 4 last played on day 100, day 101 makes it 5, day 100 leaves it at 4 and
    // day 103 resets it to 1.
    if (day == lastDay + 1)
        ++streak;
    else if (day > lastDay + 1 || streak < 1)
        streak = 1;
    // An earlier day played again keeps the streak as it is.
    if (day >= lastDay) kept_.SetString(Base::StoreKey::kDailyLast, date);
    kept_.SetInt(Base::StoreKey::kDailyStreak, streak);
    streak_ = streak;
}

// Adds "race" only when there is a ghost and "daily" only for a track of the day. The differences
// under "by" are the player's minus the ghost's.
void Challenge::AddTo(Json& summary) const {
    if (ghost_) {
        const RunFigures& p = player_.figures();
        const RunFigures& g = ghost_->figures();
        Json ghost = FiguresJson(g);
        ghost["body"] = ghost_->run().body;
        summary["race"] = {{"level", ghost_->run().level},
                           {"player", FiguresJson(p)},
                           {"ghost", ghost},
                           {"winner", Winner(p, g)},
                           {"by",
                            {{"score", p.score - g.score},
                             {"distance", Round2(p.distance - g.distance)},
                             {"time", Round2(p.time - g.time)}}}};
        if (!ghost_->run().daily.empty()) summary["race"]["daily"] = ghost_->run().daily;
    }
    if (!options_.daily.empty()) {
        const Options::Track t = DailyTrack(options_.daily, session_.data.levels);
        summary["daily"] = {{"date", options_.daily}, {"seed", t.seed},
                            {"level", t.level},       {"score", player_.figures().score},
                            {"best", best_},          {"streak", streak_}};
    }
}

LinkRead ReadRace(const std::string& text) {
    // Text with "#race=" is a link and is never looked up as a file. The length limit keeps a long
    // link without that mark from being tried as a path, and the error code makes a failed lookup
    // answer false instead of throwing.
    std::error_code ec;
    if (text.find("#race=") == std::string::npos && text.size() < 4096 &&
        std::filesystem::exists(text, ec)) {
        Engine::FileText file = Engine::ReadFileCapped(text, kMaxLinkBytes);
        if (!file.text) {
            LinkRead r;
            r.error = "cannot read " + ShownPath(text) + ": " + file.fault;
            return r;
        }
        return ReadLink(*file.text);
    }
    return ReadLink(text);
}

// The check is taken from this session's level data and the body from its store at the time of the
// call.
SharedRun ShareOf(const Session& session, const Platform::ScriptParse& recording, int level,
                  const std::string& outcome, int score, const std::string& daily) {
    SharedRun run;
    run.recording = recording;
    run.level = level;
    run.levelCheck = LevelCheck(session.data.levels.GetLevel(level));
    run.body = session.runtime->store().GetString(Base::StoreKey::kBody);
    run.outcome = outcome;
    run.score = score;
    run.daily = daily;
    return run;
}

// Empty with `refused` untouched means that no race was asked for; empty with `refused` set means
// that the link was turned down and the game plays on without it.
std::optional<SharedRun> TakeRace(Options& o, std::string& refused) {
    if (o.race.empty()) return std::nullopt;
    LinkRead read = ReadRace(o.race);
    // An endless run is turned into a read error, so that both kinds of refusal share one message
    // below.
    if (read.run && read.run->recording.header->endless)
        read = {std::nullopt, "it holds a run of the endless scroller, which has no track to race"};
    if (!read.run) {
        refused = "cannot race this link: " + read.error + "; playing normally";
        return std::nullopt;
    }
    // Copied out before the run is moved away in the return.
    o.raceTrack =
        Options::Track{read.run->recording.header->seed, read.run->level, read.run->levelCheck};
    // The move is spelled out because a member of a local is not moved by itself on return.
    return std::move(read.run);
}

std::optional<std::string> ShareLink(const Options& o, const Session& s, const GameLoop& loop,
                                     const std::string& base, std::string& error) {
    std::string text;
    if (o.recordFile.empty()) {
        text = loop.SharedRecording();
    } else {
        Engine::FileText file = Engine::ReadFileCapped(o.recordFile, Platform::kMaxScriptBytes);
        if (!file.text) {
            error = "cannot share the run: " + ShownPath(o.recordFile) + ": " + file.fault;
            return std::nullopt;
        }
        // The end line is added here to mark how many frames were played, so what has been
        // recorded must have been written to the file before this call.
        text = *file.text + Platform::FormatEnd(loop.frames()) + "\n";
    }
    // The text goes through the input script parser again, so a recording that would not read back
    // makes no link.
    Platform::ScriptParse recording = Platform::ParseInputScript(text, "the run's recording");
    if (!recording.error.empty()) {
        error = "cannot share the run: " + recording.error;
        return std::nullopt;
    }
    // The link holds the current run alone: from the frame its scene was loaded in, which
    // started as a new process would (its own seed, the clocks at 0).
    if (loop.runStartFrame() > 1)
        recording = RunFrom(recording, loop.runStartFrame(), loop.runSeed());
    // With no run logged yet, the level comes from the store and the outcome from the scene as it
    // stands.
    const auto& runs = loop.runs().runs();
    const int level =
        runs.empty() ? s.runtime->store().GetInt(Base::StoreKey::kLevel) : runs.back().level;
    const std::string outcome = runs.empty() ? Outcome() : runs.back().outcome;
    int score = runs.empty() ? 0 : runs.back().score;
    // A run still going has no final score in the log, so the current one is taken if the scene
    // has a score.
    if (runs.empty() || runs.back().outcome == "running")
        if (auto* now = Scoring::Score::instance()) score = now->Stack();
    const SharedRun run = ShareOf(s, recording, level, outcome, score, o.daily);
    return MakeLink(run, base.empty() ? kDefaultShareUrl : base);
}

// The link goes to `out` on a line of its own and a failure only to `err`, so nothing but a link
// is printed on `out`.
bool PrintShareLink(const Options& o, const Session& s, const GameLoop& loop, std::ostream& out,
                    std::ostream& err) {
    std::string error;
    const auto link = ShareLink(o, s, loop, o.shareUrl, error);
    if (!link) {
        Tell(err, error);
        return false;
    }
    out << *link << "\n";
    return true;
}

}  // namespace Project::App
