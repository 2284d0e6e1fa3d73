// Start-up work spread over the machine's cores: the sprite atlas and the glyphs a frame
// needs are painted on the CPU, each picture independent of the others.
#pragma once

#include <cstddef>
#ifndef __EMSCRIPTEN__
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#ifdef __linux__
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#endif
#endif

namespace Render {

#ifndef __EMSCRIPTEN__

/// The cores this process may run on: those of its affinity mask where there is one (a
/// process pinned to four cores of a large machine paints on four), at least 1.
inline size_t UsableCores() {
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<size_t>(std::max(1, CPU_COUNT(&set)));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

namespace Detail {

/// How much lower than the game's own threads the helpers run (a nice value): they take the
/// cores that the frame, the window and the driver leave idle, and the calling thread,
/// which works along, carries a call on its own where none is.
inline constexpr int kHelperNiceness = 10;

// Helper threads that live as long as the process, so that a ParallelFor costs a wake-up
// rather than starting threads. They serve one ParallelFor at a time; a helper that wakes
// after the caller ran out of work sits that call out. They are never stopped: at exit they
// wait, parked, like the driver's own threads, rather than ending while the process ends.
class Helpers {
  public:
    explicit Helpers(size_t count) : size_(count) {
        for (size_t t = 0; t < count; ++t)
            std::thread([this] { Serve(); }).detach();
    }
    Helpers(const Helpers&) = delete;
    Helpers& operator=(const Helpers&) = delete;

    static Helpers& Get() {
        static Helpers& helpers = *new Helpers(UsableCores() - 1);
        return helpers;
    }
    size_t size() const { return size_; }

    /// Runs `job(i)` for every i in [0, count) on the calling thread and whichever helpers
    /// join. False, having run nothing, while another thread's call has the helpers.
    bool TryRun(size_t count, const std::function<void(size_t)>& job) {
        std::unique_lock claim(busy_, std::try_to_lock);
        if (!claim) return false;
        {
            std::lock_guard lock(mutex_);
            job_ = &job;
            count_ = count;
            next_ = 0;
            open_ = true;
            ++round_;
        }
        wake_.notify_all();
        Work();
        std::unique_lock lock(mutex_);
        open_ = false;  // every index is taken: late helpers stay out
        done_.wait(lock, [this] { return working_ == 0; });
        job_ = nullptr;
        return true;
    }

  private:
    void Serve() {
#ifdef __linux__
        // Per thread on Linux; lowering a thread's own priority needs no privilege.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kHelperNiceness);
#endif
        uint64_t served = 0;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return open_ && round_ != served; });
                served = round_;
                ++working_;
            }
            Work();
            std::lock_guard lock(mutex_);
            if (--working_ == 0) done_.notify_one();
        }
    }
    // Takes the next index until none is left; job_ and count_ hold still while any thread
    // of the round is working.
    void Work() {
        for (size_t i = next_++; i < count_; i = next_++)
            (*job_)(i);
    }

    std::mutex busy_;  // held by the call being served
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(size_t)>* job_ = nullptr;
    size_t count_ = 0;
    std::atomic<size_t> next_{0};
    bool open_ = false;   // helpers may still join the current round
    size_t working_ = 0;  // helpers inside the current round
    uint64_t round_ = 0;
    size_t size_;
};

}  // namespace Detail

#endif

/// Calls `job(i)` once for every i in [0, count), on up to one thread per usable core (the
/// calling thread among them), and returns when all are done. Jobs must not share mutable
/// state. While another thread's call has the helpers, this one runs on its own thread.
template <typename Job>
void ParallelFor(size_t count, const Job& job) {
    // A page has threads only with cross-origin isolation and shared memory; it paints on
    // the one thread it has.
#ifndef __EMSCRIPTEN__
    if (count > 1) {
        Detail::Helpers& helpers = Detail::Helpers::Get();
        if (helpers.size() > 0 && helpers.TryRun(count, std::function<void(size_t)>(job))) return;
    }
#endif
    for (size_t i = 0; i < count; ++i)
        job(i);
}

}  // namespace Render
