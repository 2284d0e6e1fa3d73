#include "app/session.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <system_error>

#include "app/game_loop.h"
#include "app/race.h"
#include "app/replay.h"
#include "app/window_main.h"
#include "engine/message.h"
#include "game/base/keys.h"
#include "game/scene/body_model.h"
#include "game/ui/share_cards.h"
#include "platform/headless/headless_backend.h"
#ifdef __EMSCRIPTEN__
#include "platform/file_store.h"
#else
#include "engine/store_sqlite.h"
#endif

namespace Project::App {

using namespace Engine;

namespace {

namespace fs = std::filesystem;

#ifdef __EMSCRIPTEN__
// WebAssembly has no SQLite: the node build keeps its settings in a file of its own.
using DataDirStore = ::Platform::FileSettingsStore;
constexpr const char* kStoreFile = "settings.json";
#else
using DataDirStore = SqliteSettingsStore;
constexpr const char* kStoreFile = "settings.db";
#endif

std::string DataDir(const Options& o) {
    return o.dataDir.empty() ? DefaultDataDir() : o.dataDir;
}

// Makes the data dir where it is missing. What stands in its place is named when it is no
// directory: a link that points at nothing is not made a directory at its far end. Whether
// the dir can be written is the store's to say, which knows the files it needs.
std::string OpenDataDir(const std::string& dir) {
    const std::string fault = "cannot use data dir " + ShownPath(dir) + ": ";
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(dir, ec)) &&
        fs::status(dir, ec).type() == fs::file_type::not_found) {
        const fs::path target = fs::read_symlink(dir, ec);
        return fault + "it is a link to " + ShownPath(target.string()) + ", which does not exist";
    }
    std::error_code made;
    fs::create_directories(dir, made);
    const fs::file_status status = fs::status(dir, ec);
    if (fs::is_directory(status)) return {};
    if (fs::exists(status)) return fault + "not a directory";
    if (made) return fault + made.message();
    return fault + (ec ? ec.message() : "not a directory");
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

// Reads a data file of the assets and loads it with `load`; a fault goes to `error`.
template <class Load>
auto LoadAsset(const AssetSource& assets, const std::string& name, Load load, std::string& error) {
    const std::string where = ShownPath(assets.Describe(name));
    Engine::FileText text = assets.Read(name);
    if (!text.text) {
        error = where + ": " + text.fault;
        return decltype(load(std::string(), where)){};
    }
    auto loaded = load(*text.text, where);
    if (!loaded.error.empty()) error = loaded.error;
    return loaded;
}

// A race or a track of the day: the track it names, played on a copy of the store. False when
// the run plays as any other (a race's track that this catalogue does not hold says why).
bool PlayTrack(const Options& o, Session& s) {
    std::optional<Options::Track> track = o.raceTrack;
    if (!o.daily.empty()) track = DailyTrack(o.daily, s.data.levels);
    if (!track) return false;
    if (track->levelCheck != LevelCheck(s.data.levels.GetLevel(track->level))) {
        s.trackRefused = "cannot race this link: its level " + std::to_string(track->level) +
                         " is not this game's (another level catalogue); playing normally";
        return false;
    }
    auto copy = std::make_unique<MemorySettingsStore>();
    for (auto& [key, value] : s.kept->All())
        copy->Set(key, value);
    copy->SetInt(Base::StoreKey::kLevel, track->level);
    s.trackStore = std::move(copy);
    s.track = track;
    return true;
}

}  // namespace

std::string ShownPath(const std::string& path) {
    return Engine::Excerpt(path, Engine::kPathExcerptBytes);
}

void Tell(std::ostream& err, const std::string& message) {
    err << "squashdash: " << Engine::Escaped(message) << "\n";
}

std::string OwnFileFault(const std::string& flag, const std::string& file, const Options& o) {
    const std::string dir = DataDir(o);
    const std::string store = dir + "/" + kStoreFile;
    const fs::path target = Resolved(file);
    std::error_code ec;
    std::optional<fs::path> own;
    if (target.parent_path() == Resolved(dir) &&
        DataDirStore::IsOwnFile(store, target.filename().string()))
        own = target;
    // Another name for one of them: a hard link, or a path that the above did not resolve.
    if (!own && fs::exists(target, ec)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
            if (!DataDirStore::IsOwnFile(store, entry.path().filename().string())) continue;
            if (fs::equivalent(entry.path(), target, ec)) own = entry.path();
        }
    }
    if (!own) return {};
    return flag + " " + ShownPath(file) + " would overwrite " + ShownPath(own->string()) +
           ", a file of the settings store in the data dir; choose a file outside it";
}

