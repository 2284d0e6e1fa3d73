// Test support: runs the squashdash executable as a child process (no shell), capturing
// its exit code, stdout and stderr; and makes temporary directories.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace TestSupport {

struct ProcessResult {
    int code = -1;
    std::string out;
    std::string err;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

/// A fresh directory under /tmp, removed when the object goes.
class TempDir {
  public:
    TempDir() {
        char name[] = "/tmp/squashdash-test-XXXXXX";
        path_ = mkdtemp(name);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

/// Starts the game binary with `args`, its stdout and stderr written to the files `out` and
/// `err`, without waiting for it; -1 when it could not be started.
inline pid_t StartGame(const std::vector<std::string>& args, const std::string& out = "/dev/null",
                       const std::string& err = "/dev/null") {
    std::vector<std::string> all{SQUASH_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

/// Runs the game binary with `args`; stdout and stderr go through files in `scratch`.
inline ProcessResult RunGame(const std::vector<std::string>& args, const TempDir& scratch) {
    const std::string outPath = scratch / "stdout.txt", errPath = scratch / "stderr.txt";
    ProcessResult r;
    const pid_t pid = StartGame(args, outPath, errPath);
    if (pid > 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    r.out = ReadFile(outPath);
    r.err = ReadFile(errPath);
    return r;
}

/// Runs the game binary headless with `args` and --summary, on a data dir `data` of its own
/// inside `d`.
inline ProcessResult RunHeadless(std::vector<std::string> args, const TempDir& d,
                                 const std::string& data = "data") {
    args.insert(args.end(), {"--headless", "--summary", "--data-dir", d / data});
    return RunGame(args, d);
}

/// The lines of `text`: how many line ends it holds.
inline int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

/// Whether the process `pid` holds an exclusive flock() lock, on anything at all: what a copy
/// of the game takes when it opens its store. Read from /proc/locks, so that looking takes no
/// lock of its own that could refuse the process.
inline bool HoldsALock(pid_t pid) {
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string id, kind, advisory, mode, owner;
        fields >> id >> kind >> advisory >> mode >> owner;
        if (kind == "FLOCK" && mode == "WRITE" && owner == std::to_string(pid)) return true;
    }
    return false;
}

/// Waits until the process `pid` holds such a lock; false when it did not within a minute.
inline bool WaitUntilItLocks(pid_t pid) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!HoldsALock(pid)) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace TestSupport
