// The text form of one settings-store value, shared by the stores that keep text: the
// node build's settings file and the browser's localStorage.
//
// A value is written as JSON, so integers and strings stay apart: the integer 1 is `1`,
// the string "1" is `"1"`. Reading back follows the rules of every store (engine/
// store_rules.h): an integer that fits in 32 bits or a string is taken; anything else is set
// aside with its reason, and leaves every other key alone.
#pragma once

#include <string>

#include "engine/store.h"
#include "engine/store_rules.h"

namespace Platform {

std::string EncodeStoredValue(const Engine::SettingsStore::Value& value);

/// Reads `text`, the value saved under `key`, into `saved`: taken when it is one of the two
/// forms, set aside with the reason otherwise. Returns whether it was taken.
bool ReadStoredValue(Engine::SavedSettings& saved, const std::string& key, const std::string& text);

}  // namespace Platform
