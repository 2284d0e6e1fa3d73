#include "platform/file_store.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/data_text.h"
#include "engine/message.h"
#include "platform/stored_value.h"

namespace Platform {

namespace {

namespace fs = std::filesystem;

constexpr const char* kLockSuffix = ".lock";
constexpr const char* kTokenPrefix = "squashdash-";

std::string Shown(const std::string& path) {
    return Engine::Excerpt(path, Engine::kPathExcerptBytes);
}

std::string Reason(int error) {
    return std::generic_category().message(error);
}

// Closes a descriptor when it goes.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes it now; the error of the close, or 0.
    int Close() {
        const int result = ::close(fd_) == 0 ? 0 : errno;
        fd_ = -1;
        return result;
    }

  private:
    int fd_;
};

// --- The process that holds a lock -------------------------------------------------------

#ifdef __EMSCRIPTEN__
// The C library of the WebAssembly build has no processes of its own: node has them.
EM_JS(int, squash_process_id, (), { return process.pid; });
EM_JS(int, squash_process_alive, (int pid), {
    try {
        process.kill(pid, 0);
        return 1;
    } catch (e) {
        return e.code == "EPERM" ? 1 : 0;
    }
});
long CurrentProcess() {
    return squash_process_id();
}
bool Alive(long pid) {
    return pid > 0 && pid <= 0x7fffffff && squash_process_alive(static_cast<int>(pid)) != 0;
}
#else
long CurrentProcess() {
    return static_cast<long>(::getpid());
}
bool Alive(long pid) {
    if (pid <= 0 || pid > 0x7fffffff) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}
#endif

// When the process started, as the system counts it (the 22nd field of /proc/PID/stat), so
// that a process id used again by another program is not taken for the lock's holder; empty
// where the system does not say.
std::string StartTime(long pid) {
    const Engine::FileText stat =
        Engine::ReadFileCapped("/proc/" + std::to_string(pid) + "/stat", 4096);
    if (!stat.text) return {};
    const std::size_t close = stat.text->rfind(')');  // the name before it may hold anything
    if (close == std::string::npos) return {};
    std::size_t at = close + 1;
    for (int field = 3; field <= 22; ++field) {
        at = stat.text->find_first_not_of(' ', at);
        if (at == std::string::npos) return {};
        const std::size_t end = stat.text->find(' ', at);
        if (field == 22) return stat.text->substr(at, end == std::string::npos ? end : end - at);
        at = end;
    }
    return {};
}

std::string Token(long pid) {
    return kTokenPrefix + std::to_string(pid) + "-" + StartTime(pid);
}

// Whether `token`, the text of a lock, names a process that still runs; false for a text
// that is no lock of the game (`known` false then).
bool HolderRuns(const std::string& token, bool& known) {
    known = false;
    if (token.rfind(kTokenPrefix, 0) != 0) return false;
    const std::string rest = token.substr(std::char_traits<char>::length(kTokenPrefix));
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || dash > 10) return false;
    long pid = 0;
    for (std::size_t i = 0; i < dash; ++i) {
        if (rest[i] < '0' || rest[i] > '9') return false;
        pid = pid * 10 + (rest[i] - '0');
    }
    known = true;
    if (!Alive(pid)) return false;
    const std::string started = rest.substr(dash + 1);
    const std::string now = StartTime(pid);
    return started.empty() || now.empty() || started == now;
}

// The text of the link at `path`; empty with `error` set when it is none.
std::string ReadLink(const std::string& path, int& error) {
    char buffer[256];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    if (n < 0) {
        error = errno;
        return {};
    }
    error = 0;
    return std::string(buffer, static_cast<std::size_t>(n));
}

// What stands at the lock's path when it is not a lock of the game.
std::string NotALock(const std::string& path) {
    struct stat info {};
    const char* what = "no lock of the game";
    if (::lstat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            what = "a directory, not a lock of the game";
        else if (S_ISREG(info.st_mode))
            what = "a file, not a lock of the game";
        else if (!S_ISLNK(info.st_mode))
            what = "a special file, not a lock of the game";
    }
    return std::string(what) + "; remove it if no copy of the game is running";
}

std::string InUse(const std::string& store) {
    return "settings store " + Shown(store) +
           " is in use by another copy of the game (one at a time may use a data dir)";
}

// --- Reading the file --------------------------------------------------------------------

struct FileRead {
    enum class Kind { Missing, Text, Unusable, Refused } kind = Kind::Missing;
    std::string text;    // Text: the file's bytes
    std::string reason;  // Unusable, Refused: why
};

