/*
 * Translates between the line-based JSON script format and the events, deltas, screens and header
 * that a run is replayed from. The parser walks the text line by line and hands each line to the
 * header reader, the frame line reader or the event reader; these return a fault as text, empty
 * when the line is good, and the first fault ends the parse. The formatting functions write single
 * lines that the same readers accept, so a field or limit changed on one side has to change on the
 * other.
 */
#include "platform/input_script.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>
#include <utility>

#include "engine/data_text.h"
#include "engine/message.h"

namespace Platform {

namespace {

using Json = nlohmann::json;

// An event is one flat object; anything nested deeper is no event, and is refused before the
// parser builds it.
constexpr int kMaxNesting = 8;

std::string Where(const std::string& file, int line) {
    return Engine::Excerpt(file, Engine::kPathExcerptBytes) + ":" + std::to_string(line) + ": ";
}

// A coordinate as the float that the game keeps, when it holds one: a double beyond the
// float range would turn infinite, and the shape computed from it NaN.
bool ReadCoordinate(const Json& value, float& out) {
    if (!value.is_number()) return false;
    const double number = value.get<double>();
    // The test is written as a negated "within range" so that a NaN, which fails every comparison,
    // is refused as well. 1e39 is a fine double but lies above the largest float, about 3.4e38,
    // and is refused here.
    if (!(std::fabs(number) <= static_cast<double>(FLT_MAX))) return false;
    out = static_cast<float>(number);
    return std::isfinite(out);
}

std::string FrameFault() {
    return "\"frame\" must be a whole number from 1 to " + std::to_string(kMaxFrame);
}

// The event's frame, when it is a whole number from 1 to kMaxFrame.
bool ReadFrame(const Json& j, long& out) {
    const auto it = j.find("frame");
    // A number written with a fraction is no integer to the parser, so 5.0 is refused although its
    // value is whole.
    if (it == j.end() || !it->is_number_integer()) return false;
    // Beyond the largest long long, a frame is only held as unsigned.
    if (it->is_number_unsigned() && it->get<unsigned long long>() > kMaxFrame) return false;
    const long long frame = it->get<long long>();
    if (frame < 1 || frame > kMaxFrame) return false;
    out = static_cast<long>(frame);
    return true;
}

// Reads one event, or returns the fault.
std::string ReadEvent(const Json& j, InputEvent& e) {
    if (!j.is_object()) return "each line must be one JSON object";
    if (!ReadFrame(j, e.frame)) return FrameFault();
    // The first of "pointer", "key" and "tap" that is present decides the kind, and the others are
    // not looked at. The object is const, where reading a missing key with [] is not allowed, so
    // each read comes after a contains test.
    if (j.contains("pointer")) {
        const Json& p = j["pointer"];
        if (!p.is_string()) return "\"pointer\" must be \"down\", \"move\" or \"up\"";
        std::string s = p.get<std::string>();
        if (s == "down")
            e.kind = InputEvent::Kind::PointerDown;
        else if (s == "move")
            e.kind = InputEvent::Kind::PointerMove;
        else if (s == "up")
            e.kind = InputEvent::Kind::PointerUp;
        else
            return "\"pointer\" must be \"down\", \"move\" or \"up\", got \"" + Engine::Excerpt(s) +
                   "\"";
        float position[2] = {0, 0};
        for (int axis = 0; axis < 2; ++axis) {
            const char* name = axis == 0 ? "x" : "y";
            if (!j.contains(name) || !ReadCoordinate(j[name], position[axis]))
                return std::string("a pointer event needs a number \"") + name +
                       "\" within the range of a 32-bit float";
        }
        e.position = Engine::Vec2(position[0], position[1]);
        return {};
    }
    if (j.contains("key")) {
        if (!j["key"].is_string() || j["key"].get<std::string>() != "back")
            return "\"key\" must be \"back\"";
        if (!j.contains("down") || !j["down"].is_boolean())
            return "a key event needs \"down\": true or false";
        e.kind = InputEvent::Kind::Key;
        e.name = "back";
        e.down = j["down"].get<bool>();
        return {};
    }
    // Only the form of the name is checked. Whether such a node exists, is active and can be hit
    // depends on the scene, and shows when the tap is carried out.
    if (j.contains("tap")) {
        if (!j["tap"].is_string() || j["tap"].get<std::string>().empty())
            return "\"tap\" must name a node";
        e.kind = InputEvent::Kind::Tap;
        e.name = j["tap"].get<std::string>();
        return {};
    }
    return "a line needs \"pointer\", \"key\" or \"tap\"";
}

// The largest width or height in pixels. The messages about "screen" in ReadHeader and
// ReadFrameLine spell this number out and must change with it.
constexpr int kMaxScreen = 16384;

// A delta as the float that the game steps, when it is one.
bool ReadSeconds(const Json& value, float& out) {
    // Checks only that the value fits a float; sign and limits are left to the callers, which
    // differ in what they allow.
    if (!value.is_number()) return false;
    const double seconds = value.get<double>();
    if (!(std::fabs(seconds) <= static_cast<double>(FLT_MAX))) return false;
    out = static_cast<float>(seconds);
    return true;
}

// A frame's own delta may be shorter than a run's (a window without vsync runs frames well
// under a millisecond apart), down to none at all.
bool ReadFrameDelta(const Json& value, float& out) {
    float seconds = 0;
    if (!ReadSeconds(value, seconds) || !(seconds >= 0 && seconds <= kMaxRunDelta)) return false;
    // A -0.0 passes the test for >= 0; adding +0 turns it into +0 and leaves every other value as
    // it is.
    out = seconds + 0.0f;  // never -0
    return true;
}

bool ReadScreen(const Json& value, ScreenSize& out) {
    if (!value.is_array() || value.size() != 2) return false;
    int size[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const Json& v = value[static_cast<std::size_t>(i)];
        // An integer beyond the largest long long turns negative in the conversion and so fails
        // the lower bound.
        if (!v.is_number_integer() || v.get<long long>() < 1 || v.get<long long>() > kMaxScreen)
            return false;
        size[i] = static_cast<int>(v.get<long long>());
    }
    out = {size[0], size[1]};
    return true;
}

// Reads the header line, or returns the fault.
std::string ReadHeader(const Json& j, RecordingHeader& h) {
    // Every field that FormatHeader can write must be listed here, or the recording would be
    // refused on reading. The check also catches a misspelt flag, which would otherwise be left at
    // its default unnoticed.
    static const char* const kFields[] = {
        "recording", "version",  "seed", "dt",    "screen",    "platform", "mode",
        "play",      "autoplay", "soak", "cards", "freshRuns", "challenge"};
    for (auto& [key, value] : j.items()) {
        (void)value;
        if (std::find_if(std::begin(kFields), std::end(kFields),
                         [&k = key](const char* f) { return k == f; }) == std::end(kFields))
            return "a recording's header has no field \"" + Engine::Excerpt(key) + "\"";
    }
    // The caller has made sure that "recording" is present; the other fields are tested for before
    // they are read.
    if (j["recording"] != "squashdash") return "\"recording\" must be \"squashdash\"";
    // With no version at all, the default is a null value and the message says version null.
    if (!j.contains("version") || j["version"] != 1)
        return "a recording of version " + Engine::Excerpt(j.value("version", Json()).dump()) +
               " is not one this game reads (version 1)";
    if (!j.contains("seed") || !j["seed"].is_number_unsigned())
        return "the header needs a \"seed\" from 0 to 2^64-1";
    h.seed = j["seed"].get<uint64_t>();
    // ReadSeconds stores the float first and the limits are then compared with that float, so
    // 0.001 in the file equals the lower limit and is accepted. A refused value may stay in h.dt,
    // but the caller drops the header on a fault.
    if (!j.contains("dt") || !ReadSeconds(j["dt"], h.dt) || !IsRunDelta(h.dt))
        return RunDeltaFault("the header's \"dt\"", Engine::Excerpt(j.value("dt", Json()).dump()));
    ScreenSize screen;
    if (!j.contains("screen") || !ReadScreen(j["screen"], screen))
        return "the header needs a \"screen\" of [width, height] in pixels, from 1 to 16384";
    h.screenWidth = screen.width;
    h.screenHeight = screen.height;
    // A missing field becomes null here, so it ends in the same fault as one that is no string or
    // names no known platform.
    const Json platform = j.value("platform", Json());
    const std::optional<Engine::Platform> named =
        platform.is_string() ? Engine::ParsePlatform(platform.get<std::string>()) : std::nullopt;
    if (!named) return "the header needs a \"platform\" of \"android\", \"desktop\" or \"web\"";
    h.platform = *named;
    if (j.contains("mode")) {
        if (j["mode"] != "game" && j["mode"] != "endless")
            return "\"mode\" must be \"game\" or \"endless\"";
        h.endless = j["mode"] == "endless";
    }
    // Each name is paired with the member it sets. An absent flag keeps the default of false,
    // which is what lets FormatHeader leave out "cards", "freshRuns" and "challenge" when they are
    // not set.
    for (auto [name, flag] :
         {std::pair{"play", &h.play}, std::pair{"autoplay", &h.autoplay},
          std::pair{"soak", &h.soak}, std::pair{"cards", &h.cards},
          std::pair{"freshRuns", &h.freshRuns}, std::pair{"challenge", &h.challenge}}) {
        if (!j.contains(name)) continue;
        if (!j[name].is_boolean()) return std::string("\"") + name + "\" must be true or false";
        *flag = j[name].get<bool>();
    }
    return {};
}

// Reads a line of a recording that is no input: a frame's delta, a new screen size, the end.
// Returns whether the line is one of those; `fault` is set when it is one and is bad.
bool ReadFrameLine(const Json& j, long frame, ScriptParse& r, std::string& fault) {
    // Only the first of "dt", "screen" and "end" found in a line counts. When two lines give a
    // delta or a screen for the same frame, the later one replaces the earlier.
    if (j.contains("dt")) {
        float dt = 0;
        if (!ReadFrameDelta(j["dt"], dt))
            fault = "\"dt\" must be a number of seconds from 0 to 1";
        else
            r.deltas[frame] = dt;
        return true;
    }
    if (j.contains("screen")) {
        ScreenSize size;
        if (!ReadScreen(j["screen"], size))
            fault = "\"screen\" must be [width, height] in pixels, from 1 to 16384";
        else
            r.screens[frame] = size;
        return true;
    }
    if (j.contains("end")) {
        if (j["end"] != true)
            fault = "\"end\" must be true";
        else
            r.lastFrame = std::max(r.lastFrame.value_or(0), frame);
        return true;
    }
    return false;
}

}  // namespace

bool IsRunDelta(float seconds) {
    // Both limits are included, and a NaN is refused because it fails both comparisons.
    return seconds >= kMinRunDelta && seconds <= kMaxRunDelta;
}

std::string RunDeltaFault(const std::string& what, const std::string& got) {
    // The limits are spelled out in the text, so they must be changed together with kMinRunDelta
    // and kMaxRunDelta.
    return what + " needs a number of seconds from 0.001 to 1, got " + got;
}

ScriptParse ParseInputScript(const std::string& text, const std::string& fileName) {
    ScriptParse r;
    int number = 0;
    bool first = true;  // no line with content read yet
    // The lines are read in place: a copy of the text would double what a long script holds.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        // Steps over the newline. For a last line without one, this puts start past the end of the
        // text and the loop stops; a newline at the very end does not add an empty line.
        start = end + 1;
        // Blank lines are counted too, so that the number in an error is the line's real place in
        // the file.
        ++number;
        // A carriage return counts as blank, so empty lines in a file with Windows line ends are
        // skipped as well.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        const bool atStart = std::exchange(first, false);
        if (const auto deep = Engine::FindDeepNesting(line, kMaxNesting)) {
            r.error = Where(fileName, number) + "nested more than " + std::to_string(kMaxNesting) +
                      " levels deep at column " + std::to_string(deep->column);
            return r;
        }
        // The last argument turns exceptions off: bad text gives a discarded value, which is
        // tested next.
        Json j = Json::parse(line, nullptr, false);
        if (j.is_discarded()) {
            r.error = Where(fileName, number) + "not valid JSON";
            return r;
        }
        std::string fault;
        long frame = 0;
        // A line with "recording" is a header even without a frame. A line whose frame is bad
        // falls through to ReadEvent, which reports it: {"frame": 0, "dt": 0.01} gets the fault
        // about "frame". The empty branch has nothing left to do, since ReadFrameLine has stored
        // the value or set the fault.
        if (j.is_object() && j.contains("recording")) {
            RecordingHeader header;
            if (!atStart)
                fault = "a recording's header must be its first line";
            else if (fault = ReadHeader(j, header); fault.empty())
                r.header = header;
        } else if (j.is_object() && ReadFrame(j, frame) && ReadFrameLine(j, frame, r, fault)) {
        } else {
            InputEvent e;
            if (fault = ReadEvent(j, e); fault.empty()) r.events.push_back(std::move(e));
        }
        if (!fault.empty()) {
            r.error = Where(fileName, number) + fault;
            r.events.clear();
            r.deltas.clear();
            r.screens.clear();
            r.header.reset();
            r.lastFrame.reset();
            return r;
        }
    }
    // A recording is in frame order already; sorting it anyway would take a buffer as large
    // as its events.
    const auto byFrame = [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; };
    // The sort must be stable: a press and a release written for the same frame have to stay in
    // file order.
    if (!std::is_sorted(r.events.begin(), r.events.end(), byFrame))
        std::stable_sort(r.events.begin(), r.events.end(), byFrame);
    return r;
}

