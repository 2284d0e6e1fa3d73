// What every fuzz target of the game shares: the entry point that libFuzzer calls (and that
// our own corpus driver calls in `make test`), and a check that stops the run with a message
// when a property of the code under test does not hold. A target never returns early on bad
// input: bad input is what it is for, and it checks what the code made of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

/// The fuzz target: one input, any bytes. Returns 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace Fuzz {

/// Stops the run (as a crash that the fuzzer reports and keeps the input of) when `holds`
/// is false.
inline void Check(bool holds, std::string_view property, std::string_view detail = {}) {
    if (holds) return;
    const std::string report =
        "fuzz: property failed: " + std::string(property) + "\n  " + std::string(detail) + "\n";
    std::fputs(report.c_str(), stderr);
    std::abort();
}

/// Whether every line of `message` is a plain line of a message: no control byte but the
/// line breaks between lines, and no line longer than `maxLine` bytes.
inline bool IsPlainMessage(std::string_view message, std::size_t maxLine) {
    std::size_t line = 0;
    for (const char byte : message) {
        const auto c = static_cast<unsigned char>(byte);
        if (c == '\n') {
            line = 0;
            continue;
        }
        if (c < 0x20 || c == 0x7f || ++line > maxLine) return false;
    }
    return true;
}

inline std::string_view Text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace Fuzz
