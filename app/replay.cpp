#include "app/replay.h"

#include <sstream>
#include <string>
#include <vector>

#include "app/session.h"
#include "engine/data_text.h"

namespace Project::App {

namespace {

std::string Number(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string Screen(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// Takes the header's settings into `o` where the command line gave none; names in
// `overridden` each that it gave otherwise ("--seed 4, not 5").
void TakeHeader(const ::Platform::RecordingHeader& h, Options& o,
                std::vector<std::string>& overridden) {
    if (!o.seedGiven)
        o.seed = h.seed;
    else if (o.seed != h.seed)
        overridden.push_back("--seed " + std::to_string(o.seed) + ", not " +
                             std::to_string(h.seed));
    if (!o.dtGiven)
        o.dt = h.dt;
    else if (o.dt != h.dt)
        overridden.push_back("--dt " + Number(o.dt) + ", not " + Number(h.dt));
    if (!o.screenGiven) {
        o.screenWidth = h.screenWidth;
        o.screenHeight = h.screenHeight;
        o.screenGiven = true;  // a window opens at the recorded size too
    } else if (o.screenWidth != h.screenWidth || o.screenHeight != h.screenHeight) {
        overridden.push_back("--screen " + Screen(o.screenWidth, o.screenHeight) + ", not " +
                             Screen(h.screenWidth, h.screenHeight));
    }
    if (!o.platformGiven)
        o.platform = h.platform;
    else if (o.platform != h.platform)
        overridden.push_back(std::string("--platform ") + Engine::PlatformName(o.platform) +
                             ", not " + Engine::PlatformName(h.platform));
    const Mode mode = h.endless ? Mode::Endless : Mode::Game;
    if (!o.modeGiven)
        o.mode = mode;
    else if (o.mode != mode)
        overridden.push_back(std::string("--mode ") + (h.endless ? "game" : "endless") + ", not " +
                             (h.endless ? "endless" : "game"));
    if (h.play)
        o.play = true;
    else if (o.play && !o.autoplay)
        overridden.push_back("--play, not a run started by its input");
    // The autopilot's input is in the file; what the replay takes of it is how the summary
    // lists the runs and how a soak seeds each run.
    o.listRuns = o.listRuns || h.autoplay;
    o.reseedRuns = o.reseedRuns || h.soak;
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
        TakeHeader(*script.header, o, overridden);
        if (o.dtGiven && !script.deltas.empty())
            overridden.push_back("--dt " + Number(o.dt) +
                                 ", not the delta recorded for each frame");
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
    h.seed = o.seed;
    h.dt = o.dt;
    h.screenWidth = o.screenWidth;
    h.screenHeight = o.screenHeight;
    h.platform = o.platform;
    h.endless = o.mode == Mode::Endless;
    h.play = o.play && !o.autoplay;
    h.autoplay = o.listRuns;
    h.soak = o.reseedRuns;
    return h;
}

}  // namespace Project::App