// Reads the store file without ever blocking: a FIFO or a socket (which would wait for a
// writer for ever) and a directory are refused unopened, a device is unusable unread, and a
// file is read only up to the limit of a store.
FileRead ReadStore(const std::string& path) {
    FileRead r;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return r;  // none yet, or a link to nothing: a fresh store
        return {FileRead::Kind::Refused, {}, Reason(errno)};
    }
    const auto refused = [](const char* why) { return FileRead{FileRead::Kind::Refused, {}, why}; };
    if (S_ISDIR(info.st_mode)) return refused("is a directory");
    if (S_ISFIFO(info.st_mode)) return refused("is a FIFO, not a regular file");
    if (S_ISSOCK(info.st_mode)) return refused("is a socket, not a regular file");
    const std::string tooLarge = "holds more than " + Engine::DescribeBytes(kMaxStoreBytes) +
                                 ", the most a settings store may hold";
    if (!S_ISREG(info.st_mode)) return {FileRead::Kind::Unusable, {}, "not a regular file"};
    if (static_cast<unsigned long long>(info.st_size) > kMaxStoreBytes)
        return {FileRead::Kind::Unusable, {}, tooLarge};

    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) return {FileRead::Kind::Refused, {}, Reason(errno)};
    if (::fstat(file.get(), &info) != 0) return {FileRead::Kind::Refused, {}, Reason(errno)};
    if (!S_ISREG(info.st_mode)) return refused("is no longer a regular file");
    r.kind = FileRead::Kind::Text;
    r.text.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[16 * 1024];
    while (true) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return {FileRead::Kind::Refused, {}, Reason(errno)};
        if (got == 0) break;
        r.text.append(buffer, static_cast<std::size_t>(got));
        if (r.text.size() > kMaxStoreBytes) return {FileRead::Kind::Unusable, {}, tooLarge};
    }
    return r;
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

std::string FreeAsideName(const std::string& path) {
    for (int n = 1;; ++n) {
        std::string candidate = path + ".corrupt-" + std::to_string(n);
        if (!Exists(candidate)) return candidate;
    }
}

// Writes `text` to `path` whole; the error number, or 0.
int WriteWhole(const std::string& path, const std::string& text) {
    Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (file.get() < 0) return errno;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(file.get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(file.get()) != 0 && errno != EINVAL && errno != ENOSYS) return errno;
    return file.Close();
}

}  // namespace

// --- The lock ----------------------------------------------------------------------------

std::unique_ptr<FileSettingsStore::Lock> FileSettingsStore::Lock::Take(const std::string& store,
                                                                       std::string& error) {
    const std::string path = store + kLockSuffix;
    const std::string token = Token(CurrentProcess());
    // A stale lock is renamed aside before it goes, and goes only when the renamed one is
    // still the stale one: of two copies taking over the same stale lock, one wins.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (::symlink(token.c_str(), path.c_str()) == 0)
            return std::unique_ptr<Lock>(new Lock(path, token));
        if (errno != EEXIST) {
            error = "cannot lock settings store " + Shown(store) + " (" + Shown(path) +
                    "): " + Reason(errno);
            return nullptr;
        }
        int readError = 0;
        const std::string holder = ReadLink(path, readError);
        if (readError == ENOENT) continue;  // gone since: try again
        bool known = false;
        const bool runs = readError == 0 && HolderRuns(holder, known);
        if (readError != 0 || !known) {
            error = "cannot lock settings store " + Shown(store) + ": " + Shown(path) + " is " +
                    NotALock(path);
            return nullptr;
        }
        if (runs) {
            error = InUse(store);
            return nullptr;
        }
        const std::string aside = path + ".stale-" + std::to_string(CurrentProcess());
        if (::rename(path.c_str(), aside.c_str()) != 0) continue;
        const std::string moved = ReadLink(aside, readError);
        if (readError == 0 && moved == holder) {
            ::unlink(aside.c_str());
            continue;
        }
        // Another copy took the stale lock over first and this one moved its fresh lock:
        // put it back, and leave the store to it.
        if (readError == 0) ::symlink(moved.c_str(), path.c_str());
        ::unlink(aside.c_str());
        error = InUse(store);
        return nullptr;
    }
    error = InUse(store);
    return nullptr;
}

FileSettingsStore::Lock::~Lock() {
    int readError = 0;
    if (ReadLink(path_, readError) == token_) ::unlink(path_.c_str());
}

