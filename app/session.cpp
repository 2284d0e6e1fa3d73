#include "app/session.h"

#include <filesystem>
#include <ostream>
#include <system_error>

#include "app/summary.h"
#include "engine/store_sqlite.h"
#include "game/flow/game_manager.h"
#include "platform/headless/headless.h"

namespace Project::App {

using namespace Engine;

namespace {

constexpr const char* kStoreFile = "settings.db";
constexpr double kMaxGameSeconds = 600;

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

    s->runtime = std::make_unique<Runtime>(*s->store, *s->assets);
    s->runtime->random.Seed(o.seed);
    s->runner = std::make_unique<Runner>(*s->runtime, SceneData::Scenes(s->data));
    s->runner->Load(SceneData::kGameScene);
    r.session = std::move(s);
    return r;
}

int RunMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ParseResult parsed = ParseOptions(args);
    if (!parsed.error.empty()) {
        err << "squashdash: " << parsed.error << "\n";
        return 2;
    }
    const Options& o = parsed.options;
    if (o.help) {
        out << Usage();
        return 0;
    }
    if (!o.headless) {
        err << "squashdash: this build runs headless only; pass --headless\n";
        return 2;
    }
    OpenResult opened = OpenSession(o);
    if (!opened.notice.empty()) err << "squashdash: " << opened.notice << "\n";
    if (!opened.session) {
        err << "squashdash: " << opened.error << "\n";
        return 2;
    }
    Session& s = *opened.session;
    Runtime& rt = *s.runtime;
    int levelAtStart = rt.store().GetInt("level");

    Platform::Headless headless(*s.runner, o.dt);
    while (true) {
        if (o.frames ? headless.frames() >= *o.frames : rt.time.time() >= kMaxGameSeconds) break;
        headless.Step();
        if (rt.dataError()) {
            err << "squashdash: " << *rt.dataError() << "\n";
            return 2;
        }
        if (headless.frames() == 1) {
            // The store's "level" exists once the manager has started.
            levelAtStart = rt.store().GetInt("level");
            if (o.play) GameManager::instance()->IsPlay();
        }
        if (!o.frames && RunEnded()) break;
    }
    if (o.summary) out << Summarize(s, headless.frames(), levelAtStart).dump() << "\n";
    return 0;
}

}  // namespace Project::App
