// FileSettingsStore: the settings store in one small text file, for builds without SQLite
// (the node build of the game runs its data dir this way).
//
// The file is a JSON object of keys and values (platform/stored_value.h). Open() reads it
// whole, so reads never touch the disk; each write rewrites the file beside it and renames
// it into place before the call returns, so a process killed mid-write leaves the old file
// or the new one, never half of one. A file that is not such an object is never written to:
// it is renamed aside to "<path>.corrupt-N" and a fresh store is started in its place. A
// file that holds some unreadable settings (engine/store_rules.h) keeps every readable one:
// a copy of the original is kept as "<path>.corrupt-N", the file is written again without
// the others, and the player is told once.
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

    /// Opens the store file at `path`, creating it at the first write. Never throws.
    static OpenResult Open(const std::string& path);

    FileSettingsStore(std::string path, std::map<std::string, Value> values)
        : path_(std::move(path)), values_(std::move(values)) {}

    bool HasKey(const std::string& key) const override { return values_.count(key) != 0; }
    std::optional<Value> Get(const std::string& key) const override;
    /// Writes the value to memory, then the file. A failed write keeps the new value in
    /// memory for this process and is reported by writeError().
    void Set(const std::string& key, Value value) override;
    void DeleteKey(const std::string& key) override;
    std::map<std::string, Value> All() const override { return values_; }

    /// Whether `name` (a file name, without its folder) is one of the files that a store at
    /// `path` keeps beside it: the store itself, the file a write renames into place and the
    /// copies it set aside. Nothing else may write to them.
    static bool IsOwnFile(const std::string& path, const std::string& name);

    const std::string& path() const { return path_; }
    /// The first write to the file that failed since Open(), if any.
    const std::optional<std::string>& writeError() const { return writeError_; }

  private:
    void Save();

    std::string path_;
    std::map<std::string, Value> values_;
    std::optional<std::string> writeError_;
};

}  // namespace Platform
