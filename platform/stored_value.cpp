/*
 * Turns one setting into JSON text and back, so its type survives the trip. Reading parses the
 * text and hands an entry marked with its kind to the caller's SavedSettings, whose Read decides
 * whether it is taken. Text that gives no entry is set aside there with a reason.
 */
#include "platform/stored_value.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

namespace Platform {

using Engine::SavedEntry;
using Engine::SavedKind;
using Json = nlohmann::json;
using Value = Engine::SettingsStore::Value;

namespace {

// Digits with an optional "-", as JSON writes an integer (one too large for 64 bits parses as
// a floating-point number).
bool LooksLikeInteger(const std::string& text) {
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    if (start == std::string::npos) return false;
    std::size_t i = start + (text[start] == '-' ? 1 : 0);
    if (i > end) return false;
    for (; i <= end; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

}  // namespace

std::string EncodeStoredValue(const Value& value) {
    if (const int32_t* number = std::get_if<int32_t>(&value)) return Json(*number).dump();
    return Json(std::get<std::string>(value)).dump();
}

bool ReadStoredValue(Engine::SavedSettings& saved, const std::string& key,
                     const std::string& text) {
    // With exceptions off, malformed text gives a discarded value, which fails the type tests
    // below until is_discarded.
    const Json j = Json::parse(text, nullptr, false);
    SavedEntry entry;
    entry.key = key;
    if (j.is_string()) {
        entry.kind = static_cast<int64_t>(SavedKind::String);
        entry.text = j.get_ref<const std::string&>();
        return saved.Read(std::move(entry));
    }
    // A larger unsigned value would not fit int64_t: 9223372036854775808 falls through to the
    // digit test, while 3000000000 still goes to Read as an integer.
    if (j.is_number_integer() &&
        !(j.is_number_unsigned() && j.get<uint64_t>() > uint64_t{INT64_MAX})) {
        entry.kind = static_cast<int64_t>(SavedKind::Int);
        entry.integer = j.get<int64_t>();
        return saved.Read(std::move(entry));
    }
    // 1.5 and 1e3 are numbers too, but hold more than digits, so they get the last reason.
    if (j.is_number() && LooksLikeInteger(text))
        saved.SetAside(key, "an integer beyond 32 bits");
    else if (j.is_discarded())
        saved.SetAside(key, "its value is not JSON");
    else
        saved.SetAside(key, "its value is neither an integer nor text");
    return false;
}

}  // namespace Platform
