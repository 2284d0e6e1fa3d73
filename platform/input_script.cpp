#include "platform/input_script.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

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
    if (!(std::fabs(number) <= static_cast<double>(FLT_MAX))) return false;
    out = static_cast<float>(number);
    return std::isfinite(out);
}

// The event's frame, when it is a whole number from 1 to the largest that a long holds.
bool ReadFrame(const Json& j, long& out) {
    const auto it = j.find("frame");
    if (it == j.end() || !it->is_number_integer()) return false;
    if (it->is_number_unsigned() && it->get<unsigned long long>() > LONG_MAX) return false;
    out = it->get<long>();
    return out >= 1;
}

// Reads one event, or returns the fault.
std::string ReadEvent(const Json& j, InputEvent& e) {
    if (!j.is_object()) return "each line must be one JSON object";
    if (!ReadFrame(j, e.frame)) return "\"frame\" must be a whole number of 1 or more";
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
    if (j.contains("tap")) {
        if (!j["tap"].is_string() || j["tap"].get<std::string>().empty())
            return "\"tap\" must name a node";
        e.kind = InputEvent::Kind::Tap;
        e.name = j["tap"].get<std::string>();
        return {};
    }
    return "a line needs \"pointer\", \"key\" or \"tap\"";
}

}  // namespace

ScriptParse ParseInputScript(const std::string& text, const std::string& fileName) {
    ScriptParse r;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        if (const auto deep = Engine::FindDeepNesting(line, kMaxNesting)) {
            r.error = Where(fileName, number) + "nested more than " + std::to_string(kMaxNesting) +
                      " levels deep at column " + std::to_string(deep->column);
            return r;
        }
        Json j = Json::parse(line, nullptr, false);
        if (j.is_discarded()) {
            r.error = Where(fileName, number) + "not valid JSON";
            return r;
        }
        InputEvent e;
        if (std::string fault = ReadEvent(j, e); !fault.empty()) {
            r.error = Where(fileName, number) + fault;
            return r;
        }
        r.events.push_back(std::move(e));
    }
    std::stable_sort(r.events.begin(), r.events.end(),
                     [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; });
    return r;
}

std::string FormatEvent(const InputEvent& e) {
    nlohmann::ordered_json j;
    j["frame"] = e.frame;
    switch (e.kind) {
        case InputEvent::Kind::PointerDown:
        case InputEvent::Kind::PointerMove:
        case InputEvent::Kind::PointerUp:
            j["pointer"] = e.kind == InputEvent::Kind::PointerDown ? "down"
                           : e.kind == InputEvent::Kind::PointerUp ? "up"
                                                                   : "move";
            j["x"] = e.position.x;
            j["y"] = e.position.y;
            break;
        case InputEvent::Kind::Key:
            j["key"] = e.name;
            j["down"] = e.down;
            break;
        case InputEvent::Kind::Tap:
            j["tap"] = e.name;
            break;
    }
    return j.dump();
}

}  // namespace Platform
