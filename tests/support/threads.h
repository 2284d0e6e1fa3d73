// Test support: the threads this process runs, and a check at exit that the calling thread
// is the last one left, as a sanitised build's leak checker needs when it stops every
// thread to read its stack.
#pragma once

#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace TestSupport {

/// The threads of this process, as the kernel lists them.
inline int ThreadCount() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ++count;
        closedir(dir);
    }
    return count;
}

/// The thread count once the threads that are ending have gone: a thread that was just
/// joined may still be listed for a moment, so this waits for the count to reach 1, for up
/// to ten seconds.
inline int ThreadCountWhenSettled() {
    int count = ThreadCount();
    for (int i = 0; i < 1000 && count > 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        count = ThreadCount();
    }
    return count;
}

/// From now on, the process checks at exit, after the static objects made after this call
/// are destroyed, that no thread but the one exiting is left; else it ends with code 3
/// and says how many there are.
inline void CheckAloneAtExit() {
    std::atexit([] {
        if (const int count = ThreadCountWhenSettled(); count != 1) {
            std::fprintf(stderr, "%d threads still run at exit\n", count);
            std::_Exit(3);
        }
    });
}

}  // namespace TestSupport
