#include "app/session.h"

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <system_error>

#include "app/autopilot.h"
#include "app/summary.h"
#include "app/window_main.h"
#include "engine/store_sqlite.h"
#include "game/flow/game_manager.h"
#include "game/ui/menu.h"
#include "game/track/plane_scroll.h"
#include "platform/headless/headless.h"

namespace Project::App {

using namespace Engine;

namespace {

constexpr const char* kStoreFile = "settings.db";
constexpr double kMaxGameSeconds = 600;  // a run that lasts longer ends the process
constexpr double kSettleSeconds = 2;     // real time for the end panels after the last run

std::string OpenDataDir(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return "cannot use data dir " + dir + ": " + ec.message();
    if (!std::filesystem::is_directory(dir, ec)) return "cannot use data dir " + dir + ": not a directory";
    return {};
}

std::unique_ptr<AssetSource> MakeAssets(const Options& o) {
    if (o.assetsDir.empty()) return std::make_unique<EmbeddedAssets>(EmbeddedAssetTable());
    return std::make_unique<DirectoryAssets>(o.assetsDir);
}

// A data file with several faults is reported by its first, with a count of the rest, so
// a bad file always gives one line.
std::string OneLine(const std::string& message) {
    size_t end = message.find('\n');
    if (end == std::string::npos) return message;
    size_t more = 0;
    for (size_t i = end; i < message.size(); ++i)
        if (message[i] == '\n' && i + 1 < message.size()) ++more;
    return message.substr(0, end) + " (and " + std::to_string(more) + " more)";
}

// Reads the input script at `path` into `events`; a fault is one line on `err`.
bool ReadScript(const std::string& path, std::vector<Platform::InputEvent>& events,
                std::ostream& err) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err << "squashdash: cannot read input script " << path << "\n";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto parsed = Platform::ParseInputScript(text.str(), path);
    if (!parsed.error.empty()) {
        err << "squashdash: " << parsed.error << "\n";
        return false;
    }
    events = std::move(parsed.events);
    return true;
}

// Presses the scene's play button, as the player would: the menu's play button in the
// game, the start button of the endless scene.
void StartRun(const Engine::Scene& scene) {
    Node* play = scene.Find("BtnPlay");
    if (auto* button = play ? play->Get<UI::ButtonPlay>() : nullptr) {
        button->OnButtonClick();
        return;
    }
    if (!Game::StartEndless())
        if (GameManager* manager = GameManager::instance()) manager->IsPlay();
}

}  // namespace

OpenResult OpenSession(const Options& o) {
    OpenResult r;
    auto s = std::make_unique<Session>();

    std::string dir = o.dataDir.empty() ? DefaultDataDir() : o.dataDir;
    if (r.error = OpenDataDir(dir); !r.error.empty()) return r;
    auto opened = SqliteSettingsStore::Open(dir + "/" + kStoreFile);
    if (!opened.store) {
        r.error = opened.error;
        return r;
    }
    if (opened.notice) r.notice = *opened.notice;
    s->store = std::move(opened.store);

    s->assets = MakeAssets(o);
    auto text = s->assets->Read("levels.json");
    if (!text) {
        r.error = s->assets->Describe("levels.json") + ": file not found";
        return r;
    }
    auto levels = Scriptable::LoadLevelAble(*text, s->assets->Describe("levels.json"));
    if (!levels.levels) {
        r.error = levels.error;
        return r;
    }
    s->data.levels = std::move(*levels.levels);
    auto bodiesText = s->assets->Read("bodies.json");
    if (!bodiesText) {
        r.error = s->assets->Describe("bodies.json") + ": file not found";
        return r;
    }
    auto bodies = Scriptable::LoadBodyGroups(*bodiesText, s->assets->Describe("bodies.json"));
    if (!bodies.bodies) {
        r.error = bodies.error;
        return r;
    }
    s->data.bodies = std::move(*bodies.bodies);

    s->runtime = std::make_unique<Runtime>(*s->store, *s->assets);
    s->runtime->random.Seed(o.seed);
    s->runtime->input.SetScreen(o.screenWidth, o.screenHeight);
    s->runtime->input.SetPlatform(o.platform);
    s->runner = std::make_unique<Runner>(*s->runtime, SceneData::Scenes(s->data));
    s->runner->Load(o.mode == Mode::Endless ? SceneData::kEndlessScene : SceneData::kGameScene);
    r.session = std::move(s);
    return r;
}

int RunMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ParseResult parsed = ParseOptions(args);
    if (!parsed.error.empty()) {
        err << "squashdash: " << parsed.error << "\n";
        return 2;
    }
    const Options o = WindowDefaults(parsed.options);
    if (o.help) {
        out << Usage();
        return 0;
    }
    OpenResult opened = OpenSession(o);
    if (!opened.notice.empty()) err << "squashdash: " << opened.notice << "\n";
    if (!opened.session) {
        err << "squashdash: " << OneLine(opened.error) << "\n";
        return 2;
    }
    Session& s = *opened.session;
    Runtime& rt = *s.runtime;
    Platform::Headless headless(*s.runner, o.dt, err);
    std::vector<Platform::InputEvent> script;
    if (!o.inputFile.empty() && !ReadScript(o.inputFile, script, err)) return 2;
    size_t next = 0;
    headless.AddProducer([&](long frame, std::vector<Platform::InputEvent>& out) {
        while (next < script.size() && script[next].frame <= frame) out.push_back(script[next++]);
    });
    std::ofstream record;
    if (!o.recordFile.empty()) {
        record.open(o.recordFile, std::ios::binary | std::ios::trunc);
        if (!record) {
            err << "squashdash: cannot write the recording to " << o.recordFile << "\n";
            return 2;
        }
        headless.Record(&record);
    }
    Autopilot pilot(*s.runner, o.dt);
    if (o.autoplay) {
        pilot.continueAfterRun = o.runs > 1;
        if (o.soak) pilot.Monkey(10, o.seed);
        headless.AddProducer([&](long frame, auto& events) { pilot.Produce(frame, events); });
    }
    std::unique_ptr<Window> window;
    if (!o.headless && !(window = Window::Open(o, s, headless, err))) return 2;
    const bool untilClosed = window && window->untilClosed();

    RunLog runs;
    Engine::Random soakSeeds(o.seed);
    int seenLoads = 0;
    bool recorded = false;
    double runStartedAt = 0;
    double stopAt = -1;  // real time at which the process ends, once the last run has ended
    while (true) {
        if (o.frames && headless.frames() >= *o.frames) break;
        if (!o.frames && !untilClosed && stopAt >= 0 && rt.time.realtime() >= stopAt) break;
        if (!o.frames && !untilClosed && rt.time.time() - runStartedAt >= kMaxGameSeconds) break;
        bool fresh = s.runner->loads() != seenLoads;  // this frame starts a new scene
        seenLoads = s.runner->loads();
        // A soak gives every run a seed of its own, drawn from the one it was started with.
        if (fresh && o.soak && seenLoads > 1) rt.random.Seed(soakSeeds.Next64());
        if (window && !window->BeginFrame()) break;
        headless.Step();
        if (rt.dataError()) {
            err << "squashdash: " << *rt.dataError() << "\n";
            return 2;
        }
        if (window) window->EndFrame();
        if (fresh) {
            // The manager has started: the store's "level" is the level of this run.
            runs.Begin(rt.store().GetInt("level"));
            recorded = false;
            runStartedAt = rt.time.time();
            // The autopilot taps the play button itself, through the input layer.
            if (o.play && !o.autoplay) StartRun(s.runner->scene());
        }
        if (!recorded && RunEnded()) {
            recorded = true;
            runs.End(rt.store());
            // Let the end panels open before the process ends.
            if (runs.ended() >= (o.autoplay ? o.runs : 1) && stopAt < 0)
                stopAt = rt.time.realtime() + kSettleSeconds;
        }
    }
    if (window && !window->Finish(err)) return 2;
    // A setting that could not be written is lost: say so rather than end as if all is well.
    if (auto* file = dynamic_cast<SqliteSettingsStore*>(s.store.get()); file && file->writeError()) {
        err << "squashdash: " << *file->writeError() << "\n";
        return 1;
    }
    if (o.summary) {
        auto summary = Summarize(s, headless.frames(), runs, o.autoplay);
        if (window) window->AddTo(summary);
        out << summary.dump() << "\n";
    }
    return 0;
}

}  // namespace Project::App
