#include "game/data/json_fields.h"

#include <cstddef>

namespace Project::Scriptable {

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines) {
        if (!joined.empty()) joined += '\n';
        joined += line;
    }
    return joined;
}

std::string ParserMessage(const Json::exception& error) {
    const std::string what = error.what();
    const std::size_t tagEnd = what.find("] ");
    return tagEnd == std::string::npos ? what : what.substr(tagEnd + 2);
}

std::string ReadTopList(const std::string& text, const std::string& listName,
                        const std::string& emptyReason, Json& list) {
    Json root;
    try {
        root = Json::parse(text);
    } catch (const Json::exception& error) {
        return "not valid JSON: " + ParserMessage(error);
    }
    const std::string quotedName = Quoted(listName);
    if (!root.is_object()) {
        return "the top level must be an object holding " + quotedName + ", got " +
               root.type_name();
    }
    for (const auto& [name, value] : root.items()) {
        if (name != listName) {
            return "unknown top-level field " + Quoted(name) + " (only " + quotedName +
                   " is expected)";
        }
    }
    const auto found = root.find(listName);
    if (found == root.end()) {
        return quotedName + " is missing: the top level needs a " + quotedName + " array";
    }
    if (!found->is_array()) return quotedName + " must be an array, got " + found->type_name();
    if (found->empty()) return quotedName + " is empty: " + emptyReason;
    list = std::move(*found);
    return {};
}

}  // namespace Project::Scriptable
