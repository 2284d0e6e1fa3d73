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
#include <streambuf>
#include <string>
#include <vector>

#include "app/body_pictures.h"
#include "app/start.h"
#include "app/summary.h"
#include "app/tell.h"
#include "engine/ui.h"
#include "game/ui/control_ui_panel.h"
#include "platform/web/web_backend.h"

namespace {

using namespace Project::App;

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

// The page's end of the start: the web backend, opened before the session since it keeps the
// store (the browser's localStorage), then drawing once the session's scene is loaded.
class PageDevice final : public Device {
  public:
    std::string Adjust(Options& o) override {
        if (o.headless) return "the page always draws; drop headless";
        // The Share button may make a link of any run: the page always keeps its recording.
        o.share = true;
        // Every run of a visit can be shared: each starts from a seed of its own, which its
        // link carries (a replayed input keeps the runs its header names).
        if (o.inputFile.empty()) o.freshRuns = true;
        return {};
    }
    bool Prepare(Engine::SettingsStore*& store, std::ostream& err) override {
        std::string error;
        opening_ = Platform::WebBackend::Open(error);
        if (!opening_) {
            Tell(err, error);
            return false;
        }
        if (!opening_->storeNotice().empty()) Tell(err, opening_->storeNotice());
        store = opening_->Store();
        return true;
    }
    std::unique_ptr<Platform::Backend> Open(const Options& o, Session& s,
                                            std::ostream& err) override {
        s.runtime->drawn = true;
        const float worldScale = o.worldScale;
        auto setUp = [&s, worldScale](Render::Renderer& r) {
            if (worldScale > 0) r.SetWorldScale(worldScale);
            RegisterPictures(s, r);
        };
        std::string error;
        if (!opening_->StartDrawing(setUp, error)) {
            Tell(err, error);
            return nullptr;
        }
        web = opening_.get();
        return std::move(opening_);
    }
    // A page runs until it is closed; the autopilot's last run stays on screen.
    bool UntilClosed(const Options&) const override { return true; }
    void Notice(const std::string& line, std::ostream& err) override {
        Tell(err, line);
        squash_page_notice(line.c_str());
    }

    Platform::WebBackend* web = nullptr;  // the backend that Open handed the game

  private:
    std::unique_ptr<Platform::WebBackend> opening_;
};

// The game's lines go to the console (stderr); the last one is what the page shows when the
// game could not start.
class ConsoleLines final : public std::streambuf {
  public:
    /// The last whole line written, without the game's own prefix.
    std::string Last() const {
        const std::string own = "squashdash: ";
        return last_.compare(0, own.size(), own) == 0 ? last_.substr(own.size()) : last_;
    }

  protected:
    int overflow(int c) override {
        if (c == traits_type::eof()) return traits_type::not_eof(c);
        std::cerr.put(static_cast<char>(c));
        if (c == '\n')
            last_ = std::move(line_), line_.clear();
        else
            line_ += static_cast<char>(c);
        return c;
    }

