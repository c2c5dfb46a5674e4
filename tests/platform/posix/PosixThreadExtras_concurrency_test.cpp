#include "platform/posix/PosixThreadExtras.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;

TEST(PosixThreadExtrasConcurrency, AliveProbeOfAFinishedThreadTurnsFalse)
{
    std::atomic<int> ended{0};
    std::thread([&ended] { ended = PosixGetCurrentKernelThreadID(); }).join();
    ASSERT_GT(ended.load(), 0);
    // The kernel may keep a just-joined thread for a moment; probing it is
    // harmless throughout and soon answers false.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (PosixIsThreadAlive(ended) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(PosixIsThreadAlive(ended));
}

// Real-time scheduling is asked for only once the program allows it, and
// then granted within the system's limits (root, or RLIMIT_RTPRIO) or
// refused without touching the thread.
TEST(PosixThreadExtrasConcurrency, RealTimeSchedulingOnlyWhenAllowedAndWithinTheLimit)
{
    struct Seen {
        bool granted = false;
        int policy = -1;
    };
    const auto askOnAThread = [] {
        Seen seen;
        std::thread([&seen] {
            seen.granted = PosixRequestRealTimeScheduling(kPosixStreamThreadPriority);
            sched_param parameter{};
            pthread_getschedparam(pthread_self(), &seen.policy, &parameter);
        }).join();
        return seen;
    };
    const Seen refused = askOnAThread();
    EXPECT_FALSE(refused.granted);
    EXPECT_EQ(refused.policy, SCHED_OTHER);

    PosixAllowRealTimeThreads(true);
    const Seen asked = askOnAThread();
    PosixAllowRealTimeThreads(false);
    struct rlimit limit {};
    getrlimit(RLIMIT_RTPRIO, &limit);
    if (geteuid() == 0 || limit.rlim_cur > 0) {
        EXPECT_TRUE(asked.granted);
        EXPECT_EQ(asked.policy, SCHED_RR);
    } else {
        EXPECT_FALSE(asked.granted);
        EXPECT_EQ(asked.policy, SCHED_OTHER);
    }
}
