/*
 * Turns the JSON text of one look into a BodyLook and collects the reasons for whatever it
 * refuses. ReadBodyLook walks the fields present in the text and passes each to the check for its
 * kind. A target is written only once its value is accepted, so an absent or refused field leaves
 * what the caller passed in. A refused or unknown field adds one line to the result and reading
 * continues. The name tables serve both the matching and the choices listed in the messages, so
 * the two cannot drift apart.
 */
#include "game/data/body_look.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "game/data/json_fields.h"

namespace Project::Data {

namespace {

struct PatternName {
    const char* name;
    Engine::Pattern pattern;
};
constexpr PatternName kPatterns[] = {{"none", Engine::Pattern::None},
                                     {"stripes", Engine::Pattern::Stripes},
                                     {"spots", Engine::Pattern::Spots},
                                     {"gradient", Engine::Pattern::Gradient}};

struct AccessoryName {
    const char* name;
    BodyLook::Accessory accessory;
};
constexpr AccessoryName kAccessories[] = {
    {"none", BodyLook::Accessory::None},       {"ears", BodyLook::Accessory::Ears},
    {"catears", BodyLook::Accessory::CatEars}, {"horns", BodyLook::Accessory::Horns},
    {"hat", BodyLook::Accessory::Hat},         {"crown", BodyLook::Accessory::Crown},
    {"antenna", BodyLook::Accessory::Antenna}, {"cape", BodyLook::Accessory::Cape},
    {"bow", BodyLook::Accessory::Bow},         {"cherry", BodyLook::Accessory::Cherry}};

// Ends with a space so that the fault phrase can follow directly: "look"."shine" must be a number.
std::string Field(const char* name) {
    return std::string("\"look\".\"") + name + "\" ";
}

// The numbers are gathered in `c` first, so [1, 0.5, 2, 1] fails at its third number without
// changing `out`.
bool ReadColor(const Json& value, Engine::Color& out) {
    if (!value.is_array() || value.size() != 4) return false;
    float c[4];
    for (size_t i = 0; i < 4; ++i) {
        if (!value[i].is_number()) return false;
        const double v = value[i].get<double>();
        if (!(v >= 0 && v <= 1)) return false;
        c[i] = static_cast<float>(v);
    }
    out = Engine::Color{c[0], c[1], c[2], c[3]};
    return true;
}

// The two tables name their enum member differently, so the branch has to be chosen at compile
// time; with a plain `if`, the branch not taken would fail to compile. A table of a third kind
// would land in the `else` and need its own branch.
template <class Entry, size_t N, class T>
bool ReadName(const Json& value, const Entry (&names)[N], T& out) {
    if (!value.is_string()) return false;
    for (const Entry& e : names)
        if (value.get<std::string>() == e.name) {
            if constexpr (std::is_same_v<T, Engine::Pattern>)
                out = e.pattern;
            else
                out = e.accessory;
            return true;
        }
    return false;
}

template <class Entry, size_t N>
std::string Choices(const Entry (&names)[N]) {
    std::string text;
    for (const Entry& e : names)
        text += (text.empty() ? "" : ", ") + std::string(e.name);
    return text;
}

}  // namespace

std::vector<std::string> ReadBodyLook(const std::string& jsonText, BodyLook& look) {
    // With exceptions switched off, unreadable text gives a discarded value instead of a throw.
    // That value is not an object, so the next test handles both cases.
    const Json value = Json::parse(jsonText, nullptr, false);
    if (!value.is_object())
        return {std::string("\"look\" must be an object (belly, accent, pattern, accessory, "
                            "shine), got ") +
                (value.is_discarded() ? "nothing readable" : value.type_name())};
    std::vector<std::string> faults;
    const char* colour =
        "must be an array of 4 numbers from 0 to 1 (red, green, blue, alpha), got ";
    // The JSON library keeps object fields sorted by name, so faults come out in that order and
    // not in the order of the file.
    for (const auto& [name, item] : value.items()) {
        if (name == "belly" || name == "accent") {
            if (!ReadColor(item, name == "belly" ? look.belly : look.accent))
                faults.push_back(Field(name.c_str()) + colour + Shown(item));
        } else if (name == "pattern") {
            if (!ReadName(item, kPatterns, look.pattern))
                faults.push_back(Field("pattern") + "must be one of " + Choices(kPatterns) +
                                 ", got " + Shown(item));
        } else if (name == "accessory") {
            if (!ReadName(item, kAccessories, look.accessory))
                faults.push_back(Field("accessory") + "must be one of " + Choices(kAccessories) +
                                 ", got " + Shown(item));
        } else if (name == "shine") {
            // The type test must come first, because `get<double>` throws on a string or an array.
            const bool ok = item.is_number() && item.get<double>() >= 0 && item.get<double>() <= 1;
            if (ok)
                look.shine = item.get<float>();
            else
                faults.push_back(Field("shine") + "must be a number from 0 to 1, got " +
                                 Shown(item));
        } else {
            faults.push_back(
                "unknown field \"" + name +
                "\" in \"look\" (fields are belly, accent, pattern, accessory, shine)");
        }
    }
    return faults;
}

}  // namespace Project::Data
