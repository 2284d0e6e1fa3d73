// Tests of ParallelFor over the process's helper threads: every index runs exactly once for
// any count, round after round, also when two threads call at the same time; at exit the
// helpers are gone.
#include "render/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "support/threads.h"

namespace Render {
namespace {

// Runs ParallelFor over `count` indices and returns how often each one ran.
std::vector<int> Runs(size_t count) {
    std::vector<std::atomic<int>> seen(count);
    ParallelFor(count, [&](size_t i) { seen[i].fetch_add(1); });
    std::vector<int> out;
    for (auto& s : seen)
        out.push_back(s.load());
    return out;
}

TEST(ParallelForTest, RunsEveryIndexOnce) {
    const size_t cores = UsableCores();
    EXPECT_GE(cores, 1u);
    for (size_t count : {size_t{0}, size_t{1}, size_t{2}, cores, cores + 1, size_t{1000}}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(Runs(count), std::vector<int>(count, 1));
    }
}

// Short rounds one after another: a helper that missed a wake-up or left a round early
// shows as a lost index or a hang.
TEST(ParallelForTest, ManyShortRoundsLoseNothing) {
    for (int round = 0; round < 2000; ++round) {
        const size_t count = 2 + static_cast<size_t>(round % 7);
        std::atomic<size_t> sum{0};
        ParallelFor(count, [&](size_t i) { sum += i + 1; });
        ASSERT_EQ(sum.load(), count * (count + 1) / 2) << "round " << round;
    }
}

// A call while another thread's call has the helpers runs on its own thread.
TEST(ParallelForTest, TwoCallersAtOnceBothFinish) {
    std::atomic<bool> inside{false}, release{false};
    std::vector<int> second;
    std::thread other([&] {
        ParallelFor(2, [&](size_t i) {
            if (i != 0) return;
            inside = true;
            while (!release)
                std::this_thread::yield();
        });
    });
    while (!inside)
        std::this_thread::yield();
    second = Runs(50);
    release = true;
    other.join();
    EXPECT_EQ(second, std::vector<int>(50, 1));
    EXPECT_EQ(Runs(50), std::vector<int>(50, 1)) << "the helpers serve again afterwards";
}

// The helpers end with the process rather than being caught running by whatever comes last
// at exit (a sanitised build's leak checker stops every thread then). After they are
// stopped, a call still does all its work, on its caller's thread. Each case runs in a
// process of its own, started afresh, so that its helpers are its own.
TEST(ParallelForDeathTest, TheHelpersAreGoneAtExitAndACallAfterThatStillRuns) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TestSupport::CheckAloneAtExit();
            if (Runs(100) != std::vector<int>(100, 1)) std::_Exit(4);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            if (Runs(100) != std::vector<int>(100, 1)) std::_Exit(4);
            Detail::Helpers::Get().Stop();
            if (TestSupport::ThreadCountWhenSettled() != 1) std::_Exit(5);
            if (Runs(100) != std::vector<int>(100, 1)) std::_Exit(6);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace Render
