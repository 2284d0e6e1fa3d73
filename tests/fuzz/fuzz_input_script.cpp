// Fuzz target: the input script reader. Whatever the text, the reader either refuses it with
// one plain line that names the file and the line, or gives events that the game can take:
// in frame order, frames from 1 to 2^31-1, finite coordinates, named taps, deltas in range. Every
// event it gives formats back to a line that reads as the same event, so a recording always
// replays.
#include <cmath>

#include "fuzz_target.h"
#include "platform/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Platform::InputEvent;
    const Platform::ScriptParse parsed =
        Platform::ParseInputScript(std::string(Fuzz::Text(data, size)), "s.jsonl");
    if (!parsed.error.empty()) {
        Fuzz::Check(parsed.error.find('\n') == std::string::npos, "one line", parsed.error);
        Fuzz::Check(Fuzz::IsPlainMessage(parsed.error, 400), "a plain, short line", parsed.error);
        Fuzz::Check(parsed.error.rfind("s.jsonl:", 0) == 0, "the line names the file",
                    parsed.error);
        return 0;
    }
    std::string recording;
    long previous = 1;
    for (const InputEvent& e : parsed.events) {
        Fuzz::Check(e.frame >= previous, "events in frame order");
        Fuzz::Check(e.frame <= Platform::kMaxFrame, "frames every build reads");
        previous = e.frame;
        Fuzz::Check(std::isfinite(e.position.x) && std::isfinite(e.position.y),
                    "coordinates the game can keep");
        if (e.kind == InputEvent::Kind::Tap) {
            Fuzz::Check(!e.name.empty(), "a tap names a node");
            continue;  // a recording holds what the taps fed, not the taps
        }
        recording += Platform::FormatEvent(e) + "\n";
    }
    for (const auto& [frame, dt] : parsed.deltas)
        Fuzz::Check(frame >= 1 && frame <= Platform::kMaxFrame && dt >= 0 && dt <= 1,
                    "a frame's delta from 0 to 1 second");
    if (parsed.header)
        Fuzz::Check(Platform::IsRunDelta(parsed.header->dt), "a header's delta is a run's");
    if (parsed.lastFrame)
        Fuzz::Check(*parsed.lastFrame >= 1 && *parsed.lastFrame <= Platform::kMaxFrame,
                    "an end that every build reads");
    const Platform::ScriptParse replayed = Platform::ParseInputScript(recording, "rec.jsonl");
    Fuzz::Check(replayed.error.empty(), "a recording replays", replayed.error);
    std::size_t next = 0;
    for (const InputEvent& e : parsed.events) {
        if (e.kind == InputEvent::Kind::Tap) continue;
        Fuzz::Check(next < replayed.events.size(), "as many events replayed as recorded");
        const InputEvent& r = replayed.events[next++];
        Fuzz::Check(
            r.frame == e.frame && r.kind == e.kind && r.position == e.position && r.down == e.down,
            "the replayed event is the recorded one", Platform::FormatEvent(e));
    }
    Fuzz::Check(next == replayed.events.size(), "no more events replayed than recorded");
    return 0;
}
