#include "app/replay.h"

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/session.h"
#include "engine/data_text.h"

namespace Project::App {

namespace {

// A stream prints six significant digits, so a dt of 1/60 reads 0.0166667. Two values that differ
// further down look the same in the message.
std::string Number(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// How an override names a setting's value ("--screen 720x1280, not 1080x1920").
std::string SettingText(uint64_t seed) {
    return std::to_string(seed);
}
std::string SettingText(float dt) {
    return Number(dt);
}
std::string SettingText(const Options::Screen& s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}
std::string SettingText(Engine::Platform p) {
    return Engine::PlatformName(p);
}
std::string SettingText(Mode m) {
    return m == Mode::Endless ? "endless" : "game";
}

// Takes one recorded setting where the command line gave none; where it gave another, keeps
// the command line's and names it in `overridden` ("--seed 4, not 5").
template <typename T>
void Take(std::optional<T>& given, const T& recorded, const char* flag,
          std::vector<std::string>& overridden) {
    if (!given)
        given = recorded;
    else if (*given != recorded)
        overridden.push_back(std::string(flag) + " " + SettingText(*given) + ", not " +
                             SettingText(recorded));
}

// Takes the header's settings into `o` where the command line gave none; names in
// `overridden` each that it gave otherwise. A window opens at the recorded size too.
void TakeHeader(const ::Platform::RecordingHeader& h, Options& o,
                std::vector<std::string>& overridden) {
    Take(o.seed, h.seed, "--seed", overridden);
    Take(o.dt, h.dt, "--dt", overridden);
    Take(o.screen, Options::Screen{h.screenWidth, h.screenHeight}, "--screen", overridden);
    Take(o.platform, h.platform, "--platform", overridden);
    Take(o.mode, h.endless ? Mode::Endless : Mode::Game, "--mode", overridden);
    if (h.play)
        o.play = true;
    else if (o.play && !o.autoplay)
        overridden.push_back("--play, not a run started by its input");
    // The autopilot's input is in the file; what the replay takes of it is how the summary
    // lists the runs and how a soak seeds each run.
    o.listRuns = o.listRuns || h.autoplay;
    o.reseedRuns = o.reseedRuns || h.soak;
    o.cards = o.cards || h.cards;
    o.freshRuns = o.freshRuns || h.freshRuns;
    o.challenge = o.challenge || h.challenge;
}

}  // namespace

bool LoadReplay(Options& o, ::Platform::ScriptParse& script, std::ostream& err) {
    Engine::FileText text = Engine::ReadFileCapped(o.inputFile, ::Platform::kMaxScriptBytes);
    if (!text.text) {
        Tell(err, "cannot read input script " + ShownPath(o.inputFile) + ": " + text.fault);
        return false;
    }
    script = ::Platform::ParseInputScript(*text.text, o.inputFile);
    if (!script.error.empty()) {
        Tell(err, script.error);
        return false;
    }
    std::vector<std::string> overridden;
    if (script.header) {
        const bool dtGiven = o.dt.has_value();
        TakeHeader(*script.header, o, overridden);
        // The command line's --dt steps every frame: the deltas recorded for each are dropped.
        if (dtGiven && !script.deltas.empty()) {
            overridden.push_back("--dt " + Number(o.RunDt()) +
                                 ", not the delta recorded for each frame");
            script.deltas.clear();
        }
    }
    if (script.lastFrame) {
        if (!o.frames) {
            o.frames = *script.lastFrame;
            o.framesFromInput = true;
        } else if (*o.frames != *script.lastFrame)
            overridden.push_back("--frames " + std::to_string(*o.frames) + ", not " +
                                 std::to_string(*script.lastFrame));
    }
    if (!overridden.empty()) {
        std::string list;
        for (const std::string& item : overridden)
            list += (list.empty() ? "" : "; ") + item;
        Tell(err, "replaying " + ShownPath(o.inputFile) +
                      " with the command line's settings over the recorded ones (" + list +
                      "): the run may differ from the recorded one");
    }
    return true;
}

::Platform::RecordingHeader HeaderOf(const Options& o) {
    ::Platform::RecordingHeader h;
    h.seed = o.RunSeed();
    h.dt = o.RunDt();
    const Options::Screen screen = o.RunScreen();
    h.screenWidth = screen.width;
    h.screenHeight = screen.height;
    h.platform = o.RunPlatform();
    h.endless = o.RunMode() == Mode::Endless;
    h.play = o.play && !o.autoplay;
    h.autoplay = o.listRuns;
    h.soak = o.reseedRuns;
    h.cards = o.cards;
    h.freshRuns = o.freshRuns;
    h.challenge = o.challenge;
    return h;
}

}  // namespace Project::App
