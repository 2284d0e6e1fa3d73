// SqliteSettingsStore: the settings store kept in an SQLite file, for the real game.
//
// Open() loads every setting into memory, so reads never touch the disk; each write goes to
// the file before the call returns (write-ahead log, so a setting written survives the
// process being killed right after). A file at the path that is not a usable store (not a
// database, damaged, or some other program's tables) is never written to: it is renamed
// aside to "<path>.corrupt-N" and a fresh store is started in its place.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace Engine {

class SqliteSettingsStore final : public SettingsStore {
    struct PassKey {
        explicit PassKey() = default;
    };

  public:
    struct CloseDb {
        void operator()(sqlite3* db) const;
    };
    struct FinalizeStatement {
        void operator()(sqlite3_stmt* statement) const;
    };
    using DbPtr = std::unique_ptr<sqlite3, CloseDb>;
    using StatementPtr = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

    struct OpenResult {
        std::unique_ptr<SqliteSettingsStore> store;  ///< null when the store could not be opened
        std::string error;  ///< why it could not be opened, naming the path; empty on success
        /// One line for the player when an unusable file was moved aside (set even if the
        /// fresh store could not be created afterwards).
        std::optional<std::string> notice;
        std::optional<std::string> movedAsideTo;  ///< where that file went
    };

    /// Opens the store file at `path`, creating it when missing. Never throws.
    static OpenResult Open(const std::string& path);

    SqliteSettingsStore(PassKey, std::string path, DbPtr db, StatementPtr set, StatementPtr remove,
                        std::map<std::string, Value> values);
    SqliteSettingsStore(const SqliteSettingsStore&) = delete;
    SqliteSettingsStore& operator=(const SqliteSettingsStore&) = delete;

    bool HasKey(const std::string& key) const override { return values_.count(key) != 0; }
    std::optional<Value> Get(const std::string& key) const override;
    /// Writes the value to the file, then to memory. A failed write keeps the new value in
    /// memory for this process and is reported by writeError().
    void Set(const std::string& key, Value value) override;
    void DeleteKey(const std::string& key) override;
    std::map<std::string, Value> All() const override { return values_; }

    const std::string& path() const { return path_; }
    /// The first write to the file that failed since Open(), if any.
    const std::optional<std::string>& writeError() const { return writeError_; }

  private:
    void Run(sqlite3_stmt* statement, int bindResult);

    std::string path_;
    DbPtr db_;  // declared before the statements so that they are finalized first
    StatementPtr set_;
    StatementPtr remove_;
    std::map<std::string, Value> values_;
    std::optional<std::string> writeError_;
};

}  // namespace Engine