OpenResult OpenSession(const Options& o, SettingsStore* deviceStore) {
    OpenResult r;
    auto s = std::make_unique<Session>();

    if (!deviceStore) {
        std::string dir = DataDir(o);
        if (r.error = OpenDataDir(dir); !r.error.empty()) return r;
        auto opened = DataDirStore::Open(dir + "/" + kStoreFile);
        if (opened.notice) r.notice = *opened.notice;
        if (!opened.store) {
            r.error = opened.error;
            return r;
        }
        s->store = std::move(opened.store);
    }

    s->assets = MakeAssets(o);
    auto levels = LoadAsset(*s->assets, "levels.json", Data::LoadLevelAble, r.error);
    if (!levels.levels) return r;
    s->data.levels = std::move(*levels.levels);
    auto bodies = LoadAsset(*s->assets, "bodies.json", SceneData::LoadBodies, r.error);
    if (!bodies.bodies) return r;
    s->data.bodies = std::move(*bodies.bodies);

    s->kept = deviceStore ? deviceStore : s->store.get();
    uint64_t seed = o.RunSeed();
    if (PlayTrack(o, *s)) seed = s->track->seed;
    s->runtime = std::make_unique<Runtime>(s->trackStore ? *s->trackStore : *s->kept, *s->assets);
    s->runtime->random.Seed(seed);
    const Options::Screen screen = o.RunScreen();
    s->runtime->input.SetScreen(screen.width, screen.height);
    s->runtime->input.SetPlatform(o.RunPlatform());
    if (o.cards) s->runtime->host.Show(Ui::ShareCards::kCards, "1");
    s->runner = std::make_unique<Runner>(*s->runtime, SceneData::Scenes(s->data));
    s->runner->Load(o.RunMode() == Mode::Endless ? SceneData::kEndlessScene
                                                 : SceneData::kGameScene);
    r.session = std::move(s);
    return r;
}

int RunMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ParseResult parsed = ParseOptions(args);
    if (!parsed.error.empty()) {
        Tell(err, parsed.error);
        return 2;
    }
    if (parsed.options.help) {
        out << Usage();
        return 0;
    }
    // A recording's header sets what the run starts with, before the window takes its size.
    ::Platform::ScriptParse script;
    if (!parsed.options.inputFile.empty() && !LoadReplay(parsed.options, script, err)) return 2;
    std::optional<SharedRun> race = TakeRace(parsed.options, err);
    // A person playing in the window can share any run from the end panels.
    if (!parsed.options.headless && !parsed.options.autoplay && parsed.options.inputFile.empty())
        parsed.options.cards = parsed.options.freshRuns = true;
    // A person's race waits on its challenge card: its Race button starts the run.
    if (race && parsed.options.cards && !parsed.options.play && !parsed.options.autoplay &&
        !parsed.options.listRuns)
        parsed.options.challenge = true;
    const Options o = WindowDefaults(parsed.options);
    if (!o.screenshotFile.empty()) {
        if (std::string fault = OwnFileFault("--screenshot", o.screenshotFile, o); !fault.empty()) {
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
    if (!s.trackRefused.empty()) {
        Tell(err, s.trackRefused);
        race.reset();
    }
    std::unique_ptr<::Platform::Backend> backend;
    if (o.headless)
        backend = std::make_unique<::Platform::HeadlessBackend>();
    else if (!(backend = OpenWindow(o, s, err)))
        return 2;
    // The process ends when the window closes, not when a run ends: a person is playing.
    // A race or a daily run records the seed of the track it plays.
    Options played = o;
    if (s.track) played.seed = s.track->seed;
    GameLoop loop(played, s, *backend, !o.headless && !o.autoplay, err, std::move(script));
    if (race || s.track) loop.SetChallenge(std::make_unique<Challenge>(played, s, race, *s.kept));
    if (!loop.Start()) return 2;
    while (loop.Frame()) {
    }
    if (loop.exitCode() != 0) return loop.exitCode();
    const bool recorded = loop.Finish();
    if (!o.headless && !FinishWindow(*backend, o, s, err)) return 2;
    // A setting or a recording that could not be written is lost: say so rather than end as
    // if all is well.
    if (auto* file = dynamic_cast<DataDirStore*>(s.store.get()); file && file->writeError()) {
        Tell(err, *file->writeError());
        return 1;
    }
    if (!recorded) return 1;
    if (o.share && !loop.linkShown() && !PrintShareLink(o, s, loop, out, err)) return 1;
    if (o.summary) out << DumpSummary(loop.Summary()) << "\n";
    return 0;
}

}  // namespace Project::App
