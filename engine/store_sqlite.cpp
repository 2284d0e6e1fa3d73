#include "engine/store_sqlite.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "engine/message.h"
#include "engine/outside_file.h"
#include "engine/store_rules.h"

namespace Engine {

namespace {

namespace fs = std::filesystem;
using Value = SettingsStore::Value;

// The "kind" column says which of ivalue and svalue holds the setting.
constexpr int kKindInt = static_cast<int>(SavedKind::Int);
constexpr int kKindString = static_cast<int>(SavedKind::String);

// The lock file that earlier versions kept beside the store: "<path>.lock". The lock is now
// the folder's own, but a file left at this name is still one of the store's.
constexpr const char* kLockSuffix = ".lock";

// What the copies set aside are called: "<path>.corrupt-N", N from 1 on.
constexpr std::string_view kAsideInfix = ".corrupt-";

// Another program holding a write lock on the file (a second copy of the game cannot: it is
// refused at the folder's lock) is waited for this long.
constexpr int kBusyTimeoutMs = 2000;

// Only a store that was found empty creates the table, under the folder's lock; "IF NOT
// EXISTS" still keeps a table that some other program made in the meantime from failing the
// start (its layout is checked on the next one). SQLite keeps the statement without it.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
    "ivalue INTEGER, svalue TEXT)";

struct ColumnLayout {
    const char* name;
    const char* type;
    int notNull;
    int primaryKey;
};
constexpr ColumnLayout kColumns[] = {{"key", "TEXT", 1, 1},
                                     {"kind", "INTEGER", 1, 0},
                                     {"ivalue", "INTEGER", 0, 0},
                                     {"svalue", "TEXT", 0, 0}};

// The files that belong to one database: a move aside takes them all along, so that a
// leftover log is never replayed into the fresh store.
constexpr const char* kCompanionSuffixes[] = {"", "-wal", "-shm", "-journal"};

// Why an existing file could not be used.
struct Problem {
    bool unusable;  // not a usable store: move it aside; otherwise it could not be read now
    std::string reason;
};

// An open, checked database with its cached values and prepared writes.
struct Connection {
    SqliteSettingsStore::DbPtr db;
    SqliteSettingsStore::StatementPtr set;
    SqliteSettingsStore::StatementPtr remove;
    std::map<std::string, Value> values;
    std::optional<std::string> notice;    // unreadable settings were set aside
    std::optional<std::string> copiedTo;  // where the original file is kept then
};

// A path as a message shows it.
std::string Shown(const std::string& path) {
    return Excerpt(path, kPathExcerptBytes);
}

bool IsUnusableCode(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string Describe(sqlite3* db, int code) {
    if (!db) return sqlite3_errstr(code);
    std::string text = sqlite3_errmsg(db);
    const int primary = code & 0xff;
    const int systemError = sqlite3_system_errno(db);
    if ((primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR) && systemError != 0) {
        text += " (" + std::generic_category().message(systemError) + ")";
    }
    return text;
}

Problem FromCode(sqlite3* db, int code) {
    return {IsUnusableCode(code), Describe(db, code)};
}

SqliteSettingsStore::StatementPtr Prepare(sqlite3* db, const char* sql, int& code) {
    sqlite3_stmt* raw = nullptr;
    code = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    return SqliteSettingsStore::StatementPtr(raw);
}

// Runs `sql` and hands each result row to `row` until it returns false. Returns SQLITE_OK
// or the error code.
template <typename RowFn>
int ForEachRow(sqlite3* db, const char* sql, RowFn&& row) {
    int code = SQLITE_OK;
    const SqliteSettingsStore::StatementPtr statement = Prepare(db, sql, code);
    if (code != SQLITE_OK) return code;
    while ((code = sqlite3_step(statement.get())) == SQLITE_ROW) {
        if (!row(statement.get())) return SQLITE_OK;
    }
    return code == SQLITE_DONE ? SQLITE_OK : code;
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    const int bytes = sqlite3_column_bytes(statement, column);
    if (!text || bytes <= 0) return {};
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes));
}

std::optional<Problem> CheckIntegrity(sqlite3* db) {
    bool ok = false;
    const int code = ForEachRow(db, "PRAGMA quick_check(1)", [&](sqlite3_stmt* s) {
        ok = ColumnText(s, 0) == "ok";
        return false;
    });
    if (code != SQLITE_OK) return FromCode(db, code);
    if (!ok) return Problem{true, "failed integrity check"};
    return std::nullopt;
}

// Reads whether the database is empty (`empty` set) or holds exactly the settings table.
std::optional<Problem> CheckLayout(sqlite3* db, bool& empty) {
    std::vector<std::string> objects;
    int code = ForEachRow(db, "SELECT type || ' ' || name FROM sqlite_master ORDER BY 1",
                          [&](sqlite3_stmt* s) {
                              objects.push_back(ColumnText(s, 0));
                              return true;
                          });
    if (code != SQLITE_OK) return FromCode(db, code);
    empty = objects.empty();
    if (empty) return std::nullopt;
    const std::vector<std::string> expected = {"index sqlite_autoindex_settings_1",
                                               "table settings"};
    if (objects != expected) return Problem{true, "not a settings store"};

    size_t index = 0;
    bool matches = true;
    code = ForEachRow(db, "PRAGMA table_info(settings)", [&](sqlite3_stmt* s) {
        if (index >= std::size(kColumns)) return matches = false;
        const ColumnLayout& want = kColumns[index++];
        matches = ColumnText(s, 1) == want.name && ColumnText(s, 2) == want.type &&
                  sqlite3_column_int(s, 3) == want.notNull &&
                  sqlite3_column_int(s, 5) == want.primaryKey;
        return matches;
    });
    if (code != SQLITE_OK) return FromCode(db, code);
    if (!matches || index != std::size(kColumns)) {
        return Problem{true, "unexpected layout of table settings"};
    }
    return std::nullopt;
}

// One row of the settings table as a saved entry: each column counts only when it holds its
// own type.
SavedEntry ReadEntry(sqlite3_stmt* s) {
    SavedEntry entry;
    if (sqlite3_column_type(s, 1) == SQLITE_TEXT) entry.key = ColumnText(s, 1);
    if (sqlite3_column_type(s, 2) == SQLITE_INTEGER) entry.kind = sqlite3_column_int64(s, 2);
    if (sqlite3_column_type(s, 3) == SQLITE_INTEGER) entry.integer = sqlite3_column_int64(s, 3);
    if (sqlite3_column_type(s, 4) == SQLITE_TEXT) entry.text = ColumnText(s, 4);
    return entry;
}

// Reads every row; the rows that hold no readable setting are listed in `unreadable`.
std::optional<Problem> LoadValues(sqlite3* db, SavedSettings& saved,
                                  std::vector<sqlite3_int64>& unreadable) {
    const int code = ForEachRow(db, "SELECT rowid, key, kind, ivalue, svalue FROM settings",
                                [&](sqlite3_stmt* s) {
                                    if (!saved.Read(ReadEntry(s)))
                                        unreadable.push_back(sqlite3_column_int64(s, 0));
                                    return true;
                                });
    if (code != SQLITE_OK) return FromCode(db, code);
    return std::nullopt;
}

int Execute(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Write-ahead logging makes each write one append to the log; with it, synchronous=NORMAL
// keeps every committed write through a process kill. Where the file system cannot do
// write-ahead logging, the default rollback journal with a full sync is used instead.
int ConfigureJournal(sqlite3* db) {
    std::string mode;
    const int code = ForEachRow(db, "PRAGMA journal_mode=WAL", [&](sqlite3_stmt* s) {
        mode = ColumnText(s, 0);
        return false;
    });
    if (code != SQLITE_OK) return code;
    return Execute(db, mode == "wal" ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL");
}

// Removes the rows that hold no readable setting, in one transaction.
int DeleteRows(sqlite3* db, const std::vector<sqlite3_int64>& rows) {
    int code = Execute(db, "BEGIN IMMEDIATE");
    if (code != SQLITE_OK) return code;
    const SqliteSettingsStore::StatementPtr remove =
        Prepare(db, "DELETE FROM settings WHERE rowid = ?1", code);
    for (std::size_t i = 0; code == SQLITE_OK && i < rows.size(); ++i) {
        code = sqlite3_bind_int64(remove.get(), 1, rows[i]);
        if (code == SQLITE_OK) code = sqlite3_step(remove.get());
        if (code == SQLITE_DONE) code = SQLITE_OK;
        sqlite3_reset(remove.get());
    }
    if (code != SQLITE_OK) {
        Execute(db, "ROLLBACK");
        return code;
    }
    return Execute(db, "COMMIT");
}

std::string KeepCopy(const std::string& path, std::string& error);

// Opens the database at `path` and checks it is a usable store. Nothing is written to the
// file until every check has passed and, when some settings are unreadable, a copy of the
// original is kept.
std::variant<Connection, Problem> Connect(const std::string& path, int flags) {
    sqlite3* raw = nullptr;
    int code = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    Connection c;
    c.db.reset(raw);
    sqlite3* db = c.db.get();
    if (code != SQLITE_OK) return FromCode(db, code);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    if (sqlite3_db_readonly(db, "main") == 1) return Problem{false, "the file is read-only"};

    bool empty = false;
    SavedSettings saved;
    std::vector<sqlite3_int64> unreadable;
    std::optional<Problem> problem = CheckIntegrity(db);
    if (!problem) problem = CheckLayout(db, empty);
    if (!problem && !empty) problem = LoadValues(db, saved, unreadable);
    if (problem) {
        // Leave a write-ahead log as it is instead of folding it into a file that is not ours.
        if (problem->unusable) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        return *problem;
    }
    if (!unreadable.empty()) {
        std::string error;
        const std::string copy = KeepCopy(path, error);
        if (copy.empty()) {
            return Problem{false, "it holds " + std::to_string(unreadable.size()) +
                                      " unreadable settings, and no copy of it could be kept "
                                      "before setting them aside: " +
                                      error};
        }
        c.copiedTo = copy;
        c.notice = saved.Notice("settings store " + Shown(path), Shown(copy));
    }
    c.values = std::move(saved.values());

    code = ConfigureJournal(db);
    if (code == SQLITE_OK && empty) code = Execute(db, kCreateTable);
    if (code == SQLITE_OK && !unreadable.empty()) code = DeleteRows(db, unreadable);
    if (code == SQLITE_OK) {
        c.set = Prepare(db,
                        "INSERT OR REPLACE INTO settings(key, kind, ivalue, svalue) "
                        "VALUES (?1, ?2, ?3, ?4)",
                        code);
    }
    if (code == SQLITE_OK) c.remove = Prepare(db, "DELETE FROM settings WHERE key = ?1", code);
    if (code != SQLITE_OK) return Problem{false, Describe(db, code)};
    return c;
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// The first "<path>.corrupt-N" whose whole set of files is free.
std::string FreeAsideName(const std::string& path) {
    for (int n = 1;; ++n) {
        const std::string candidate = path + std::string(kAsideInfix) + std::to_string(n);
        bool free = true;
        for (const char* suffix : kCompanionSuffixes)
            free = free && !Exists(candidate + suffix);
        if (free) return candidate;
    }
}

struct MoveResult {
    std::string movedTo;  // the new name of the store file, on success
    std::string error;    // why a rename failed
};

// Renames the store file and its companions to the first free aside name.
MoveResult MoveAside(const std::string& path) {
    MoveResult result;
    const std::string target = FreeAsideName(path);
    for (const char* suffix : kCompanionSuffixes) {
        const std::string from = path + suffix;
        if (*suffix != '\0' && !Exists(from)) continue;
        std::error_code ec;
        fs::rename(from, target + suffix, ec);
        if (ec) {
            result.error = ec.message();
            return result;
        }
    }
    result.movedTo = target;
    return result;
}

// Copies the store file and its logs, as they are, to the first free aside name (the shared
// memory index is no data: SQLite builds it again). Returns that name, or nothing after
// saying why in `error`.
std::string KeepCopy(const std::string& path, std::string& error) {
    const std::string target = FreeAsideName(path);
    for (const char* suffix : kCompanionSuffixes) {
        const std::string from = path + suffix;
        if (std::string_view(suffix) == "-shm") continue;
        if (*suffix != '\0' && !Exists(from)) continue;
        std::error_code ec;
        fs::copy_file(from, target + suffix, ec);
        if (ec) {
            error = ec.message();
            return {};
        }
    }
    return target;
}

// Moves an unusable store file aside and fills in the notice, or the error when it could
// not be moved; returns whether a fresh store may be started.
bool MoveAsideAndTell(const std::string& path, const std::string& reason,
                      SqliteSettingsStore::OpenResult& result) {
    const MoveResult moved = MoveAside(path);
    if (!moved.error.empty()) {
        result.error = "settings store " + Shown(path) + " is corrupt (" + reason +
                       ") and could not be moved aside: " + moved.error;
        return false;
    }
    result.movedAsideTo = moved.movedTo;
    result.notice = "settings store " + Shown(path) + " is corrupt (" + reason + "); moved it to " +
                    Shown(moved.movedTo) + " and started a fresh one";
    return true;
}

// SQLite takes a file too short to hold one page for an empty database and would start a
// fresh store over it; such a file, and any other that does not begin as a database does, is
// no store of ours to write. An empty file is a store that was created and never written.
std::optional<Problem> CheckHeader(const std::string& path) {
    static constexpr char kMagic[] = "SQLite format 3";  // 16 bytes with its terminating zero
    static constexpr std::size_t kHeaderBytes = 100;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size == 0) return std::nullopt;  // opening it will say what is wrong
    std::array<unsigned char, kHeaderBytes> header{};
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(header.data()), header.size());
    if (!in && in.gcount() != static_cast<std::streamsize>(size)) return std::nullopt;
    const Problem notADatabase{true, "file is not a database"};
    if (size < kHeaderBytes || std::memcmp(header.data(), kMagic, sizeof kMagic) != 0)
        return notADatabase;
    // The page size: big-endian at offset 16, where 1 stands for 65536.
    std::uintmax_t pageSize = (std::uintmax_t{header[16]} << 8) | header[17];
    if (pageSize == 1) pageSize = 65536;
    const bool powerOfTwo = (pageSize & (pageSize - 1)) == 0;
    if (pageSize < 512 || pageSize > 65536 || !powerOfTwo) return notADatabase;
    if (size < pageSize) return Problem{true, "file is shorter than one page of its database"};
    return std::nullopt;
}

// The folder in which the store's file really lives. A link in the store's place is followed
// as SQLite follows it (its logs go beside the file that the link names), so that every name
// of one store locks the same folder.
std::string StoreFolder(const std::string& path) {
    const fs::path folder = FollowLinks(path).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

enum class LockState { Taken, Held, Failed };

struct LockAttempt {
    LockState state = LockState::Failed;
    int error = 0;       // errno when it failed, or 0
    std::string reason;  // why it failed, when no errno says it
    std::string folder;
};

// Takes the store's lock into `lock`: an exclusive lock on the folder that holds the store.
// Nothing that stands in the folder can take the lock's place or make it fail open: a file
// beside the store may be deleted or replaced while a copy of the game runs, but the folder
// cannot be removed while it holds the store's files (one renamed takes the store along,
// and a copy on a new folder at the old name starts a store of its own). A folder replaced
// between opening and locking it is opened again, so that the lock is always on the folder
// that the store's path names.
LockAttempt TakeLock(const std::string& path, SqliteSettingsStore::Lock& lock) {
    LockAttempt attempt;
    attempt.folder = StoreFolder(path);
    for (int tries = 0; tries < 8; ++tries) {
        const int fd = ::open(attempt.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            attempt.error = errno;
            return attempt;
        }
        int taken = 0;
        do
            taken = ::flock(fd, LOCK_EX | LOCK_NB);
        while (taken != 0 && errno == EINTR);
        if (taken != 0) {
            attempt.error = errno;
            ::close(fd);
            if (attempt.error == EWOULDBLOCK) attempt.state = LockState::Held;
            return attempt;
        }
        struct stat locked {};
        struct stat named {};
        if (::fstat(fd, &locked) == 0 && ::stat(attempt.folder.c_str(), &named) == 0 &&
            locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
            lock = SqliteSettingsStore::Lock(fd);
            attempt.state = LockState::Taken;
            return attempt;
        }
        ::close(fd);
    }
    attempt.reason = "its folder was replaced each time it was locked";
    return attempt;
}

// Why the store cannot be written where it is, if its folder takes no new file or its file
// cannot be created: the store needs both for its logs. Empty when it can.
std::string CannotWrite(const std::string& path, const std::string& folder, bool create) {
    int error = 0;
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0) {
        error = errno;
    } else if (create) {
        // An empty file is a new store to SQLite. Creating it here gives the real reason
        // when the folder refuses it; SQLite would report its read-only retry instead.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
        else if (errno != EEXIST)
            error = errno;
    }
    if (error == 0) return {};
    return "its folder " + Shown(folder) + " cannot be written (" +
           std::generic_category().message(error) + ")";
}

}  // namespace

void SqliteSettingsStore::CloseDb::operator()(sqlite3* db) const {
    sqlite3_close(db);
}

void SqliteSettingsStore::FinalizeStatement::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

SqliteSettingsStore::Lock::~Lock() {
    if (fd_ >= 0) ::close(fd_);
}

SqliteSettingsStore::Lock& SqliteSettingsStore::Lock::operator=(Lock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool SqliteSettingsStore::IsOwnFile(const std::string& path, const std::string& name) {
    const std::string own = fs::path(path).filename().string();
    if (own.empty() || name.compare(0, own.size(), own) != 0) return false;
    std::string_view rest = std::string_view(name).substr(own.size());
    if (rest == kLockSuffix) return true;
    // A copy set aside has the store's companions under its own name.
    if (rest.substr(0, kAsideInfix.size()) == kAsideInfix) {
        rest.remove_prefix(kAsideInfix.size());
        std::size_t digits = 0;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
            ++digits;
        if (digits == 0 || rest[0] == '0') return false;
        rest.remove_prefix(digits);
    }
    for (const char* suffix : kCompanionSuffixes)
        if (rest == suffix) return true;
    return false;
}

SqliteSettingsStore::OpenResult SqliteSettingsStore::Open(const std::string& path) {
    OpenResult result;
    Lock lock;
    const LockAttempt attempt = TakeLock(path, lock);
    if (attempt.state == LockState::Held) {
        result.error = "settings store " + Shown(path) +
                       " is in use by another copy of the game (one at a time may use a data "
                       "dir)";
        return result;
    }
    if (attempt.state == LockState::Failed) {
        const std::string reason =
            attempt.error != 0 ? std::generic_category().message(attempt.error) : attempt.reason;
        if (attempt.error == ENOENT || attempt.error == ENOTDIR) {
            result.error = "cannot create settings store " + Shown(path) + ": " + reason;
        } else {
            result.error = "cannot lock settings store " + Shown(path) +
                           " against a second copy of the game: " + reason;
        }
        return result;
    }
    auto wrap = [&](Connection&& c) {
        if (c.notice) result.notice = std::move(c.notice);
        result.copiedTo = std::move(c.copiedTo);
        result.store = std::make_unique<SqliteSettingsStore>(
            PassKey{}, path, std::move(lock), std::move(c.db), std::move(c.set),
            std::move(c.remove), std::move(c.values));
    };

    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec && status.type() != fs::file_type::not_found) {
        result.error = "cannot open settings store " + Shown(path) + ": " + ec.message();
        return result;
    }
    const bool missing = status.type() == fs::file_type::not_found;
    if (const std::string why = CannotWrite(path, attempt.folder, missing); !why.empty()) {
        result.error = std::string(missing ? "cannot create" : "cannot open") + " settings store " +
                       Shown(path) + ": " + why;
        return result;
    }
    if (status.type() != fs::file_type::not_found) {
        const std::optional<Problem> header =
            status.type() == fs::file_type::regular ? CheckHeader(path) : std::nullopt;
        std::variant<Connection, Problem> existing =
            header ? std::variant<Connection, Problem>(*header)
                   : Connect(path, SQLITE_OPEN_READWRITE);
        if (auto* c = std::get_if<Connection>(&existing)) {
            wrap(std::move(*c));
            return result;
        }
        const Problem& problem = std::get<Problem>(existing);
        if (!problem.unusable) {
            result.error = "cannot open settings store " + Shown(path) + ": " + problem.reason;
            return result;
        }
        // Connect() has closed the database again, so the files can be renamed.
        if (!MoveAsideAndTell(path, problem.reason, result)) return result;
    }

    auto fresh = Connect(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (auto* c = std::get_if<Connection>(&fresh)) {
        wrap(std::move(*c));
    } else {
        result.error =
            "cannot create settings store " + Shown(path) + ": " + std::get<Problem>(fresh).reason;
    }
    return result;
}

SqliteSettingsStore::SqliteSettingsStore(PassKey, std::string path, Lock lock, DbPtr db,
                                         StatementPtr set, StatementPtr remove,
                                         std::map<std::string, Value> values)
    : path_(std::move(path)),
      lock_(std::move(lock)),
      db_(std::move(db)),
      set_(std::move(set)),
      remove_(std::move(remove)),
      values_(std::move(values)) {}

std::optional<SettingsStore::Value> SqliteSettingsStore::Get(const std::string& key) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void SqliteSettingsStore::Set(const std::string& key, Value value) {
    sqlite3_stmt* s = set_.get();
    int code = sqlite3_bind_text64(s, 1, key.data(), key.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (const int32_t* number = std::get_if<int32_t>(&value)) {
        if (code == SQLITE_OK) code = sqlite3_bind_int(s, 2, kKindInt);
        if (code == SQLITE_OK) code = sqlite3_bind_int(s, 3, *number);
        if (code == SQLITE_OK) code = sqlite3_bind_null(s, 4);
    } else {
        const std::string& text = std::get<std::string>(value);
        if (code == SQLITE_OK) code = sqlite3_bind_int(s, 2, kKindString);
        if (code == SQLITE_OK) code = sqlite3_bind_null(s, 3);
        if (code == SQLITE_OK) {
            code =
                sqlite3_bind_text64(s, 4, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
    }
    Run(s, code);
    values_.insert_or_assign(key, std::move(value));
}

void SqliteSettingsStore::DeleteKey(const std::string& key) {
    const auto it = values_.find(key);
    if (it == values_.end()) return;
    sqlite3_stmt* s = remove_.get();
    Run(s, sqlite3_bind_text64(s, 1, key.data(), key.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    values_.erase(it);
}

// Steps a bound write statement (unless binding failed) and readies it for the next call.
void SqliteSettingsStore::Run(sqlite3_stmt* statement, int bindResult) {
    const int code = bindResult == SQLITE_OK ? sqlite3_step(statement) : bindResult;
    if (code != SQLITE_DONE && !writeError_) {
        writeError_ =
            "cannot write settings store " + Shown(path_) + ": " + Describe(db_.get(), code);
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
}

}  // namespace Engine
