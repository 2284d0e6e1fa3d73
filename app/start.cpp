#include "app/start.h"

#include <utility>

#include "app/replay.h"
#include "platform/input_script.h"

namespace Project::App {

Game::Game(Options options, std::unique_ptr<Session> session, std::optional<SharedRun> race,
           Device& device, std::ostream& out, std::ostream& err)
    : options_(std::move(options)),
      session_(std::move(session)),
      race_(std::move(race)),
      device_(device),
      out_(out),
      err_(err) {}

Game::~Game() = default;

bool Game::Frame() {
    return loop_->Frame();
}

int Game::End() {
    if (loop_->exitCode() != 0) return loop_->exitCode();
    const bool recorded = loop_->Finish();
    if (!device_.Finish(*backend_, options_, *session_, err_)) return 2;
    // A setting or a recording that could not be written is lost: say so rather than end as
    // if all is well.
    if (const auto fault = StoreWriteError(*session_)) {
        Tell(err_, *fault);
        return 1;
    }
    if (!recorded) return 1;
    if (options_.share && !loop_->linkShown() &&
        !PrintShareLink(options_, *session_, *loop_, out_, err_))
        return 1;
    if (options_.summary) out_ << DumpSummary(loop_->Summary()) << "\n";
    return 0;
}

namespace {

// The process ends at once, on bad arguments or data.
Started Refused() {
    return {nullptr, 2};
}

}  // namespace

Started Start(const std::vector<std::string>& args, Device& device, std::ostream& out,
              std::ostream& err) {
    ParseResult parsed = ParseOptions(args);
    if (!parsed.error.empty()) {
        Tell(err, parsed.error);
        return Refused();
    }
    Options o = std::move(parsed.options);
    if (o.help) {
        out << Usage();
        return {nullptr, 0};
    }
    // A recording's header sets what the run starts with, before the device takes its size.
    ::Platform::ScriptParse script;
    if (!o.inputFile.empty() && !LoadReplay(o, script, err)) return Refused();
    // A race whose link is refused is said in one line, and the game plays as it would
    // without it.
    std::string raceRefused;
    std::optional<SharedRun> race = TakeRace(o, raceRefused);
    if (!raceRefused.empty()) device.Notice(raceRefused, err);
    if (std::string fault = device.Adjust(o); !fault.empty()) {
        Tell(err, fault);
        return Refused();
    }
    // A person's race waits on its challenge card: its Race button starts the run.
    if (race && o.cards && !o.play && !o.autoplay && !o.listRuns) o.challenge = true;
    if (!o.screenshotFile.empty()) {
        if (std::string fault = OwnFileFault("--screenshot", o.screenshotFile, o); !fault.empty()) {
            Tell(err, fault);
            return Refused();
        }
    }
    Engine::SettingsStore* deviceStore = nullptr;
    if (!device.Prepare(deviceStore, err)) return Refused();
    OpenResult opened = OpenSession(o, deviceStore);
    if (!opened.notice.empty()) Tell(err, opened.notice);
    if (!opened.session) {
        Tell(err, OneLine(opened.error));
        return Refused();
    }
    Session& s = *opened.session;
    if (!s.trackRefused.empty()) {
        device.Notice(s.trackRefused, err);
        race.reset();
    }
    // A race or a daily run records the seed of the track it plays.
    if (s.track) o.seed = s.track->seed;
    auto game =
        std::make_unique<Game>(o, std::move(opened.session), std::move(race), device, out, err);
    if (!(game->backend_ = device.Open(game->options_, *game->session_, err))) return Refused();
    game->loop_ =
        std::make_unique<GameLoop>(game->options_, *game->session_, *game->backend_,
                                   device.UntilClosed(game->options_), err, std::move(script));
    if (game->race_ || game->session_->track)
        game->loop_->SetChallenge(std::make_unique<Challenge>(game->options_, *game->session_,
                                                              game->race_, *game->session_->kept));
    if (!game->loop_->Start()) return Refused();
    return {std::move(game), 0};
}

int RunToEnd(Started started) {
    if (!started.game) return started.exitCode;
    while (started.game->Frame()) {
    }
    return started.game->End();
}

}  // namespace Project::App
