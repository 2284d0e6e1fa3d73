#include "app/session.h"

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <system_error>

#include "app/game_loop.h"
#include "app/window_main.h"
#include "platform/headless/headless_backend.h"
#ifdef __EMSCRIPTEN__
#include "platform/file_store.h"
#else
#include "engine/store_sqlite.h"
#endif

namespace Project::App {

using namespace Engine;

namespace {

#ifdef __EMSCRIPTEN__
// WebAssembly has no SQLite: the node build keeps its settings in a file of its own.
using DataDirStore = ::Platform::FileSettingsStore;
constexpr const char* kStoreFile = "settings.json";
#else
using DataDirStore = SqliteSettingsStore;
constexpr const char* kStoreFile = "settings.db";
#endif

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

}  // namespace

OpenResult OpenSession(const Options& o, SettingsStore* deviceStore) {
    OpenResult r;
    auto s = std::make_unique<Session>();

    if (!deviceStore) {
        std::string dir = o.dataDir.empty() ? DefaultDataDir() : o.dataDir;
        if (r.error = OpenDataDir(dir); !r.error.empty()) return r;
        auto opened = DataDirStore::Open(dir + "/" + kStoreFile);
        if (!opened.store) {
            r.error = opened.error;
            return r;
        }
        if (opened.notice) r.notice = *opened.notice;
        s->store = std::move(opened.store);
    }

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

    s->runtime = std::make_unique<Runtime>(deviceStore ? *deviceStore : *s->store, *s->assets);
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
    std::unique_ptr<::Platform::Backend> backend;
    if (o.headless)
        backend = std::make_unique<::Platform::HeadlessBackend>();
    else if (!(backend = OpenWindow(o, s, err)))
        return 2;
    // The process ends when the window closes, not when a run ends: a person is playing.
    GameLoop loop(o, s, *backend, !o.headless && !o.autoplay, err);
    if (!loop.Start()) return 2;
    while (loop.Frame()) {
    }
    if (loop.exitCode() != 0) return loop.exitCode();
    if (!o.headless && !FinishWindow(*backend, o, s, err)) return 2;
    // A setting that could not be written is lost: say so rather than end as if all is well.
    if (auto* file = dynamic_cast<DataDirStore*>(s.store.get()); file && file->writeError()) {
        err << "squashdash: " << *file->writeError() << "\n";
        return 1;
    }
    if (o.summary) out << loop.Summary().dump() << "\n";
    return 0;
}

}  // namespace Project::App
