// The text form of one settings-store value, shared by the stores that keep text: the
// node build's settings file and the browser's localStorage.
//
// A value is written as JSON, so integers and strings stay apart: the integer 1 is `1`,
// the string "1" is `"1"`. Reading accepts exactly those two forms (an integer that fits in
// 32 bits, or a string); anything else is no value, and leaves every other key alone.
#pragma once

#include <optional>
#include <string>

#include "engine/store.h"

namespace Platform {

std::string EncodeStoredValue(const Engine::SettingsStore::Value& value);
std::optional<Engine::SettingsStore::Value> DecodeStoredValue(const std::string& text);

}  // namespace Platform
