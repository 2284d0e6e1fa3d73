// JSON reading shared by the loaders of the authored catalogues (levels, body pages): the
// guards in front of the parser (nesting depth), the top level that holds one named array,
// the parser's message without its tag, the quoting of names and values in messages and
// the joining of fault lines. Internal to game/data: only the loaders' sources include it,
// so that no public header pulls in the JSON library.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Project::Data {

using Json = nlohmann::json;

/// The deepest nesting of arrays and objects that a catalogue may use. The authored files
/// nest 7 deep (a body's size inside its model inside its page); deeper text is refused
/// before it is parsed, so that nothing that walks the values (a message's excerpt of one,
/// a copy) can run out of stack.
inline constexpr int kMaxNesting = 32;

/// `text` between double quotes, escaped and cut to a short excerpt, for naming a field or
/// a value in a message.
std::string Quoted(std::string_view text);

/// A short, escaped excerpt of a value's JSON text for a message.
std::string Shown(const Json& value);

/// The lines joined with '\n', in order.
std::string JoinLines(const std::vector<std::string>& lines);

/// The parser's own message without its "[json.exception...] " tag, escaped and cut, with
/// the text of the file that it quotes cut to a short excerpt.
std::string ParserMessage(const Json::exception& error);

/// Parses `text`, whose top level must be an object holding only the array `listName`, and
/// moves that array into `list`. Text nested deeper than kMaxNesting is refused unparsed. An
/// empty array is refused with "`listName` is empty: " and `emptyReason`. Returns the fault
/// (without the file's name), or an empty text when taken.
std::string ReadTopList(const std::string& text, const std::string& listName,
                        const std::string& emptyReason, Json& list);

/// A refused load of `fileName`: no catalogue, and the fault after the file's name.
template <class Result>
Result Refuse(const std::string& fileName, const std::string& fault) {
    return {std::nullopt, fileName + ": " + fault};
}

}  // namespace Project::Data
