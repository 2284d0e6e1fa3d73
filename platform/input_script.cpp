#include "platform/input_script.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

namespace Platform {

namespace {

using Json = nlohmann::json;

std::string Where(const std::string& file, int line) { return file + ":" + std::to_string(line) + ": "; }

// Reads one event, or returns the fault.
std::string ReadEvent(const Json& j, InputEvent& e) {
    if (!j.is_object()) return "each line must be one JSON object";
    if (!j.contains("frame") || !j["frame"].is_number_integer() || j["frame"].get<long>() < 1)
        return "\"frame\" must be a whole number of 1 or more";
    e.frame = j["frame"].get<long>();
    if (j.contains("pointer")) {
        const Json& p = j["pointer"];
        if (!p.is_string()) return "\"pointer\" must be \"down\", \"move\" or \"up\"";
        std::string s = p.get<std::string>();
        if (s == "down") e.kind = InputEvent::Kind::PointerDown;
        else if (s == "move") e.kind = InputEvent::Kind::PointerMove;
        else if (s == "up") e.kind = InputEvent::Kind::PointerUp;
        else return "\"pointer\" must be \"down\", \"move\" or \"up\", got \"" + s + "\"";
        for (const char* axis : {"x", "y"})
            if (!j.contains(axis) || !j[axis].is_number() || !std::isfinite(j[axis].get<double>()))
                return std::string("a pointer event needs a number \"") + axis + "\"";
        e.position = Engine::Vec2(j["x"].get<float>(), j["y"].get<float>());
        return {};
    }
    if (j.contains("key")) {
        if (!j["key"].is_string() || j["key"].get<std::string>() != "back")
            return "\"key\" must be \"back\"";
        if (!j.contains("down") || !j["down"].is_boolean()) return "a key event needs \"down\": true or false";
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
        case InputEvent::Kind::Tap: j["tap"] = e.name; break;
    }
    return j.dump();
}

}  // namespace Platform
