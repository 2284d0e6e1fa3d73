// Start-up work spread over the machine's cores: the sprite atlas and the glyphs a frame
// needs are painted on the CPU, each picture independent of the others.
#pragma once

#include <cstddef>
#ifndef __EMSCRIPTEN__
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>
#endif

namespace Render {

/// Calls `job(i)` once for every i in [0, count), on up to one thread per core (the calling
/// thread among them), and returns when all are done. Jobs must not share mutable state.
template <typename Job>
void ParallelFor(size_t count, const Job& job) {
#ifdef __EMSCRIPTEN__
    // A page has threads only with cross-origin isolation and shared memory; it paints on
    // the one thread it has.
    for (size_t i = 0; i < count; ++i)
        job(i);
#else
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t threads = std::min(count, cores);
    if (threads <= 1) {
        for (size_t i = 0; i < count; ++i)
            job(i);
        return;
    }
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < count; i = next++)
            job(i);
    };
    std::vector<std::jthread> helpers;
    helpers.reserve(threads - 1);
    for (size_t t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    work();
#endif
}

}  // namespace Render
