// The page's entry: the game in a browser (the web backend around a session).
//
// The page's glue (platform/web/page/page.js) hands main() the page's URL parameters as the
// executable's flags (?seed=3&autoplay=1 is --seed 3 --autoplay) and calls the functions
// exported below: the summary hook, the page going out of sight and back, the phone's back
// button. Frames run on the browser's animation frames.
#include <emscripten.h>
#include <malloc.h>

#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/body_pictures.h"
#include "app/game_loop.h"
#include "app/race.h"
#include "app/replay.h"
#include "app/session.h"
#include "app/summary.h"
#include "engine/ui.h"
#include "game/ui/control_ui_panel.h"
#include "platform/web/web_backend.h"

namespace {

using namespace Project::App;

struct Page {
    Options options;
    std::unique_ptr<Platform::WebBackend> backend;
    std::unique_ptr<Session> session;
    std::unique_ptr<GameLoop> loop;
    std::optional<SharedRun> race;  // the run raced, from the link the page was opened with
    std::string text;               // what the last exported call returned
    // The page is out of sight or asks to be turned upright: no frame runs until it is back,
    // so a run paused meanwhile stays where it was, and one the pause could not reach yet
    // (a slow motion) waits too.
    bool held = false;
};

Page page;

EM_JS(void, squash_page_error, (const char* text), {
    var message = UTF8ToString(text);
    if (Module["squashdash"] && Module["squashdash"].fail)
        Module["squashdash"].fail(message);
    else
        console.error(message);
});

EM_JS(void, squash_page_notice, (const char* text), {
    if (Module["squashdash"] && Module["squashdash"].notice)
        Module["squashdash"].notice(UTF8ToString(text));
});

EM_JS(void, squash_page_started, (), {
    if (Module["squashdash"] && Module["squashdash"].started) Module["squashdash"].started();
});

int Fail(const std::string& message) {
    std::cerr << "squashdash: " << message << "\n";
    squash_page_error(message.c_str());
    return 2;
}

void Frame() {
    if (page.held) return;
    if (page.loop->Frame()) return;
    emscripten_cancel_main_loop();
    if (page.loop->exitCode() != 0) squash_page_error("the game stopped on bad data");
}

// Any panel of the interface is open now (the back button has something to close).
bool AnyPanelOpen() {
    bool open = false;
    std::vector<const Engine::Node*> stack(page.session->runner->scene().roots().begin(),
                                           page.session->runner->scene().roots().end());
    while (!stack.empty()) {
        const Engine::Node* n = stack.back();
        stack.pop_back();
        if (auto* panel = n->Get<Project::Ui::ControlUIPanel>(); panel && panel->isOpen())
            open = true;
        stack.insert(stack.end(), n->children().begin(), n->children().end());
    }
    return open;
}

}  // namespace

int main(int argc, char** argv) {
    ParseResult parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) return Fail(parsed.error);
    if (parsed.options.headless) return Fail("the page always draws; drop headless");
    ::Platform::ScriptParse script;
    if (!parsed.options.inputFile.empty() && !LoadReplay(parsed.options, script, std::cerr))
        return Fail("cannot read the input script: see the console");
    // A link's race (?race=... from the URL's fragment) refused shows a one-line notice, and
    // the game plays as it would without it.
    std::ostringstream refused;
    page.race = TakeRace(parsed.options, refused);
    // The Share button may make a link of any run: the page always keeps its recording.
    parsed.options.share = true;
    // Every run of a visit can be shared: each starts from a seed of its own, which its link
    // carries (a replayed input keeps the runs its header names).
    if (parsed.options.inputFile.empty()) parsed.options.freshRuns = true;
    page.options = parsed.options;

    std::string error;
    page.backend = Platform::WebBackend::Open(error);
    if (!page.backend) return Fail(error);
    if (!page.backend->storeNotice().empty()) Tell(std::cerr, page.backend->storeNotice());
    OpenResult opened = OpenSession(page.options, page.backend->Store());
    if (!opened.session) return Fail(opened.error);
    page.session = std::move(opened.session);
    Session& s = *page.session;
    if (!s.trackRefused.empty()) {
        refused << s.trackRefused;
        page.race.reset();
    }
    if (s.track) page.options.seed = s.track->seed;
    if (!refused.str().empty()) {
        const std::string line = refused.str().substr(0, refused.str().find('\n'));
        squash_page_notice(line.c_str());
    }
    s.runtime->drawn = true;
    const float worldScale = page.options.worldScale;
    auto setUp = [&s, worldScale](Render::Renderer& r) {
        if (worldScale > 0) r.SetWorldScale(worldScale);
        RegisterPictures(s, r);
    };
    if (!page.backend->StartDrawing(setUp, error)) return Fail(error);

    // A page runs until it is closed; the autopilot's last run stays on screen.
    page.loop = std::make_unique<GameLoop>(page.options, s, *page.backend, true, std::cerr,
                                           std::move(script));
    if (page.race || s.track)
        page.loop->SetChallenge(std::make_unique<Challenge>(page.options, s, page.race, *s.kept));
    if (!page.loop->Start()) return Fail("cannot start: see the console");
    squash_page_started();
    emscripten_set_main_loop(Frame, 0, false);
    return 0;
}

