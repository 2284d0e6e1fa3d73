// Store rules: how every persistent settings store (an SQLite file on the desktop, a text
// file in the node build's data dir, the browser's storage on the web) reads its saved
// entries back. A saved entry holds a key, a kind and the value of that kind; an entry that holds
// no readable setting (a kind that is neither, a value of the other kind, an integer beyond 32
// bits, a key that is not text) is set aside while every readable one is taken, so that one bad
// entry never costs a player the rest of their progress. Keys and strings are taken byte for byte,
// whatever they hold: whoever prints them escapes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store.h"

namespace Engine {

/// The kind of a saved entry, as a store writes it next to the value.
enum class SavedKind : int64_t { Int = 0, String = 1 };

/// A saved integer as a setting: settings hold 32 bits, so a larger one is no setting.
std::optional<int32_t> IntSetting(int64_t saved);

/// A setting saved as decimal text (for a store that keeps only text): an optional "-" and
/// digits, nothing else, within 32 bits.
std::optional<int32_t> IntSettingFromText(std::string_view text);

/// One saved entry as a store found it: each part is empty when the store holds nothing of
/// that type there (a missing value, or one of another type).
struct SavedEntry {
    std::optional<std::string> key;
    std::optional<int64_t> kind;
    std::optional<int64_t> integer;   ///< the value when the kind is Int
    std::optional<std::string> text;  ///< the value when the kind is String
};

/// Collects the settings a store reads back: takes each readable entry and sets aside, with
/// the reason, each that is not.
class SavedSettings {
  public:
    /// Reads `entry` as a setting, or sets it aside. Returns whether it was taken.
    bool Read(SavedEntry entry);
    /// Sets aside the entry under `key`, which its store could not read for the reason `why`
    /// (a store of text: text that is neither form of a value).
    void SetAside(const std::string& key, std::string why);

    /// The settings taken so far, by key.
    std::map<std::string, SettingsStore::Value>& values() { return values_; }
    /// How many entries were set aside.
    std::size_t setAside() const { return setAside_.size(); }

    /// One line for the player after entries were set aside: how many and why (naming the
    /// first few keys, escaped), how many settings were kept, and where the original is
    /// kept. `store` names the store ("settings store /home/a/settings.db"); an empty
    /// `originalKeptAt` says that the unreadable entries were left where they are (a store
    /// without a file to copy).
    std::string Notice(const std::string& store, const std::string& originalKeptAt) const;

  private:
    struct Unreadable {
        std::string key;  // as shown in the notice
        std::string why;
    };
    std::map<std::string, SettingsStore::Value> values_;
    std::vector<Unreadable> setAside_;
};

}  // namespace Engine
