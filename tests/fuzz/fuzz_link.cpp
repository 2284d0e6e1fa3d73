// Fuzz target: the share link reader. Whatever the text, the reader either refuses it with one
// plain line, or gives a run that the game can play: a header, frames in order, finite
// coordinates, named taps; and the link made of that run reads back as the same run.
#include <cmath>

#include "app/share_link.h"
#include "fuzz_target.h"

namespace {

void CheckRead(const std::string& link) {
    using Platform::InputEvent;
    const Project::App::LinkRead read = Project::App::ReadLink(link);
    if (!read.run) {
        Fuzz::Check(read.error.find('\n') == std::string::npos, "one line", read.error);
        Fuzz::Check(Fuzz::IsPlainMessage(read.error, 300), "a plain, short line", read.error);
        return;
    }
    const Platform::ScriptParse& r = read.run->recording;
    Fuzz::Check(r.header.has_value(), "a run has a header");
    long previous = 1;
    for (const InputEvent& e : r.events) {
        Fuzz::Check(e.frame >= previous, "events in frame order");
        previous = e.frame;
        Fuzz::Check(std::isfinite(e.position.x) && std::isfinite(e.position.y),
                    "coordinates the game can keep");
        Fuzz::Check(e.kind != InputEvent::Kind::Tap || !e.name.empty(), "a tap names a node");
    }
    const std::string text = Project::App::RecordingText(r);
    const Platform::ScriptParse parsed = Platform::ParseInputScript(text, "link.jsonl");
    Fuzz::Check(parsed.error.empty(), "the run reads as a recording", parsed.error);
    const Project::App::LinkRead again =
        Project::App::ReadLink(Project::App::MakeLink(*read.run, ""));
    Fuzz::Check(again.run.has_value(), "the run's own link reads", again.error);
    Fuzz::Check(Project::App::RecordingText(again.run->recording) == text,
                "the run's own link reads as the same run");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The text as a link, and its bytes as a coded run under a check that holds, which is
    // what reaches the decoder itself.
    CheckRead(std::string(Fuzz::Text(data, size)));
    CheckRead(Project::App::SealedLink(Fuzz::Text(data, size)));
    return 0;
}
