#include "portable-core/threads/CNoxThread.h"
#include "portable-core/threads/NoxThreadFunctions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include "tests/support/TestWaitUntil.h"

using namespace std::chrono_literals;

namespace {

// What a test thread function sees and reports.
struct Worker {
    CNoxThread* thread = nullptr;
    std::atomic<bool> ignoreStop{false};
    std::atomic<bool> release{false};
    std::atomic<bool> entered{false};
    std::atomic<bool> finished{false};
    std::atomic<int> threadID{-2};
    std::string comm;
};

// Polls the stop request between short sleeps, as engine threads do.
int64_t PollingFunction(void* user)
{
    auto* w = static_cast<Worker*>(user);
    w->threadID = w->thread->GetThreadID();
    w->entered = true;
    while (!w->release && (w->ignoreStop || !w->thread->IsStopRequested()))
        std::this_thread::sleep_for(1ms);
    w->finished = true;
    return 3;
}

int64_t NamingFunction(void* user)
{
    auto* w = static_cast<Worker*>(user);
    SetCurrentThreadName(w->thread->GetName().c_str());
    std::ifstream file("/proc/self/task/" + std::to_string(gettid()) + "/comm");
    std::getline(file, w->comm);
    w->finished = true;
    return 0;
}

int64_t ReturnSeven(void* user)
{
    auto* thread = static_cast<CNoxThread*>(user);
    // Inside the function the thread counts as running with the caller's id.
    EXPECT_TRUE(thread->IsRunning());
    EXPECT_EQ(thread->GetThreadID(), GetCurrentThreadID());
    return 7;
}

int64_t ReturnAtOnce(void*)
{
    return 0;
}

// As a unit whose last hold goes on its own thread: once its owner asks it
// to stop, the thread stops itself too.
int64_t StopItselfWhenAsked(void* user)
{
    auto* w = static_cast<Worker*>(user);
    while (!w->thread->IsStopRequested())
        std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(w->thread->Stop(0, false, false));
    w->finished = true;
    return 0;
}

} // namespace

TEST(CNoxThreadConcurrency, StopEndsAPollingThread)
{
    CNoxThread thread(false);
    Worker w;
    w.thread = &thread;
    ASSERT_TRUE(thread.Start(&PollingFunction, &w, "poller"));
    EXPECT_TRUE(thread.IsStarted());
    ASSERT_TRUE(TestWaitUntil([&] { return w.entered.load(); }));
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_EQ(w.threadID, thread.GetThreadID());
    EXPECT_GE(w.threadID, 0);

    EXPECT_TRUE(thread.Stop(10000, true, false));
    EXPECT_TRUE(w.finished);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.IsStarted());
    EXPECT_EQ(thread.GetThreadID(), -1);
}

TEST(CNoxThreadConcurrency, StopWithoutWaitOnARunningThreadFailsAndForgetsIt)
{
    CNoxThread thread(false);
    Worker w;
    w.thread = &thread;
    w.ignoreStop = true;
    ASSERT_TRUE(thread.Start(&PollingFunction, &w, "busy"));
    ASSERT_TRUE(TestWaitUntil([&] { return w.entered.load(); }));

    EXPECT_FALSE(thread.Stop(0, true, false));
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.IsStarted());
    EXPECT_FALSE(w.finished);

    // The forgotten thread ends later without marking the object again.
    w.release = true;
    ASSERT_TRUE(TestWaitUntil([&] { return w.finished.load(); }));
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(thread.IsRunning());
}

TEST(CNoxThreadConcurrency, OwnerAndThreadMayStopItAtOnce)
{
    CNoxThread thread(false);
    Worker w;
    w.thread = &thread;
    ASSERT_TRUE(thread.Start(&StopItselfWhenAsked, &w, "self-stopper"));
    // Asked at once: the thread stops itself as soon as it sees the request.
    thread.Stop(10000, false, false);
    ASSERT_TRUE(TestWaitUntil([&] { return w.finished.load(); }));
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.IsStarted());
    EXPECT_EQ(thread.GetThreadID(), -1);
}

TEST(CNoxThreadConcurrency, TimedOutStopThenDestructionIsSafe)
{
    Worker w;
    auto thread = std::make_unique<CNoxThread>(false);
    w.thread = thread.get();
    w.ignoreStop = true;
    ASSERT_TRUE(thread->Start(&PollingFunction, &w, "outlives"));
    ASSERT_TRUE(TestWaitUntil([&] { return w.entered.load(); }));
    EXPECT_FALSE(thread->Stop(30, true, false));
    thread.reset();
    // The function must not touch the destroyed object; let it finish on its own.
    w.thread = nullptr;
    w.release = true;
    ASSERT_TRUE(TestWaitUntil([&] { return w.finished.load(); }));
    std::this_thread::sleep_for(20ms); // its last writes go to the shared run state
}

TEST(CNoxThreadConcurrency, CheckAliveProbesTheStillRunningThread)
{
    CNoxThread thread(false);
    Worker w;
    w.thread = &thread;
    w.ignoreStop = true;
    ASSERT_TRUE(thread.Start(&PollingFunction, &w, "alive"));
    ASSERT_TRUE(TestWaitUntil([&] { return w.entered.load(); }));
    EXPECT_TRUE(thread.Stop(0, false, true)) << "the probe finds the thread alive";
    w.release = true;
    ASSERT_TRUE(TestWaitUntil([&] { return w.finished.load(); }));
    EXPECT_TRUE(thread.Stop(0, false, true)) << "nothing running: stopped";
}

