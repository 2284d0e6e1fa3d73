// LocalStorageStore: the settings store of the page, in the browser's localStorage.
//
// Each key is kept under "squashdash." + key with its value as JSON (platform/
// stored_value.h), so integers and strings stay apart. A value that holds no setting is set
// aside by the rules of every store (engine/store_rules.h): the others are kept, the item is
// left in localStorage as it is, and the page says so once. Everything is read once when the
// store is made; reads never touch localStorage, and each write goes to it before the call
// returns.
//
// A browser may refuse localStorage (private browsing, a full quota, storage switched off):
// the store then keeps going in memory, so the game stays playable for the visit, and the
// page is told once, to say that progress will not be kept.
#pragma once

#include <map>
#include <string>

#include "engine/store.h"

namespace Platform {

class LocalStorageStore final : public Engine::SettingsStore {
  public:
    /// Reads the stored settings of the page.
    LocalStorageStore();

    bool HasKey(const std::string& key) const override { return values_.count(key) != 0; }
    std::optional<Value> Get(const std::string& key) const override;
    void Set(const std::string& key, Value value) override;
    void DeleteKey(const std::string& key) override;
    std::map<std::string, Value> All() const override { return values_; }

    /// localStorage refused a read or a write since the store was made.
    bool refused() const { return refused_; }
    /// One line for the player when some stored items held no setting; empty otherwise.
    const std::string& notice() const { return notice_; }

  private:
    void Refused();

    std::map<std::string, Value> values_;
    std::string notice_;
    bool refused_ = false;
};

}  // namespace Platform
