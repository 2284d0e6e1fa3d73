#include "engine/message.h"

#include <cstdint>
#include <cstdio>

namespace Engine {

namespace {

// Unicode characters that are printable in name only: they move or hide text around them.
bool IsInvisibleControl(uint32_t c) {
    return (c >= 0x80 && c <= 0x9f) ||      // C1 controls (0x9b starts a terminal sequence)
           c == 0x200e || c == 0x200f ||    // left-to-right and right-to-left marks
           c == 0x2028 || c == 0x2029 ||    // line and paragraph separators
           (c >= 0x202a && c <= 0x202e) ||  // bidirectional embeddings and overrides
           (c >= 0x2066 && c <= 0x2069);    // bidirectional isolates
}

// The length of the well-formed UTF-8 sequence at the start of `text` (2 to 4 bytes) and
// its code point, or 0 when the bytes there are no such sequence.
std::size_t DecodeMultibyte(std::string_view text, uint32_t& code) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    uint32_t min = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2, code = lead & 0x1f, min = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3, code = lead & 0x0f, min = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4, code = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0) != 0x80) return 0;
        code = (code << 6) | (byte(i) & 0x3f);
    }
    const bool surrogate = code >= 0xd800 && code <= 0xdfff;
    if (code < min || code > 0x10ffff || surrogate) return 0;
    return length;
}

std::string Hex(const char* format, uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, format, static_cast<unsigned>(value));
    return buffer;
}

// The shown form of the character at the start of `text` (never empty) and how many bytes
// of `text` it stands for.
std::string NextPiece(std::string_view text, std::size_t& used) {
    const unsigned char c = static_cast<unsigned char>(text[0]);
    used = 1;
    if (c >= 0x20 && c < 0x7f) return std::string(1, static_cast<char>(c));
    if (c == '\n') return "\\n";
    if (c == '\r') return "\\r";
    if (c == '\t') return "\\t";
    if (c < 0x80) return Hex("\\x%02x", c);
    uint32_t code = 0;
    const std::size_t length = DecodeMultibyte(text, code);
    if (length == 0) return Hex("\\x%02x", c);
    used = length;
    if (IsInvisibleControl(code)) return Hex("\\u%04x", code);
    return std::string(text.substr(0, length));
}

}  // namespace

std::string Escaped(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    while (!text.empty()) {
        std::size_t used = 0;
        shown += NextPiece(text, used);
        text.remove_prefix(used);
    }
    return shown;
}

std::string Excerpt(std::string_view text, std::size_t maxBytes) {
    static constexpr std::string_view kEllipsis = "...";
    if (maxBytes < kEllipsis.size()) maxBytes = kEllipsis.size();
    std::string shown;
    std::size_t cut = 0;  // the longest whole-piece prefix that leaves room for the ellipsis
    while (!text.empty()) {
        std::size_t used = 0;
        shown += NextPiece(text, used);
        text.remove_prefix(used);
        if (shown.size() > maxBytes) return shown.substr(0, cut) + std::string(kEllipsis);
        if (shown.size() + kEllipsis.size() <= maxBytes) cut = shown.size();
    }
    return shown;
}

}  // namespace Engine
