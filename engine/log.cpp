#include "engine/log.h"

#include <charconv>

namespace Engine {

std::string FormatNumber(float value) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

void Log::Write(std::string line) {
    if (echo_) echo_(line);
    lines_.push_back(std::move(line));
}

}  // namespace Engine
