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
#include <vector>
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

// Helper threads started at the first ParallelFor, so that a later one costs a wake-up
// rather than starting threads. They serve one ParallelFor at a time; a helper that wakes
// after the caller ran out of work sits that call out. At exit they are stopped and joined:
// a thread still running while the process ends can be caught half way by whatever runs
// last (the leak checker of a sanitised build stops every thread to read its stack). The
// object itself stays, so a call made after that runs on its caller's thread.
class Helpers {
  public:
    explicit Helpers(size_t count) : size_(count) {
        threads_.reserve(count);
        for (size_t t = 0; t < count; ++t)
            threads_.emplace_back([this] { Serve(); });
    }
    Helpers(const Helpers&) = delete;
    Helpers& operator=(const Helpers&) = delete;

    static Helpers& Get() {
        static Helpers& helpers = *new Helpers(UsableCores() - 1);
        static const StopAtExit stop{helpers};
        return helpers;
    }

    /// Ends every helper once it is out of the call it serves, and waits for it. Calls from
    /// now on run on their caller's thread alone.
    void Stop() {
#ifdef __linux__
        if (getpid() != owner_) return;  // a forked child has none of the helpers' threads
#endif
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) {
            // A job that ends the process from a helper cannot wait for its own thread.
            if (t.get_id() == std::this_thread::get_id())
                t.detach();
            else if (t.joinable())
                t.join();
        }
    }

    size_t size() const {
        return size_;
    }

    /// Runs `job(i)` for every i in [0, count) on the calling thread and whichever helpers
    /// join. False, having run nothing, while another thread's call has the helpers.
    bool TryRun(size_t count, const std::function<void(size_t)>& job) {
        std::unique_lock claim(busy_, std::try_to_lock);
        if (!claim) return false;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return false;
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
    // Stops the helpers when static objects are destroyed at exit.
    struct StopAtExit {
        Helpers& helpers;
        ~StopAtExit() { helpers.Stop(); }
    };

    void Serve() {
#ifdef __linux__
        // Per thread on Linux; lowering a thread's own priority needs no privilege.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kHelperNiceness);
#endif
        uint64_t served = 0;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || (open_ && round_ != served); });
                if (stopping_) return;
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
    bool stopping_ = false;  // the process ends: helpers leave rather than wait
    size_t size_;
    std::vector<std::thread> threads_;
#ifdef __linux__
    const pid_t owner_ = getpid();  // the process whose threads these are
#endif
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