std::string FormatEvent(const InputEvent& e) {
    // The ordered type keeps the fields in the order they are set, where the plain one would sort
    // them by name. Dumped without an indent it gives one line, and a newline inside a name is
    // escaped, so one event stays one line.
    nlohmann::ordered_json j;
    j["frame"] = e.frame;
    switch (e.kind) {
        case InputEvent::Kind::PointerDown:
        case InputEvent::Kind::PointerMove:
        case InputEvent::Kind::PointerUp:
            j["pointer"] = e.kind == InputEvent::Kind::PointerDown ? "down"
                           : e.kind == InputEvent::Kind::PointerUp ? "up"
                                                                   : "move";
            // A float widens to a double exactly and is written with enough digits to restore that
            // double, so reading the line back gives the same float.
            j["x"] = e.position.x;
            j["y"] = e.position.y;
            break;
        case InputEvent::Kind::Key:
            // ReadEvent accepts only "back", so a key event needs that name if its line is to be
            // read again.
            j["key"] = e.name;
            j["down"] = e.down;
            break;
        case InputEvent::Kind::Tap:
            j["tap"] = e.name;
            break;
    }
    return j.dump();
}

std::string FormatHeader(const RecordingHeader& h) {
    nlohmann::ordered_json j;
    j["recording"] = "squashdash";
    j["version"] = 1;
    j["seed"] = h.seed;
    j["dt"] = h.dt;
    // A braced list of two numbers becomes a JSON array, the [width, height] that ReadScreen
    // expects.
    j["screen"] = {h.screenWidth, h.screenHeight};
    j["platform"] = Engine::PlatformName(h.platform);
    j["mode"] = h.endless ? "endless" : "game";
    j["play"] = h.play;
    j["autoplay"] = h.autoplay;
    j["soak"] = h.soak;
    // Written only when set, so that a recording without them reads as it always did.
    if (h.cards) j["cards"] = true;
    if (h.freshRuns) j["freshRuns"] = true;
    if (h.challenge) j["challenge"] = true;
    return j.dump();
}

std::string FormatDelta(long frame, float dt) {
    nlohmann::ordered_json j;
    // Nothing is checked here; to be read back, the frame must be from 1 to kMaxFrame and the
    // delta from 0 to 1.
    j["frame"] = frame;
    j["dt"] = dt;
    return j.dump();
}

std::string FormatScreen(long frame, ScreenSize size) {
    nlohmann::ordered_json j;
    j["frame"] = frame;
    // ReadScreen takes sides from 1 to kMaxScreen only.
    j["screen"] = {size.width, size.height};
    return j.dump();
}

std::string FormatEnd(long frame) {
    nlohmann::ordered_json j;
    j["frame"] = frame;
    j["end"] = true;
    return j.dump();
}

}  // namespace Platform
