// What every fuzz target of the game shares: the entry point that libFuzzer calls (and that
// our own corpus driver calls in `make test`), and a check that stops the run with a message
// when a property of the code under test does not hold. A target never returns early on bad
// input: bad input is what it is for, and it checks what the code made of it.
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

/// A scratch folder for a target's files, made once and removed when the process ends; in
/// memory where the system has a memory file system, so that a store's syncs cost nothing.
class Scratch {
  public:
    Scratch() {
        std::error_code ec;
        const std::string root =
            std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
        std::string name = root + "/squashdash-fuzz-XXXXXX";
        if (mkdtemp(name.data())) dir_ = name;
    }
    ~Scratch() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    /// An empty folder for one input.
    std::string Fresh() {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(dir_, ec))
            std::filesystem::remove_all(entry.path(), ec);
        return dir_;
    }

  private:
    std::string dir_;
};

}  // namespace Fuzz
