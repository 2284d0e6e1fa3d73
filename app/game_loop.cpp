#include "app/game_loop.h"

#include "app/replay.h"
#include "app/state_hash.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <iostream>
#include <string>
#include <system_error>

#include "engine/data_text.h"
#include "engine/ui.h"
#include "game/base/keys.h"
#include "game/flow/game_manager.h"
#include "game/player/player_behavior.h"
#include "game/track/plane_scroll.h"
#include "game/ui/menu.h"
#include "game/ui/share_cards.h"
#include "platform/input_script.h"

namespace Project::App {

using namespace Engine;
using ::Platform::InputEvent;
using Player::PlayerBehavior;

namespace {

constexpr double kMaxGameSeconds = 600;  // a run that lasts longer ends the process
// A run held paused (or in slow motion) gains little game time; after this much real time it
// ends the process all the same.
constexpr double kMaxRealSeconds = 2 * kMaxGameSeconds;
constexpr double kSettleSeconds = 2;  // real time for the end panels after the last run
constexpr double kMaxDelta = 0.1;     // a stall (a dragged window) does not jump the game ahead
// Frames run at once at most when the page goes out of sight before the pause button is
// pressed: the finger lifted, then the press.
constexpr int kHiddenFrames = 2;

// Presses the scene's play button, as the player would: the menu's play button in the
// game, the start button of the endless scene.
void StartRun(const Engine::Scene& scene) {
    Node* play = scene.Find("BtnPlay");
    if (auto* button = play ? play->Get<Ui::ButtonPlay>() : nullptr) {
        button->OnButtonClick();
        return;
    }
    if (!Track::StartEndless())
        if (Flow::GameManager* manager = Flow::GameManager::instance()) manager->IsPlay();
}

// The nearest-rank percentile `p` (0 to 100) of `values`; 0 when empty.
double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t rank = static_cast<size_t>(std::ceil(p / 100 * static_cast<double>(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

double Round2(double v) {
    return std::round(v * 100) / 100;
}

// A run is on from the play button until its end, and the pause button can take a tap.
bool RunIsOn(const Scene& scene) {
    PlayerBehavior* player = PlayerBehavior::instance();
    if (!player || player->ending() != PlayerBehavior::Ending::None) return false;
    Node* menu = scene.Find("PanelMenu");
    if (menu && menu->activeInHierarchy()) return false;
    Node* pause = scene.Find("BtnPause");
    auto* button = pause && pause->activeInHierarchy() ? pause->Get<Button>() : nullptr;
    return button && button->clickable();
}

// A run is held on its pause panel, and the panel's resume button takes a tap.
bool RunIsPaused(const Scene& scene, const Time& clock) {
    PlayerBehavior* player = PlayerBehavior::instance();
    if (!player || player->ending() != PlayerBehavior::Ending::None) return false;
    if (clock.timeScale() != 0) return false;
    Node* resume = scene.Find("BtnResume");
    auto* button = resume && resume->activeInHierarchy() ? resume->Get<Button>() : nullptr;
    return button && button->clickable();
}

bool IsBackPress(const InputEvent& e) {
    return e.kind == InputEvent::Kind::Key && e.name == "back" && e.down;
}

}  // namespace

// A frame steps its real time in whole milliseconds, the remainder carried into the next
// frame: the game's clock keeps to the real one, and a recording (and a shared link) holds a
// small whole number for each frame's delta instead of the bits of a float.
float GameLoop::WholeMilliseconds(double real) {
    carriedSeconds_ += real;
    const double ms = std::max(0.0, std::round(carriedSeconds_ * 1000));
    carriedSeconds_ -= ms / 1000;
    return static_cast<float>(ms / 1000.0);
}

GameLoop::GameLoop(const Options& options, Session& session, ::Platform::Backend& backend,
                   bool untilClosed, std::ostream& err, ::Platform::ScriptParse script)
    : options_(options),
      session_(session),
      backend_(backend),
      untilClosed_(untilClosed),
      err_(err),
      driver_(*session.runner, options.RunDt(), err),
      pilot_(*session.runner, options.RunDt()),
      script_(std::move(script)),
      replayDeltas_(script_.header.has_value()),
      runSeed_(options.RunSeed()),
      soakSeeds_(options.RunSeed()) {}

GameLoop::~GameLoop() {
    // The ghost's scene goes with the loop; the picture must not show it any longer.
    if (challenge_ && challenge_->ghost()) backend_.ShowCompanion(nullptr);
}

bool GameLoop::Start() {
    const Options& o = options_;
    driver_.AddProducer([this](long frame, std::vector<InputEvent>& out) {
        const std::vector<InputEvent>& events = script_.events;
        while (nextScripted_ < events.size() && events[nextScripted_].frame <= frame)
            out.push_back(events[nextScripted_++]);
    });
    if (!o.recordFile.empty()) {
        if (std::string fault = OwnFileFault("--record", o.recordFile, o); !fault.empty()) {
            Tell(err_, fault);
            return false;
        }
        if (std::string fault = record_.Open(o.recordFile); !fault.empty()) {
            Tell(err_, "cannot write the recording to " + ShownPath(o.recordFile) + ": " + fault);
            return false;
        }
        record_ << ::Platform::FormatHeader(HeaderOf(o)) << "\n";
        driver_.Record(&record_, o.RunDt());
    } else if (o.share || o.cards) {
        shared_ << ::Platform::FormatHeader(HeaderOf(o)) << "\n";
        driver_.Record(&shared_, o.RunDt());
    }
    if (o.autoplay) {
        pilot_.continueAfterRun = o.runs > 1;
        if (o.soak) pilot_.Monkey(10, o.RunSeed());
        // While the page is out of sight the autopilot lets go, as a person's finger is let
        // go, so that the pause can be pressed.
        driver_.AddProducer([this](long frame, auto& events) {
            if (pausePending_)
                pilot_.LetGo(frame, events);
            else
                pilot_.Produce(frame, events);
        });
    }
    driver_.WatchDevice([this](long frame, auto& events) { BackPausesTheRun(frame, events); });
    driver_.AddProducer([this](long frame, auto& out) { TapPauseWhenAllowed(frame, out); });
    return true;
}

bool GameLoop::Frame() {
    const Options& o = options_;
    Runtime& rt = *session_.runtime;
    if (exitCode_ != 0) return false;
    if (o.frames && driver_.frames() >= *o.frames) return false;
    if (!o.frames && !untilClosed_ && stopAt_ >= 0 && rt.time.realtime() >= stopAt_) return false;
    if ((!o.frames || o.framesFromInput) && !untilClosed_ && RunPastItsCaps()) return false;
    bool fresh = session_.runner->loads() != seenLoads_;  // this frame starts a new scene
    seenLoads_ = session_.runner->loads();
    // A soak gives every run a seed of its own, drawn from the one it was started with.
    if (fresh && o.reseedRuns && seenLoads_ > 1) rt.random.Seed(soakSeeds_.Next64());
    if (fresh && o.freshRuns && !o.reseedRuns && seenLoads_ > 1) StartFreshRun();

    // Headless frames step the fixed delta; a window or a page steps the real time of each
    // frame unless --dt was given. A recording's frames step what they stepped when it was
    // made, on any backend.
    const double now = backend_.Seconds();
    const long frame = driver_.frames() + 1;
    if (auto screen = script_.screens.find(frame); screen != script_.screens.end())
        driver_.SetScreen(screen->second.width, screen->second.height);
    if (replayDeltas_) {
        auto recorded = script_.deltas.find(frame);
        driver_.SetDelta(recorded != script_.deltas.end() ? recorded->second : o.RunDt());
    } else if (!o.headless) {
        double real = std::min(now - frameStart_, kMaxDelta);
        driver_.SetDelta(o.dt || restartClock_ ? o.RunDt() : WholeMilliseconds(real));
    }
    restartClock_ = false;
    frameStart_ = now;
    if (!driver_.Step(backend_)) return false;
    if (!o.recordFile.empty()) CheckRecording();
    if (rt.dataError()) {
        Tell(err_, *rt.dataError());
        exitCode_ = 2;
        return false;
    }
    if (!o.headless) {
        if (firstFrameMs_ < 0)
            firstFrameMs_ = backend_.Seconds() * 1000;
        else
            frameMs_.push_back((backend_.Seconds() - now) * 1000);
    }
    if (challenge_) {
        challenge_->AfterFrame();
        // The sender's runner runs beside the player's, drawn as a ghost, in the raced run.
        if (GhostRun* ghost = challenge_->ghost(); ghost && !o.headless)
            backend_.ShowCompanion(session_.runner->loads() == 1 ? ghost->Body() : nullptr);
    }
    NoteRuns(fresh);
    if (o.cards) FollowCards();
    return true;
}

// A run after the first starts as a new process would: a seed of its own, drawn from the one
// the process started with, and the clocks at 0. Its link then needs nothing from the runs
// before it.
void GameLoop::StartFreshRun() {
    Runtime& rt = *session_.runtime;
    runSeed_ = soakSeeds_.Next64();
    rt.random.Seed(runSeed_);
    const double realBefore = rt.time.realtime();
    rt.time.Restart();
    if (stopAt_ >= 0) stopAt_ -= realBefore;
    runStartedReal_ -= realBefore;
    runStartFrame_ = driver_.frames() + 1;
}

// The cards of the game's own interface: what they show, and what their buttons asked.
void GameLoop::FollowCards() {
    Engine::Host& host = session_.runtime->host;
    host.Show(Ui::ShareCards::kOffer, "1");
    for (const std::string& asked : host.TakeAsked()) {
        if (asked == Ui::ShareCards::kAskShare) ShareFromCard();
        if (asked == Ui::ShareCards::kAskRace) host.Show(Ui::ShareCards::kChallenge, "");
    }
    GhostRun* ghost = challenge_ ? challenge_->ghost() : nullptr;
    if (session_.runner->loads() != 1) {
        host.Show(Ui::ShareCards::kChallenge, "");
        host.Show(Ui::ShareCards::kResultTitle, "");
        return;
    }
    // The first run waits on the challenge card for a tap on Race (also in the replay of
    // such a run, which holds that tap).
    if (driver_.frames() == 1 && options_.challenge)
        host.Show(Ui::ShareCards::kChallenge,
                  ghost ? ChallengeText(ghost->run()) : "A friend's run to race.");
    if (!ghost) return;
    if (!resultShown_ && challenge_->player().ended && ghost->figures().ended) {
        resultShown_ = true;
        const ResultCard card = ResultOf(challenge_->player(), ghost->figures());
        std::string table;
        for (const auto& row : card.rows)
            table += row[0] + "\t" + row[1] + "\t" + row[2] + "\n";
        host.Show(Ui::ShareCards::kResultTable, table);
        host.Show(Ui::ShareCards::kResultMargin, card.margin);
        host.Show(Ui::ShareCards::kResultTitle, card.title);
    }
}

// The Share button: the link of the run goes on the clipboard (where the backend has one)
// and out on stdout, and the line under the button says which.
void GameLoop::ShareFromCard() {
    Engine::Host& host = session_.runtime->host;
    std::string error;
    const auto link = ShareLink(options_, session_, *this, options_.shareUrl, error);
    if (!link) {
        Tell(err_, error);
        host.Show(Ui::ShareCards::kNote, "This run cannot be shared");
        return;
    }
    std::cout << *link << std::endl;
    if (backend_.CopyText(*link)) {
        host.Show(Ui::ShareCards::kNote, "Link copied: paste it to a friend to race this run");
        Tell(err_, "the run's link is on the clipboard: paste it to a friend");
    } else {
        host.Show(Ui::ShareCards::kNote, "The link is printed where the game was started");
    }
}

// Whatever length a script asks for, a run ends the process after the game time and the real
// time that a run without one may take; the replay says so when that cuts it short.
bool GameLoop::RunPastItsCaps() {
    const Runtime& rt = *session_.runtime;
    if (rt.time.time() - runStartedAt_ < kMaxGameSeconds &&
        rt.time.realtime() - runStartedReal_ < kMaxRealSeconds)
        return false;
    const Options& o = options_;
    if (o.framesFromInput && !toldCapped_) {
        toldCapped_ = true;
        Tell(err_, "stopped replaying " + ShownPath(o.inputFile) + " after frame " +
                       std::to_string(driver_.frames()) + " of the " + std::to_string(*o.frames) +
                       " it asks for: a run lasts at most 10 minutes of game time (20 of real "
                       "time)");
    }
    return true;
}

void GameLoop::NoteRuns(bool fresh) {
    const Options& o = options_;
    Runtime& rt = *session_.runtime;
    if (fresh) {
        // The manager has started: the store's "level" is the level of this run.
        runs_.Begin(rt.store().GetInt(Base::StoreKey::kLevel));
        recorded_ = false;
        runStartedAt_ = rt.time.time();
        runStartedReal_ = rt.time.realtime();
        // The autopilot taps the play button itself, through the input layer.
        if (o.play && !o.autoplay) StartRun(session_.runner->scene());
    }
    if (!recorded_ && RunEnded()) {
        recorded_ = true;
        runs_.End(rt.store());
        if (challenge_) challenge_->RunEnded();
        if (o.share && !o.headless && runs_.ended() == 1) ShareInWindow();
        // Let the end panels open before the process ends.
        if (runs_.ended() >= (o.listRuns ? o.runs : 1) && stopAt_ < 0)
            stopAt_ = rt.time.realtime() + kSettleSeconds;
    }
}

// Notes the error as soon as the recording's stream has failed (a full disk), and stops
// recording: the first error is the one to report.
void GameLoop::CheckRecording() {
    if (recordFailed_ || record_) return;
    FailRecording(errno);
    driver_.Record(nullptr, 0);
}

void GameLoop::FailRecording(int error) {
    recordFailed_ = true;
    recordFault_ = error != 0 ? std::generic_category().message(error) : "the write failed";
}

bool GameLoop::Finish() {
    driver_.ReportRepeatedTapFaults();
    if (options_.recordFile.empty()) return true;
    if (!recordFailed_) {
        errno = 0;
        record_ << ::Platform::FormatEnd(driver_.frames()) << "\n";
        record_.close();
        if (!record_) FailRecording(errno);
    }
    if (!recordFailed_) return true;
    Tell(err_,
         "cannot write the recording to " + ShownPath(options_.recordFile) + ": " + recordFault_);
    return false;
}

// In a window the run's link goes on the clipboard and out on stdout as soon as the run has
// ended, while the window (which owns the clipboard) is still open.
void GameLoop::ShareInWindow() {
    std::string error;
    const auto link = ShareLink(options_, session_, *this, options_.shareUrl, error);
    if (!link) {
        Tell(err_, error);
        return;
    }
    linkShown_ = true;
    std::cout << *link << std::endl;
    if (backend_.CopyText(*link))
        Tell(err_, "the run's link is on the clipboard: paste it to a friend");
}

std::string GameLoop::SharedRecording() const {
    return shared_.str() + ::Platform::FormatEnd(driver_.frames()) + "\n";
}

void GameLoop::PageHidden() {
    restartClock_ = true;
    pausePending_ = RunIsOn(session_.runner->scene()) && session_.runtime->time.timeScale() > 0;
    for (int i = 0; i < kHiddenFrames && pausePending_; ++i) {
        if (!Frame()) break;
        restartClock_ = true;
    }
    // The press was fed in the last frame; its release, the click, is due in the next.
    if (pauseTappedAt_ > 0 && pauseTappedAt_ == driver_.frames()) Frame();
    restartClock_ = true;
}

// The pause button is pressed once the finger is off the screen and the time scale lets
// a pause through (a slow motion refuses it); a run that ended meanwhile needs none.
void GameLoop::TapPauseWhenAllowed(long frame, std::vector<InputEvent>& out) {
    if (!pausePending_) return;
    const Runtime& rt = *session_.runtime;
    if (!RunIsOn(session_.runner->scene()) || rt.time.timeScale() == 0) {
        pausePending_ = false;
        return;
    }
    if (rt.input.pointerHeld() || rt.time.timeScale() < 1) return;
    out.push_back({frame, InputEvent::Kind::Tap, {}, "BtnPause", false});
    pausePending_ = false;
    pauseTappedAt_ = frame;
}

bool GameLoop::BackIsTheRuns() const {
    const Runtime& rt = *session_.runtime;
    if (rt.input.platform() != Engine::Platform::Android) return false;
    const Scene& scene = session_.runner->scene();
    return (RunIsOn(scene) && rt.time.timeScale() > 0) || RunIsPaused(scene, rt.time);
}

// A press of the device's back key during a run pauses it through the pause button (as
// soon as a slow motion allows, as for a hidden page); on the pause panel it resumes the
// run through the resume button. The key itself still reaches the game, whose own rule
// closes the open panels it lists (never the pause panel). Only the device's presses: the
// taps these make are fed and recorded like any other, so a replayed script holds them.
void GameLoop::BackPausesTheRun(long frame, std::vector<InputEvent>& events) {
    if (std::none_of(events.begin(), events.end(), IsBackPress) || !BackIsTheRuns()) return;
    if (RunIsPaused(session_.runner->scene(), session_.runtime->time))
        events.push_back({frame, InputEvent::Kind::Tap, {}, "BtnResume", false});
    else
        pausePending_ = true;
}

nlohmann::ordered_json GameLoop::Summary() const {
    auto summary = Summarize(session_, driver_.frames(), runs_, options_.listRuns);
    if (options_.hash) summary["stateHash"] = StateHashText(session_);
    if (challenge_) challenge_->AddTo(summary);
    if (!options_.headless) {
        summary["perf"] = {{"frameMsP50", Round2(Percentile(frameMs_, 50))},
                           {"frameMsP99", Round2(Percentile(frameMs_, 99))},
                           {"firstFrameMs", Round2(firstFrameMs_)}};
        summary["vibrationsCounted"] = backend_.vibrations();
        summary["soundsMixed"] = backend_.soundsStarted();
    }
    return summary;
}

}  // namespace Project::App
