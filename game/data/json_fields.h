// JSON reading shared by the loaders of the authored catalogues (levels, body pages): the
// top level that holds one named array, the parser's message without its tag, quoting and
// the joining of fault lines. Internal to game/data: only the loaders' sources include it,
// so that no public header pulls in the JSON library.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace Project::Scriptable {

using Json = nlohmann::json;

/// `text` between double quotes, for naming a field or a value in a message.
std::string Quoted(const std::string& text);

/// The lines joined with '\n', in order.
std::string JoinLines(const std::vector<std::string>& lines);

/// The parser's own message without its "[json.exception...] " tag.
std::string ParserMessage(const Json::exception& error);

/// Parses `text`, whose top level must be an object holding only the array `listName`, and
/// moves that array into `list`. An empty array is refused with "`listName` is empty: " and
/// `emptyReason`. Returns the fault (without the file's name), or an empty text when taken.
std::string ReadTopList(const std::string& text, const std::string& listName,
                        const std::string& emptyReason, Json& list);

/// A refused load of `fileName`: no catalogue, and the fault after the file's name.
template <class Result>
Result Refuse(const std::string& fileName, const std::string& fault) {
    return {std::nullopt, fileName + ": " + fault};
}

}  // namespace Project::Scriptable
