#include "platform/stored_value.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

namespace Platform {

using Json = nlohmann::json;
using Value = Engine::SettingsStore::Value;

std::string EncodeStoredValue(const Value& value) {
    if (const int32_t* number = std::get_if<int32_t>(&value)) return Json(*number).dump();
    return Json(std::get<std::string>(value)).dump();
}

std::optional<Value> DecodeStoredValue(const std::string& text) {
    const Json j = Json::parse(text, nullptr, false);
    std::optional<Value> value;
    if (j.is_string()) {
        value.emplace(std::in_place_type<std::string>, j.get_ref<const std::string&>());
    } else if (j.is_number_integer()) {
        // A number too large for 64 bits parses as a float and is refused with the rest.
        const bool fits = j.is_number_unsigned()
                              ? j.get<uint64_t>() <= uint64_t{INT32_MAX}
                              : j.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                                    j.get<int64_t>() <= std::numeric_limits<int32_t>::max();
        if (fits)
            value.emplace(std::in_place_type<int32_t>, static_cast<int32_t>(j.get<int64_t>()));
    }
    return value;
}

}  // namespace Platform
