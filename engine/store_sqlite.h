// SqliteSettingsStore: the settings store kept in an SQLite file, for the real game.
//
// Open() loads every setting into memory, so reads never touch the disk; each write goes to
// the file before the call returns (write-ahead log, so a setting written survives the
// process being killed right after). A file at the path that is not a usable store (not a
// database, damaged, or some other program's tables) is never written to: it is renamed
// aside to "<path>.corrupt-N" and a fresh store is started in its place. A store whose file
// is sound but holds some unreadable settings keeps every readable one: a copy of the
// original file is kept as "<path>.corrupt-N" and only the unreadable entries leave the
// store (the rules are those of store_rules.h).
//
// One process at a time: an open store holds an exclusive lock on the folder its file lives
// in, so a second copy of the game on the same data dir is refused instead of overwriting
// the first one's progress, whatever else stands in the folder or is deleted from it. One
// store to a folder, then. A folder that cannot be locked, or that takes no new file, is
// refused with the reason. The kernel releases the lock when the process ends, however it
// ends.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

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
        /// fresh store could not be created afterwards), or when unreadable settings were set
        /// aside.
        std::optional<std::string> notice;
        std::optional<std::string> movedAsideTo;  ///< where an unusable file went
        std::optional<std::string> copiedTo;      ///< where the original of set-aside settings is
    };

    /// Holds the exclusive lock of one store file while it lives.
    class Lock {
      public:
        explicit Lock(int fd = -1) : fd_(fd) {}
        ~Lock();
        Lock(Lock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
        Lock& operator=(Lock&& other) noexcept;

      private:
        int fd_;
    };

    /// Opens the store file at `path`, creating it when missing; refuses it while another
    /// process has it open. Never throws.
    static OpenResult Open(const std::string& path);

    /// Whether `name` (a file name, without its folder) is one of the files that a store at
    /// `path` keeps beside it: the store itself, its logs ("-journal", "-wal", "-shm"), the
    /// lock file of earlier versions (".lock") and the copies it set aside (".corrupt-N" with
    /// their logs). Exactly these names; nothing else may write to them.
    static bool IsOwnFile(const std::string& path, const std::string& name);

    SqliteSettingsStore(PassKey, std::string path, Lock lock, DbPtr db, StatementPtr set,
                        StatementPtr remove, std::map<std::string, Value> values);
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
    Lock lock_;  // declared before the database so that it is released last
    DbPtr db_;   // declared before the statements so that they are finalized first
    StatementPtr set_;
    StatementPtr remove_;
    std::map<std::string, Value> values_;
    std::optional<std::string> writeError_;
};

}  // namespace Engine
