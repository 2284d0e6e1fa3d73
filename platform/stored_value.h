// The text form of the settings stores that keep text (the node build's settings file and
// the browser's localStorage), and the one reader that both read it back with.
//
// A value is written as JSON, so integers and strings stay apart: the integer 1 is `1`,
// the string "1" is `"1"`. Reading back follows the rules of every store (engine/
// store_rules.h): an integer that fits in 32 bits or a string is taken; anything else is set
// aside with its reason, and leaves every other key alone.
//
// The reader walks the text as a stream of tokens and never builds a value it does not keep:
// whatever a file or an item holds (arrays nested a million deep, a million keys), it takes
// time in proportion to the text, memory in proportion to the settings it keeps, and no
// recursion. The size of the text is the caller's to bound (kMaxStoreBytes).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/store.h"
#include "engine/store_rules.h"

namespace Platform {

/// The most a text store may hold, in bytes and in settings: the game's own take a few
/// hundred bytes in a dozen keys, so a store larger than this was written by something else,
/// and is not read. (The settings of a full store fit the web build's fixed heap.)
inline constexpr std::size_t kMaxStoreBytes = 2 * 1024 * 1024;
inline constexpr std::size_t kMaxStoreSettings = 200000;

std::string EncodeStoredValue(const Engine::SettingsStore::Value& value);

/// A key as a JSON string (what a settings file writes before the key's value).
std::string EncodeStoredKey(const std::string& key);

/// Reads `text`, the value saved under `key`, into `saved`: taken when it is one of the two
/// forms, set aside with the reason otherwise. Returns whether it was taken.
bool ReadStoredValue(Engine::SavedSettings& saved, const std::string& key, std::string_view text);

/// How the members of a settings object hold their values.
enum class StoredForm {
    Value,  ///< each value is the setting itself: {"level": 4, "body": "body2"}
    Text,   ///< each value is a string holding the setting's JSON text, as localStorage
            ///< keeps it: {"level": "4", "body": "\"body2\""}; null stands for a text that
            ///< was too long to be read
};

/// Reads the settings object of `text` into `saved`, each member by ReadStoredValue's rules.
/// Returns why the text cannot be read as a store ("not a settings file", "holds more than
/// 100000 settings"), or an empty string when it can.
std::string ReadStoredSettings(std::string_view text, StoredForm form,
                               Engine::SavedSettings& saved);

}  // namespace Platform