extern "C" {

/// The summary, exactly as --summary prints it (without the line's end).
EMSCRIPTEN_KEEPALIVE const char* squash_summary() {
    if (!page.loop) return "";
    page.text = DumpSummary(page.loop->Summary());
    return page.text.c_str();
}

/// The page went out of sight, or asks to be turned upright: a run is paused through the
/// pause menu, and the frames are held until squash_page_shown.
EMSCRIPTEN_KEEPALIVE void squash_page_hidden() {
    if (!page.loop || page.held) return;
    page.loop->PageHidden();
    page.held = true;
}

EMSCRIPTEN_KEEPALIVE void squash_page_shown() {
    if (!page.loop || !page.held) return;
    page.held = false;
    page.loop->PageShown();
}

/// The phone's back button. 1 when the game takes it: during a run (which it pauses, or
/// resumes from the pause panel) or while a panel is open (which the back key closes on
/// Android); 0 when there is nothing of the game's to go back from and the page may be left.
/// While the frames are held the press is taken and does nothing, so it cannot act on a
/// game the player does not see.
EMSCRIPTEN_KEEPALIVE int squash_back_button() {
    if (!page.loop || (!page.loop->BackIsTheRuns() && !AnyPanelOpen())) return 0;
    if (!page.held) page.backend->TapBackKey();
    return 1;
}

/// Bytes of the fixed heap allocated now, and the most the allocator ever took from it (for
/// measuring the module's memory).
EMSCRIPTEN_KEEPALIVE int squash_heap_in_use() {
    return static_cast<int>(mallinfo().uordblks);
}
EMSCRIPTEN_KEEPALIVE int squash_heap_taken() {
    return static_cast<int>(mallinfo().arena);
}

/// Writes the recording (--record) out to its file, so the page can read it.
EMSCRIPTEN_KEEPALIVE void squash_flush_recording() {
    if (page.loop) page.loop->FlushRecording();
}

/// The centre of the active node `name` in canvas pixels from the top left, as "x,y"; empty
/// when it is not on screen or something covers it there (a tap would not reach it).
EMSCRIPTEN_KEEPALIVE const char* squash_where(const char* name) {
    page.text.clear();
    if (!page.session) return "";
    Engine::Scene& scene = page.session->runner->scene();
    Engine::Node* n = scene.Find(name);
    if (!n || !n->activeInHierarchy()) return "";
    auto centre = Engine::ScreenCentre(*n);
    if (centre && Engine::HitTestNode(scene, *centre) == n) {
        const float height = static_cast<float>(page.backend->DrawableSize().height);
        page.text = std::to_string(centre->x) + "," + std::to_string(height - centre->y);
    }
    return page.text.c_str();
}

/// The run where it stands: "menu" while the start menu is open ("panel" while a panel is open
/// over it: the settings, the shop), "running", or how the run
/// ended ("finish", "gameover", "fall"); then a comma and the number of the scene's loads
/// (each run of a visit starts from a seed of its own, so the link of any of them holds that
/// run alone).
EMSCRIPTEN_KEEPALIVE const char* squash_run_state() {
    page.text = "";
    if (!page.session) return "";
    Engine::Node* menu = page.session->runner->scene().Find("PanelMenu");
    const bool onMenu = menu && menu->activeInHierarchy();
    page.text = onMenu ? (AnyPanelOpen() ? "panel" : "menu") : Outcome();
    page.text += "," + std::to_string(page.session->runner->loads());
    return page.text.c_str();
}

/// The link of the run played so far, after the page's address `base`; "" when it cannot be
/// made (the reason goes to the console).
EMSCRIPTEN_KEEPALIVE const char* squash_share_link(const char* base) {
    page.text.clear();
    if (!page.loop) return "";
    page.loop->FlushRecording();
    std::string error;
    if (auto link = ShareLink(page.options, *page.session, *page.loop, base, error))
        page.text = *link;
    else
        Tell(std::cerr, error);
    return page.text.c_str();
}

/// The challenge card of the link the page was opened with, as JSON: the sender's level (as
/// the game counts it, from 1), score, outcome, body and day; "" without a race.
EMSCRIPTEN_KEEPALIVE const char* squash_race_card() {
    page.text.clear();
    if (!page.race) return "";
    nlohmann::ordered_json card = {{"level", page.race->level + 1},
                                   {"score", page.race->score},
                                   {"outcome", page.race->outcome},
                                   {"body", page.race->body},
                                   {"daily", page.race->daily}};
    page.text = card.dump();
    return page.text.c_str();
}

/// The result card of the race, as JSON: "title", "rows" (a heading row, then score,
/// distance, time and outcome: name, the player's, the friend's) and "margin"; "" until both
/// runs have ended.
EMSCRIPTEN_KEEPALIVE const char* squash_result_card() {
    page.text.clear();
    Challenge* c = page.loop ? page.loop->challenge() : nullptr;
    if (!c || !c->ghost() || !c->player().ended || !c->ghost()->figures().ended) return "";
    const ResultCard card = ResultOf(c->player(), c->ghost()->figures());
    nlohmann::ordered_json j = {
        {"title", card.title}, {"rows", card.rows}, {"margin", card.margin}};
    page.text = j.dump();
    return page.text.c_str();
}

/// A tap on the node `name` of the interface, fed with the next frame like any input (and
/// recorded with it): the page's own cards press the game's buttons through it.
EMSCRIPTEN_KEEPALIVE void squash_tap(const char* name) {
    if (page.backend) page.backend->TapNode(name);
}

/// The race's and the day's figures as the summary holds them ("race", "daily"), as JSON;
/// "" when the page plays neither.
EMSCRIPTEN_KEEPALIVE const char* squash_challenge() {
    page.text.clear();
    if (!page.loop || !page.loop->challenge()) return "";
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    page.loop->challenge()->AddTo(j);
    page.text = j.dump();
    return page.text.c_str();
}

}  // extern "C"