std::string FileSettingsStore::Lock::Check() {
    int readError = 0;
    const std::string holder = ReadLink(path_, readError);
    if (readError == 0 && holder == token_) return {};
    if (readError == ENOENT && ::symlink(token_.c_str(), path_.c_str()) == 0) return {};
    return "its lock " + Shown(path_) +
           " was taken by another copy of the game, which now writes the store";
}

// --- The store ---------------------------------------------------------------------------

bool FileSettingsStore::IsOwnFile(const std::string& path, const std::string& name) {
    const std::string own = fs::path(path).filename().string();
    // Compares only the start of `name`: for a store "a/prefs.json", both "prefs.json.new" and
    // "prefs.json.corrupt-2" match. An empty own name would match everything, hence the first
    // test.
    return !own.empty() && name.compare(0, own.size(), own) == 0;
}

FileSettingsStore::OpenResult FileSettingsStore::Open(const std::string& path) {
    OpenResult r;
    std::unique_ptr<Lock> lock = Lock::Take(path, r.error);
    if (!lock) return r;

    const FileRead file = ReadStore(path);
    Engine::SavedSettings saved;
    std::string unusable;
    if (file.kind == FileRead::Kind::Refused) {
        r.error = "cannot read settings store " + Shown(path) + ": " + file.reason;
        return r;
    }
    if (file.kind == FileRead::Kind::Unusable) unusable = file.reason;
    if (file.kind == FileRead::Kind::Text)
        unusable = ReadStoredSettings(file.text, StoredForm::Value, saved);

    std::error_code ec;
    if (!unusable.empty()) {
        const std::string aside = FreeAsideName(path);
        fs::rename(path, aside, ec);
        if (ec) {
            r.error = "settings store " + Shown(path) + " is corrupt (" + unusable +
                      ") and could not be moved aside: " + ec.message();
            return r;
        }
        r.movedAsideTo = aside;
        r.notice = "settings store " + Shown(path) + " is corrupt (" + unusable +
                   "); moved it to " + Shown(aside) + " and started a fresh one";
        saved = Engine::SavedSettings();
    } else if (saved.setAside() > 0) {
        // The original is kept as it is beside the store before the readable rest is
        // written back without the unreadable settings.
        const std::string copy = FreeAsideName(path);
        fs::copy_file(path, copy, ec);
        if (ec) {
            r.error = "settings store " + Shown(path) + " holds " +
                      std::to_string(saved.setAside()) +
                      " unreadable settings, and no copy of it could be kept before setting "
                      "them aside: " +
                      ec.message();
            return r;
        }
        r.copiedTo = copy;
        r.notice = saved.Notice("settings store " + Shown(path), Shown(copy));
    }
    auto store =
        std::make_unique<FileSettingsStore>(path, std::move(saved.values()), std::move(lock));
    // Written once now: a store that cannot be written is refused before any play.
    if (std::string fault = store->Save(); !fault.empty()) {
        r.error = "cannot write settings store " + Shown(path) + ": " + fault;
        return r;
    }
    r.store = std::move(store);
    return r;
}

std::optional<FileSettingsStore::Value> FileSettingsStore::Get(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void FileSettingsStore::Set(const std::string& key, Value value) {
    values_[key] = std::move(value);
    SaveOrTell();
}

void FileSettingsStore::DeleteKey(const std::string& key) {
    if (values_.erase(key)) SaveOrTell();
}

void FileSettingsStore::SaveOrTell() {
    if (writeError_) return;  // the first failure is the one to tell; later writes would fail
    if (std::string fault = Save(); !fault.empty())
        writeError_ = "cannot write settings store " + Shown(path_) + ": " + fault;
}

std::string FileSettingsStore::Save() {
    if (lock_) {
        if (std::string fault = lock_->Check(); !fault.empty()) return fault;
    }
    std::string text = "{";
    for (const auto& [key, value] : values_) {
        if (text.size() > 1) text += ",";
        text += EncodeStoredKey(key);
        text += ":";
        text += EncodeStoredValue(value);
    }
    text += "}\n";
    // A store beyond the limits would be moved aside at the next start: it is not written.
    if (values_.size() > kMaxStoreSettings || text.size() > kMaxStoreBytes)
        return "it would hold more than the " + Engine::DescribeBytes(kMaxStoreBytes) + " or " +
               std::to_string(kMaxStoreSettings) + " settings that the next start reads";
    const std::string temp = path_ + ".new";
    int error = WriteWhole(temp, text);
    if (error == 0 && ::rename(temp.c_str(), path_.c_str()) != 0) error = errno;
    if (error == 0) return {};
    ::unlink(temp.c_str());
    return Reason(error);
}

}  // namespace Platform