  private:
    std::string line_, last_;
};

struct Page {
    ConsoleLines lines;
    std::ostream console{&lines};  // outlives the game, which writes to it
    PageDevice device;
    std::unique_ptr<Game> game;
    std::string text;  // what the last exported call returned
    // The page is out of sight or asks to be turned upright: no frame runs until it is back,
    // so a run paused meanwhile stays where it was, and one the pause could not reach yet
    // (a slow motion) waits too.
    bool held = false;
};

Page page;

void Frame() {
    if (page.held) return;
    if (page.game->Frame()) return;
    emscripten_cancel_main_loop();
    if (page.game->loop().exitCode() != 0) squash_page_error("the game stopped on bad data");
}

// Any panel of the interface is open now (the back button has something to close).
bool AnyPanelOpen() {
    bool open = false;
    const Engine::Scene& scene = page.game->session().runner->scene();
    std::vector<const Engine::Node*> stack(scene.roots().begin(), scene.roots().end());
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
    Started started = Start(std::vector<std::string>(argv + 1, argv + argc), page.device, std::cout,
                            page.console);
    if (!started.game) {
        const std::string last = page.lines.Last();
        squash_page_error(last.empty() ? "the game could not start" : last.c_str());
        return started.exitCode;
    }
    page.game = std::move(started.game);
    squash_page_started();
    emscripten_set_main_loop(Frame, 0, false);
    return 0;
}

extern "C" {

/// The summary, exactly as --summary prints it (without the line's end).
EMSCRIPTEN_KEEPALIVE const char* squash_summary() {
    if (!page.game) return "";
    page.text = DumpSummary(page.game->loop().Summary());
    return page.text.c_str();
}

/// The page went out of sight, or asks to be turned upright: a run is paused through the
/// pause menu, and the frames are held until squash_page_shown.
EMSCRIPTEN_KEEPALIVE void squash_page_hidden() {
    if (!page.game || page.held) return;
    page.game->loop().PageHidden();
    page.held = true;
}

EMSCRIPTEN_KEEPALIVE void squash_page_shown() {
    if (!page.game || !page.held) return;
    page.held = false;
    page.game->loop().PageShown();
}

/// The phone's back button. 1 when the game takes it: during a run (which it pauses, or
/// resumes from the pause panel) or while a panel is open (which the back key closes on
/// Android); 0 when there is nothing of the game's to go back from and the page may be left.
/// While the frames are held the press is taken and does nothing, so it cannot act on a
/// game the player does not see.
EMSCRIPTEN_KEEPALIVE int squash_back_button() {
    if (!page.game || (!page.game->loop().BackIsTheRuns() && !AnyPanelOpen())) return 0;
    if (!page.held) page.device.web->TapBackKey();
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
    if (page.game) page.game->loop().FlushRecording();
}

/// The centre of the active node `name` in canvas pixels from the top left, as "x,y"; empty
/// when it is not on screen or something covers it there (a tap would not reach it).
EMSCRIPTEN_KEEPALIVE const char* squash_where(const char* name) {
    page.text.clear();
    if (!page.game) return "";
    Engine::Scene& scene = page.game->session().runner->scene();
    Engine::Node* n = scene.Find(name);
    if (!n || !n->activeInHierarchy()) return "";
    auto centre = Engine::ScreenCentre(*n);
    if (centre && Engine::HitTestNode(scene, *centre) == n) {
        const float height = static_cast<float>(page.game->backend().DrawableSize().height);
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
    if (!page.game) return "";
    Engine::Node* menu = page.game->session().runner->scene().Find("PanelMenu");
    const bool onMenu = menu && menu->activeInHierarchy();
    page.text = onMenu ? (AnyPanelOpen() ? "panel" : "menu") : Outcome();
    page.text += "," + std::to_string(page.game->session().runner->loads());
    return page.text.c_str();
}

/// The link of the run played so far, after the page's address `base`; "" when it cannot be
/// made (the reason goes to the console).
EMSCRIPTEN_KEEPALIVE const char* squash_share_link(const char* base) {
    page.text.clear();
    if (!page.game) return "";
    page.game->loop().FlushRecording();
    std::string error;
    if (auto link =
            ShareLink(page.game->options(), page.game->session(), page.game->loop(), base, error))
        page.text = *link;
    else
        Tell(std::cerr, error);
    return page.text.c_str();
}

/// The challenge card of the link the page was opened with, as JSON: the sender's level (as
/// the game counts it, from 1), score, outcome, body and day; "" without a race.
EMSCRIPTEN_KEEPALIVE const char* squash_race_card() {
    page.text.clear();
    if (!page.game || !page.game->race()) return "";
    const SharedRun& race = *page.game->race();
    nlohmann::ordered_json card = {{"level", race.level + 1},
                                   {"score", race.score},
                                   {"outcome", race.outcome},
                                   {"body", race.body},
                                   {"daily", race.daily}};
    page.text = card.dump();
    return page.text.c_str();
}

/// The result card of the race, as JSON: "title", "rows" (a heading row, then score,
/// distance, time and outcome: name, the player's, the friend's) and "margin"; "" until both
/// runs have ended.
EMSCRIPTEN_KEEPALIVE const char* squash_result_card() {
    page.text.clear();
    Challenge* c = page.game ? page.game->loop().challenge() : nullptr;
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
    if (page.game && page.device.web) page.device.web->TapNode(name);
}

/// The race's and the day's figures as the summary holds them ("race", "daily"), as JSON;
/// "" when the page plays neither.
EMSCRIPTEN_KEEPALIVE const char* squash_challenge() {
    page.text.clear();
    if (!page.game || !page.game->loop().challenge()) return "";
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    page.game->loop().challenge()->AddTo(j);
    page.text = j.dump();
    return page.text.c_str();
}

}  // extern "C"
