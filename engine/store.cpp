/*
 * Builds the typed reads on the virtual Get, so a store supplies only the untyped lookup, and
 * defines that lookup for the in-memory map.
 */
#include "engine/store.h"

namespace Engine {

int32_t SettingsStore::GetInt(const std::string& key, int32_t fallback) const {
    const std::optional<Value> value = Get(key);
    if (value) {
        if (const int32_t* number = std::get_if<int32_t>(&*value)) return *number;
    }
    return fallback;
}

std::string SettingsStore::GetString(const std::string& key, const std::string& fallback) const {
    std::optional<Value> value = Get(key);
    if (value) {
        // Get handed back its own copy, so the string can be moved out.
        if (std::string* text = std::get_if<std::string>(&*value)) return std::move(*text);
    }
    return fallback;
}

std::optional<SettingsStore::Value> MemorySettingsStore::Get(const std::string& key) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

}  // namespace Engine
