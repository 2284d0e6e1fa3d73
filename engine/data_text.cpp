/*
 * Bounds outside text before a parser works on it. ReadFileCapped opens a path, checks the
 * reported size, then reads in chunks against the same cap, giving back either the text or a fault
 * phrase. FindDeepNesting scans text once, tracking only depth, string state and line position,
 * and DescribeNesting words its result. The functions share no state, so the caller chains them.
 */
#include "engine/data_text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "engine/outside_file.h"

namespace Engine {

std::string DescribeBytes(std::size_t bytes) {
    constexpr std::size_t kKiB = 1024, kMiB = 1024 * 1024;
    // Only exact multiples take a larger unit, so a limit is never rounded: 2048 gives "2 KiB",
    // 1536 stays "1536 bytes".
    if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

FileText ReadFileCapped(const std::string& path, std::size_t maxBytes) {
    const OpenedFile file = OpenToRead(path);
    if (!file.fault.empty()) return {std::nullopt, file.fault};
    struct stat info {};
    if (::fstat(file.file.get(), &info) != 0)
        return {std::nullopt, "cannot be read: " + std::generic_category().message(errno)};

    const std::string tooLarge =
        "holds more than " + DescribeBytes(maxBytes) + " (the most this file may hold)";
    // Refuses a file that is already too large before reading it; the check in the loop catches
    // one that grows afterwards.
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) return {std::nullopt, tooLarge};
    std::string text;
    // A regular file is read into room of its own size: growing the text as it comes would
    // hold the old and the new copy at once, three times the file at the peak.
    if (S_ISREG(info.st_mode)) text.reserve(static_cast<std::size_t>(info.st_size) + 1);
    char buffer[64 * 1024];
    while (true) {
        const ssize_t got = ::read(file.file.get(), buffer, sizeof buffer);
        // A signal interrupted the read before any data came, so it is tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0)
            return {std::nullopt, "cannot be read: " + std::generic_category().message(errno)};
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > maxBytes) return {std::nullopt, tooLarge};
    }
    return {std::move(text), {}};
}

std::optional<NestingFault> FindDeepNesting(std::string_view json, int maxDepth) {
    int depth = 0;
    bool inString = false, escaped = false;
    std::size_t line = 1, lineStart = 0;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '\n') {
            ++line;
            lineStart = i + 1;
        }
        if (inString) {
            // A backslash shields only the next byte, so an escaped quote does not end the string
            // and brackets after it stay uncounted.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return NestingFault{line, i - lineStart + 1};
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Unmatched closers never take the depth below zero, where they would hide later
            // openings.
            --depth;
        }
    }
    return std::nullopt;
}

std::string DescribeNesting(const NestingFault& fault, int maxDepth) {
    return "nested more than " + std::to_string(maxDepth) + " levels deep at line " +
           std::to_string(fault.line) + ", column " + std::to_string(fault.column);
}

}  // namespace Engine
