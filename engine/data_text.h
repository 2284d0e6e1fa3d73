// Data text: the guards that every reader of outside text puts in front of its parser. A
// whole file is read only when it is a regular file (engine/outside_file.h: a pipe or a
// device such as /dev/zero could hold the read for ever), and only up to a size that its kind
// of data can sensibly reach (a file that another program keeps writing grows while it is
// read), and JSON text is measured for nesting before a parser builds values from it (a value
// nested thousands deep would take the stack of anything that walks it, such as the dump of a
// message).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

/// A whole file's bytes, or why there are none.
struct FileText {
    std::optional<std::string> text;
    /// Empty when read; otherwise a phrase that follows the file's name in a message:
    /// "file not found", "is a directory", "is a named pipe, not a regular file", "holds more
    /// than 4 MiB (the most this file may hold)", "cannot be read: Permission denied".
    std::string fault;
};

/// Reads the whole file at `path`, a regular file or a link to one (anything else is refused
/// without waiting on it), refusing it once it holds more than `maxBytes` bytes; at most
/// `maxBytes` + 1 bytes are ever read.
FileText ReadFileCapped(const std::string& path, std::size_t maxBytes);

/// "4 MiB", "512 KiB", "100 bytes": a size limit for a message.
std::string DescribeBytes(std::size_t bytes);

/// Where JSON text first nests arrays and objects more than `maxDepth` deep.
struct NestingFault {
    std::size_t line;    ///< counted from 1
    std::size_t column;  ///< counted from 1, in bytes
};

/// The first place where `json` opens a bracket or brace beyond `maxDepth` levels, outside
/// strings; nothing when it never does. Linear in the text and never recursive, so it is
/// safe on any input, valid JSON or not.
std::optional<NestingFault> FindDeepNesting(std::string_view json, int maxDepth);

/// "nested more than 32 levels deep at line 4, column 17".
std::string DescribeNesting(const NestingFault& fault, int maxDepth);

}  // namespace Engine
