#include "game/data/json_fields.h"

#include <cstddef>

#include "engine/data_text.h"
#include "engine/message.h"

namespace Project::Data {

namespace {
// The parser's message before the text it quotes: "parse error at line 2, column 19: syntax
// error while parsing object separator - unexpected number literal".
constexpr std::size_t kParserMessageBytes = 200;
}  // namespace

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
    // "...; last read: '<token>'..." quotes the file's own text, which may be as long as the
    // file (and may itself hold "'; expected"): everything from the token on is cut to an
    // excerpt. The parser's own words before it name the line and the fault.
    static constexpr std::string_view kLastRead = "; last read: '";
    const std::size_t tokenStart = what.find(kLastRead);
    if (tokenStart == std::string_view::npos) return Engine::Excerpt(what, kParserMessageBytes);
    const std::size_t from = tokenStart + kLastRead.size();
    return Engine::Excerpt(what.substr(0, from), kParserMessageBytes) +
           Engine::Excerpt(what.substr(from), Engine::kExcerptBytes);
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

}  // namespace Project::Data
