#include "game/data/json_fields.h"

#include <cstddef>

#include "engine/data_text.h"
#include "engine/message.h"

namespace Project::Scriptable {

std::string Quoted(std::string_view text) {
    return "\"" + Engine::Excerpt(text) + "\"";
}

std::string Shown(const Json& value) {
    return Engine::Excerpt(value.dump());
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
    std::string_view what = error.what();
    const std::size_t tagEnd = what.find("] ");
    if (tagEnd != std::string_view::npos) what.remove_prefix(tagEnd + 2);
    // "...; last read: '<token>'" or "...; last read: '<token>'; expected ...": the token is
    // the file's own text and may be as long as the file.
    static constexpr std::string_view kLastRead = "; last read: '";
    const std::size_t tokenStart = what.find(kLastRead);
    if (tokenStart == std::string_view::npos) return Engine::Escaped(what);
    const std::size_t from = tokenStart + kLastRead.size();
    std::size_t tokenEnd = what.rfind("'; expected ");
    if (tokenEnd == std::string_view::npos || tokenEnd < from) tokenEnd = what.rfind('\'');
    if (tokenEnd == std::string_view::npos || tokenEnd < from) return Engine::Excerpt(what, 200);
    return Engine::Escaped(what.substr(0, from)) +
           Engine::Excerpt(what.substr(from, tokenEnd - from)) +
           Engine::Escaped(what.substr(tokenEnd));
}

std::string ReadTopList(const std::string& text, const std::string& listName,
                        const std::string& emptyReason, Json& list) {
    if (const auto deep = Engine::FindDeepNesting(text, kMaxNesting))
        return Engine::DescribeNesting(*deep, kMaxNesting);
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
