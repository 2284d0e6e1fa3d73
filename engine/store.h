// SettingsStore: the persistent key-value store of the game (integers and strings).
//
// A key holds one value, an integer or a string; writing one kind replaces the other.
// Reading a key that is missing, or that holds the other kind, gives the fallback.
// Two implementations: MemorySettingsStore for tests, SqliteSettingsStore for a real file
// (store_sqlite.h). Writes are durable when the call returns.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace Engine {

class SettingsStore {
  public:
    using Value = std::variant<int32_t, std::string>;

    virtual ~SettingsStore() = default;

    virtual bool HasKey(const std::string& key) const = 0;
    virtual std::optional<Value> Get(const std::string& key) const = 0;
    virtual void Set(const std::string& key, Value value) = 0;
    /// Removes the key; deleting a missing key does nothing.
    virtual void DeleteKey(const std::string& key) = 0;
    /// Every key with its value, sorted by key.
    virtual std::map<std::string, Value> All() const = 0;

    int32_t GetInt(const std::string& key, int32_t fallback = 0) const;
    std::string GetString(const std::string& key, const std::string& fallback = "") const;
    void SetInt(const std::string& key, int32_t value) { Set(key, value); }
    void SetString(const std::string& key, std::string value) { Set(key, std::move(value)); }
};

/// A store that lives in memory only; for tests and as a stand-in without a data dir.
class MemorySettingsStore final : public SettingsStore {
  public:
    bool HasKey(const std::string& key) const override { return values_.count(key) != 0; }
    std::optional<Value> Get(const std::string& key) const override;
    void Set(const std::string& key, Value value) override { values_[key] = std::move(value); }
    void DeleteKey(const std::string& key) override { values_.erase(key); }
    std::map<std::string, Value> All() const override { return values_; }

  private:
    std::map<std::string, Value> values_;
};

}  // namespace Engine
