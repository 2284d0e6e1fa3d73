// FileSettingsStore: the settings store in one small text file, for builds without SQLite
// (the node build of the game runs its data dir this way).
//
// The file is a JSON object of keys and values (platform/stored_value.h). Open() reads it
// whole, so reads never touch the disk; each write writes the whole file beside it from the
// settings in memory and renames it into place before the call returns, so a process killed
// mid-write leaves the old file or the new one, never half of one. Open() writes the file
// once too, so a folder where no store can be written (a full disk, no permission) is refused
// at the start with its reason, not after a run whose progress would be lost.
//
// A file that is not such an object, or holds more than kMaxStoreBytes, or is no regular
// file (a device) is never written to: it is renamed aside to "<path>.corrupt-N" and a fresh
// store is started in its place. A file that holds some unreadable settings (engine/
// store_rules.h) keeps every readable one: a copy of the original is kept as
// "<path>.corrupt-N", the file is written again without the others, and the player is told
// once. A directory, a FIFO or a socket at the path is refused, unread.
//
// One process at a time: an open store holds "<path>.lock", a symbolic link that names the
// process ("squashdash-PID-START", START the process's start time where the system says it).
// Making a link is atomic, so of two copies started together one gets the lock; the other is
// refused with the reason. A lock whose process has ended (killed, crashed) is taken over;
// anything else at that path is refused, never removed. Before each write the store checks
// that the lock is still its own: a lock deleted by hand is made again, and a lock that
// another copy has taken since stops the writes (writeError() says why).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/store.h"

namespace Platform {

class FileSettingsStore final : public Engine::SettingsStore {
  public:
    struct OpenResult {
        std::unique_ptr<FileSettingsStore> store;  ///< null when the store could not be opened
        std::string error;  ///< why it could not be opened, naming the path; empty on success
        /// One line for the player when an unusable file was moved aside.
        std::optional<std::string> notice;
        std::optional<std::string> movedAsideTo;  ///< where that file went
        /// Where the original file was copied before unreadable settings were set aside.
        std::optional<std::string> copiedTo;
    };

    /// The store's lock file, held while the store lives.
    class Lock {
      public:
        /// Takes the lock at `path`, or says in `error` why not.
        static std::unique_ptr<Lock> Take(const std::string& path, std::string& error);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        /// Whether the lock is still this process's (made again when it was removed); the
        /// reason when not.
        std::string Check();

      private:
        Lock(std::string path, std::string token)
            : path_(std::move(path)), token_(std::move(token)) {}
        std::string path_;
        std::string token_;
    };

    /// Opens the store file at `path`, writing it at once; refuses it while another process
    /// has it open. Never throws.
    static OpenResult Open(const std::string& path);

    FileSettingsStore(std::string path, std::map<std::string, Value> values,
                      std::unique_ptr<Lock> lock)
        : path_(std::move(path)), values_(std::move(values)), lock_(std::move(lock)) {}

    bool HasKey(const std::string& key) const override { return values_.count(key) != 0; }
    std::optional<Value> Get(const std::string& key) const override;
    /// Writes the value to memory, then the file. A failed write keeps the new value in
    /// memory for this process and is reported by writeError().
    void Set(const std::string& key, Value value) override;
    void DeleteKey(const std::string& key) override;
    std::map<std::string, Value> All() const override { return values_; }

    /// Whether `name` (a file name, without its folder) is one of the files that a store at
    /// `path` keeps beside it: the store itself, the file a write renames into place, its
    /// lock and the copies it set aside. Nothing else may write to them.
    static bool IsOwnFile(const std::string& path, const std::string& name);

    const std::string& path() const { return path_; }
    /// The first write to the file that failed since Open(), if any.
    const std::optional<std::string>& writeError() const { return writeError_; }

  private:
    /// Writes every setting to the file; the reason when it could not.
    std::string Save();
    void SaveOrTell();

    std::string path_;
    std::map<std::string, Value> values_;
    std::unique_ptr<Lock> lock_;
    std::optional<std::string> writeError_;
};

}  // namespace Platform