TEST(CNoxThreadConcurrency, NegativeTimeoutWaitsUntilTheThreadEnds)
{
    CNoxThread thread(false);
    Worker w;
    w.thread = &thread;
    w.ignoreStop = true;
    ASSERT_TRUE(thread.Start(&PollingFunction, &w, "slow"));
    ASSERT_TRUE(TestWaitUntil([&] { return w.entered.load(); }));
    std::thread releaser([&] {
        std::this_thread::sleep_for(100ms);
        w.release = true;
    });
    EXPECT_TRUE(thread.Stop(-1, true, false));
    EXPECT_TRUE(w.finished);
    releaser.join();
}

TEST(CNoxThreadConcurrency, StoppedThreadCanBeStartedAgain)
{
    CNoxThread thread(false);
    for (int round = 0; round < 3; ++round) {
        Worker w;
        w.thread = &thread;
        ASSERT_TRUE(thread.Start(&PollingFunction, &w, "again"));
        ASSERT_TRUE(TestWaitUntil([&] { return w.entered.load(); }));
        EXPECT_FALSE(thread.IsStopRequested()) << "Start clears the request";
        EXPECT_TRUE(thread.Stop(10000, true, false));
    }
}

TEST(CNoxThreadConcurrency, ThreadReturningAtOnceMayAlreadyBeDone)
{
    CNoxThread thread(false);
    ASSERT_TRUE(thread.Start(&ReturnAtOnce, nullptr, "quick"));
    ASSERT_TRUE(TestWaitUntil([&] { return !thread.IsRunning(); }));
    EXPECT_TRUE(thread.Stop(10000, true, false));
}

namespace {

std::atomic<int> gDeletedThreads{0};

class CountedThread : public CNoxThread {
public:
    CountedThread() : CNoxThread(true) {}
    ~CountedThread() override { ++gDeletedThreads; }
};

} // namespace

TEST(CNoxThreadConcurrency, DeleteOnExitDeletesTheObjectAfterTheFunction)
{
    gDeletedThreads = 0;
    auto* thread = new CountedThread();
    ASSERT_TRUE(thread->Start(&ReturnAtOnce, nullptr, "oneshot"));
    // The object is gone once the function returned; do not touch it.
    EXPECT_TRUE(TestWaitUntil([] { return gDeletedThreads.load() == 1; }));
}

TEST(CNoxThreadConcurrency, DestructorStopsARunningThread)
{
    Worker w;
    {
        CNoxThread thread(false);
        w.thread = &thread;
        ASSERT_TRUE(thread.Start(&PollingFunction, &w, "owned"));
        ASSERT_TRUE(TestWaitUntil([&] { return w.entered.load(); }));
    }
    EXPECT_TRUE(w.finished);
}

TEST(CNoxThreadConcurrency, ObjectKeepsTheFullNameAndTheKernelTheFirstFifteenBytes)
{
    CNoxThread thread(false);
    Worker w;
    w.thread = &thread;
    ASSERT_TRUE(thread.Start(&NamingFunction, &w, "VideoStatisticsThreadProc (main 0x1)"));
    ASSERT_TRUE(TestWaitUntil([&] { return w.finished.load(); }));
    EXPECT_TRUE(thread.Stop(10000, true, false));
    EXPECT_EQ(thread.GetName(), "VideoStatisticsThreadProc (main 0x1)");
    EXPECT_EQ(w.comm, "VideoStatistics");
}

TEST(CNoxThreadConcurrency, RunInCurrentThreadKeepsTheBookkeeping)
{
    CNoxThread thread(false);
    ASSERT_TRUE(thread.Start(&ReturnSeven, &thread, nullptr));
    EXPECT_TRUE(thread.Stop(-1, true, false));
    EXPECT_EQ(thread.GetName(), "");
    EXPECT_EQ(thread.RunInCurrentThread(), 7);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.GetThreadID(), -1);
}

TEST(CNoxThreadConcurrency, StopRightAfterStartWaitsForTheFunction)
{
    for (int round = 0; round < 50; ++round) {
        CNoxThread thread(false);
        Worker w;
        w.thread = &thread;
        ASSERT_TRUE(thread.Start(&PollingFunction, &w, "startstop"));
        EXPECT_TRUE(thread.IsRunning());
        EXPECT_TRUE(thread.Stop(10000, true, false));
        // Stopped means the function is over (or never ran), never still to come.
        EXPECT_EQ(w.entered.load(), w.finished.load());
    }
}

namespace {

int64_t ReportPolicy(void* user)
{
    sched_param param{};
    int policy = -1;
    pthread_getschedparam(pthread_self(), &policy, &param);
    static_cast<std::atomic<int>*>(user)->store(policy);
    return 0;
}

} // namespace

// A thread that a real-time thread starts (statistics, timers) is an
// ordinary one: only the stream's own threads ask for real time.
TEST(CNoxThreadConcurrency, AThreadStartedByARealTimeThreadIsAnOrdinaryOne)
{
    std::atomic<int> policy{-2};
    bool realTime = false;
    std::thread starter([&] {
        sched_param param{};
        param.sched_priority = 1;
        realTime = pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0;
        if (!realTime)
            return;
        CNoxThread thread(false);
        ASSERT_TRUE(thread.Start(&ReportPolicy, &policy, "ordinary"));
        EXPECT_TRUE(thread.Stop(10000, true, false));
    });
    starter.join();
    if (!realTime)
        GTEST_SKIP() << "this process may not use real-time scheduling";
    EXPECT_EQ(policy.load(), SCHED_OTHER);
}
