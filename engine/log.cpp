#include "engine/log.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Engine {

// The same text on every standard library (some have no floating-point std::to_chars): the
// fewest significant digits that read back as `value`, correctly rounded, written in fixed
// notation or, where that is shorter, in scientific notation as printf's %e writes it.
std::string FormatNumber(float value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buf[32];
    for (int precision = 0; precision < 9; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*e", precision, static_cast<double>(value));
        if (std::strtof(buf, nullptr) == value) break;
    }
    // buf holds [-]d[.ddd]e(+|-)XX.
    std::string text(buf);
    const bool negative = text[0] == '-';
    if (negative) text.erase(0, 1);
    const size_t e = text.find('e');
    const int exponent = std::atoi(text.c_str() + e + 1);
    std::string digits = text.substr(0, 1) + (e > 2 ? text.substr(2, e - 2) : "");
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    if (digits == "0") return negative ? "-0" : "0";

    std::string fixed;
    const int count = static_cast<int>(digits.size());
    if (exponent < 0)
        fixed = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    else if (count <= exponent + 1)
        fixed = digits + std::string(static_cast<size_t>(exponent + 1 - count), '0');
    else
        fixed = digits.substr(0, static_cast<size_t>(exponent) + 1) + "." +
                digits.substr(static_cast<size_t>(exponent) + 1);
    char power[16];
    std::snprintf(power, sizeof power, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    std::string scientific =
        digits.substr(0, 1) + (count > 1 ? "." + digits.substr(1) : "") + power;
    const std::string& shortest = scientific.size() < fixed.size() ? scientific : fixed;
    return negative ? "-" + shortest : shortest;
}

void Log::Write(std::string line) {
    if (echo_) echo_(line);
    lines_.push_back(std::move(line));
}

}  // namespace Engine
