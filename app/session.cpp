#include "app/session.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <system_error>

#include "app/autopilot.h"
#include "app/summary.h"
#include "app/window_main.h"
#include "engine/message.h"
#include "engine/store_sqlite.h"
#include "game/flow/game_manager.h"
#include "game/track/plane_scroll.h"
#include "game/ui/menu.h"
#include "platform/headless/headless.h"

namespace Project::App {

using namespace Engine;

namespace {

namespace fs = std::filesystem;

constexpr const char* kStoreFile = "settings.db";
constexpr double kMaxGameSeconds = 600;  // a run that lasts longer ends the process
// A run held paused (or in slow motion) gains little game time; after this much real time it
// ends the process all the same.
constexpr double kMaxRealSeconds = 2 * kMaxGameSeconds;
constexpr double kSettleSeconds = 2;  // real time for the end panels after the last run

// A path as a message shows it: escaped, and cut when very long.
std::string Shown(const std::string& path) {
    return Engine::Excerpt(path, Engine::kPathExcerptBytes);
}

// Writes one line of the game's own to `err`. Whatever the line quotes is escaped once more,
// so that nothing in it can start a second line or reach the terminal as a control sequence.
void Tell(std::ostream& err, const std::string& message) {
    err << "squashdash: " << Engine::Escaped(message) << "\n";
}

std::string DataDir(const Options& o) {
    return o.dataDir.empty() ? DefaultDataDir() : o.dataDir;
}

std::string OpenDataDir(const std::string& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return "cannot use data dir " + Shown(dir) + ": " + ec.message();
    if (!fs::is_directory(dir, ec))
        return "cannot use data dir " + Shown(dir) + ": not a directory";
    return {};
}

// `path` with every link along it followed, as far as the files exist.
fs::path Resolved(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    // A link that points at nothing yet would be followed by the write that creates it.
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
        const fs::path target = fs::read_symlink(p, ec);
        if (ec) break;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    fs::path resolved = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : resolved;
}

// Why the game may not write `file` (a recording, a screenshot): it is, or would become, one
// of the files that the settings store keeps in the data dir, and writing it would destroy a
// player's progress. Empty when the file is free to write.
std::string OwnFileFault(const std::string& flag, const std::string& file, const std::string& dir) {
    const std::string store = dir + "/" + kStoreFile;
    const fs::path target = Resolved(file);
    std::error_code ec;
    std::optional<fs::path> own;
    if (target.parent_path() == Resolved(dir) &&
        SqliteSettingsStore::IsOwnFile(store, target.filename().string()))
        own = target;
    // Another name for one of them: a hard link, or a path that the above did not resolve.
    if (!own && fs::exists(target, ec)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
            if (!SqliteSettingsStore::IsOwnFile(store, entry.path().filename().string())) continue;
            if (fs::equivalent(entry.path(), target, ec)) own = entry.path();
        }
    }
    if (!own) return {};
    return flag + " " + Shown(file) + " would overwrite " + Shown(own->string()) +
           ", a file of the settings store in the data dir; choose a file outside it";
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
    Engine::FileText text = Engine::ReadFileCapped(path, Platform::kMaxScriptBytes);
    if (!text.text) {
        Tell(err, "cannot read input script " + Shown(path) + ": " + text.fault);
        return false;
    }
    auto parsed = Platform::ParseInputScript(*text.text, path);
    if (!parsed.error.empty()) {
        Tell(err, parsed.error);
        return false;
    }
    events = std::move(parsed.events);
    return true;
}

// Reads a data file of the assets and loads it with `load`; a fault goes to `error`.
template <class Load>
auto LoadAsset(const AssetSource& assets, const std::string& name, Load load, std::string& error) {
    const std::string where = Shown(assets.Describe(name));
    Engine::FileText text = assets.Read(name);
    if (!text.text) {
        error = where + ": " + text.fault;
        return decltype(load(std::string(), where)){};
    }
    auto loaded = load(*text.text, where);
    if (!loaded.error.empty()) error = loaded.error;
    return loaded;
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

    std::string dir = DataDir(o);
    if (r.error = OpenDataDir(dir); !r.error.empty()) return r;
    auto opened = SqliteSettingsStore::Open(dir + "/" + kStoreFile);
    if (opened.notice) r.notice = *opened.notice;
    if (!opened.store) {
        r.error = opened.error;
        return r;
    }
    s->store = std::move(opened.store);

    s->assets = MakeAssets(o);
    auto levels = LoadAsset(*s->assets, "levels.json", Scriptable::LoadLevelAble, r.error);
    if (!levels.levels) return r;
    s->data.levels = std::move(*levels.levels);
    auto bodies = LoadAsset(*s->assets, "bodies.json", Scriptable::LoadBodyGroups, r.error);
    if (!bodies.bodies) return r;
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

// Opens the recording, refusing a file of the settings store. False after saying why.
bool OpenRecording(const Options& o, std::ofstream& record, std::ostream& err) {
    if (std::string fault = OwnFileFault("--record", o.recordFile, DataDir(o)); !fault.empty()) {
        Tell(err, fault);
        return false;
    }
    record.open(o.recordFile, std::ios::binary | std::ios::trunc);
    if (!record) {
        Tell(err, "cannot write the recording to " + Shown(o.recordFile) + ": " +
                      std::generic_category().message(errno));
        return false;
    }
    return true;
}

// A recording that could not be written (a full disk): the first error, taken when the
// writes began to fail.
class RecordingCheck {
  public:
    /// After a frame: notes the error as soon as the stream has failed, and stops recording.
    void AfterFrame(std::ofstream& record, Platform::Headless& headless) {
        if (failed_ || record) return;
        Fail(errno);
        headless.Record(nullptr);
    }
    /// At the end: writes out the rest. False after saying why the recording is incomplete.
    bool Close(const Options& o, std::ofstream& record, std::ostream& err) {
        if (!failed_) {
            errno = 0;
            record.close();
            if (!record) Fail(errno);
        }
        if (!failed_) return true;
        Tell(err, "cannot write the recording to " + Shown(o.recordFile) + ": " + reason_);
        return false;
    }

  private:
    void Fail(int error) {
        failed_ = true;
        reason_ = error != 0 ? std::generic_category().message(error) : "the write failed";
    }
    bool failed_ = false;
    std::string reason_;
};

int RunMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ParseResult parsed = ParseOptions(args);
    if (!parsed.error.empty()) {
        Tell(err, parsed.error);
        return 2;
    }
    const Options o = WindowDefaults(parsed.options);
    if (o.help) {
        out << Usage();
        return 0;
    }
    if (!o.screenshotFile.empty()) {
        if (std::string fault = OwnFileFault("--screenshot", o.screenshotFile, DataDir(o));
            !fault.empty()) {
            Tell(err, fault);
            return 2;
        }
    }
    OpenResult opened = OpenSession(o);
    if (!opened.notice.empty()) Tell(err, opened.notice);
    if (!opened.session) {
        Tell(err, OneLine(opened.error));
        return 2;
    }
    Session& s = *opened.session;
    Runtime& rt = *s.runtime;
    Platform::Headless headless(*s.runner, o.dt, err);
    std::vector<Platform::InputEvent> script;
    if (!o.inputFile.empty() && !ReadScript(o.inputFile, script, err)) return 2;
    size_t next = 0;
    headless.AddProducer([&](long frame, std::vector<Platform::InputEvent>& out) {
        while (next < script.size() && script[next].frame <= frame)
            out.push_back(script[next++]);
    });
    std::ofstream record;
    RecordingCheck recording;
    if (!o.recordFile.empty()) {
        if (!OpenRecording(o, record, err)) return 2;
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
    double runStartedAt = 0, runStartedReal = 0;
    double stopAt = -1;  // real time at which the process ends, once the last run has ended
    while (true) {
        if (o.frames && headless.frames() >= *o.frames) break;
        if (!o.frames && !untilClosed) {
            if (stopAt >= 0 && rt.time.realtime() >= stopAt) break;
            if (rt.time.time() - runStartedAt >= kMaxGameSeconds) break;
            if (rt.time.realtime() - runStartedReal >= kMaxRealSeconds) break;
        }
        bool fresh = s.runner->loads() != seenLoads;  // this frame starts a new scene
        seenLoads = s.runner->loads();
        // A soak gives every run a seed of its own, drawn from the one it was started with.
        if (fresh && o.soak && seenLoads > 1) rt.random.Seed(soakSeeds.Next64());
        if (window && !window->BeginFrame()) break;
        headless.Step();
        if (!o.recordFile.empty()) recording.AfterFrame(record, headless);
        if (rt.dataError()) {
            Tell(err, *rt.dataError());
            return 2;
        }
        if (window) window->EndFrame();
        if (fresh) {
            // The manager has started: the store's "level" is the level of this run.
            runs.Begin(rt.store().GetInt("level"));
            recorded = false;
            runStartedAt = rt.time.time();
            runStartedReal = rt.time.realtime();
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
    headless.ReportRepeatedTapFaults();
    if (window && !window->Finish(err)) return 2;
    // A setting or a recording that could not be written is lost: say so rather than end as
    // if all is well.
    if (auto* file = dynamic_cast<SqliteSettingsStore*>(s.store.get());
        file && file->writeError()) {
        Tell(err, *file->writeError());
        return 1;
    }
    if (!o.recordFile.empty() && !recording.Close(o, record, err)) return 1;
    if (o.summary) {
        auto summary = Summarize(s, headless.frames(), runs, o.autoplay);
        if (window) window->AddTo(summary);
        out << DumpSummary(summary) << "\n";
    }
    return 0;
}

}  // namespace Project::App
