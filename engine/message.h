// Message text: how a value from outside (a data file, a stored key, a flag, a tap name, a
// path) is shown inside a one-line message. Every message of the game that quotes such a
// value goes through these, so that no value can break a message onto a second line, send a
// terminal an escape sequence, or flood the screen.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Engine {

/// The longest excerpt of a value that a message quotes by default, in bytes.
inline constexpr std::size_t kExcerptBytes = 48;
/// The longest excerpt of a path (a file the message names), in bytes.
inline constexpr std::size_t kPathExcerptBytes = 200;

/// `text` with everything that is not plain printable text written as an escape: "\n", "\r",
/// "\t", "\x1b" for the other control bytes and for bytes that are not UTF-8, "\u2028" for the
/// invisible Unicode controls (C1 controls, line and paragraph separators, bidirectional
/// overrides). A backslash stays as it is, so escaping twice gives the same text as once.
std::string Escaped(std::string_view text);

/// `text` escaped as by Escaped() and, when that is longer than `maxBytes`, cut at a whole
/// character or escape and ended with "..." (the result is at most `maxBytes` long).
std::string Excerpt(std::string_view text, std::size_t maxBytes = kExcerptBytes);

}  // namespace Engine
