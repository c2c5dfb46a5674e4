/*
 * Runs frame devices from several threads to check per-thread modules and the context lock.
 * Modules fetched on different threads must differ, and each must be let go once, whether its
 * thread ends first or the device is destroyed first. The gate holds worker threads until all have
 * their module, so that their ends overlap the device's destruction. The last test holds the
 * context on one thread and tries to take it on another.
 */
#include "portable-core/frames/core/CAbstractFrameDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "portable-core/frames/core/CAbstractFrameDeviceContextHolder.h"
#include "portable-core/sockets/SocketResults.h"
#include "tests/support/frames/CTestFrameDevice.h"

namespace {

// Lets threads go on together once the test says so.
class Gate {
public:
    // The flag is set under the mutex and stays set, so a thread that calls Wait after this goes
    // straight through.
    void Open()
    {
        std::lock_guard<std::mutex> hold(mMutex);
        mOpen = true;
        mChanged.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> hold(mMutex);
        mChanged.wait(hold, [&] { return mOpen; });
    }
    void Arrive()
    {
        std::lock_guard<std::mutex> hold(mMutex);
        ++mArrived;
        mChanged.notify_all();
    }
    // Arrivals are counted up and not reset, so each round of a test needs a new gate.
    void WaitForArrivals(int n)
    {
        std::unique_lock<std::mutex> hold(mMutex);
        mChanged.wait(hold, [&] { return mArrived >= n; });
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mOpen = false;
    int mArrived = 0;
};

CAbstractFrameDeviceModuleParsPtr Pars()
{
    return CAbstractFrameDeviceModuleParsPtr(new CAbstractFrameDeviceModulePars("kernel", 1));
}

TEST(FrameDeviceConcurrencyTest, EachThreadGetsItsOwnModuleReleasedWhenItEnds)
{
    CCountedPtr<CTestFrameDevice> device(new CTestFrameDevice);
    CAbstractFrameDeviceModulePtr mine = device->GetModule(Pars(), CAbstractFrameDevice::kModulePerThread);
    // Keeps the other thread's module alive past that thread, so that its reference count can
    // still be read after the join.
    CCountedObjectPtr theirs;
    std::thread([&] {
        CAbstractFrameDeviceModulePtr module = device->GetModule(Pars(), CAbstractFrameDevice::kModulePerThread);
        EXPECT_NE(module, mine);
        theirs = module.get();
    }).join();
    EXPECT_EQ(device->mModulesMade.load(), 2);
    // Only this test's reference is left: the ended thread's cell let go.
    EXPECT_EQ(theirs->GetRefCount(), 1);
    // The cell that remains belongs to this thread, which still runs.
    EXPECT_EQ(device->CountPerThreadCells(), 1);
}

TEST(FrameDeviceConcurrencyTest, ThreadsEndingWhileTheirDeviceIsDestroyed)
{
    for (int round = 0; round < 20; ++round) {
        constexpr int kThreads = 8;
        CCountedPtr<CTestFrameDevice> device(new CTestFrameDevice);
        Gate gate;
        std::vector<CCountedObjectPtr> modules(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                CCountedPtr<CTestFrameDevice> mine = device;
                modules[t] = mine->GetModule(Pars(), CAbstractFrameDevice::kModulePerThread).get();
                // Dropped before arriving, so that once all threads have arrived the main thread
                // holds the last reference and its reset really destroys the device.
                mine.reset();
                gate.Arrive();
                gate.Wait();
            });
        }
        gate.WaitForArrivals(kThreads);
        gate.Open();
        device.reset();  // races the threads' ends
        for (std::thread& thread : threads)
            thread.join();
        // Whichever side came first, the cell's reference must be gone exactly once: a count of 2
        // would mean a leak, and a double release would have destroyed the module.
        for (const CCountedObjectPtr& module : modules)
            EXPECT_EQ(module->GetRefCount(), 1);
    }
}

TEST(FrameDeviceConcurrencyTest, TryLockOfAContextHeldElsewhereTimesOut)
{
    CCountedPtr<CTestFrameDevice> device(new CTestFrameDevice);
    CAbstractFrameDeviceContextHolder holder{device.get(), false};
    ASSERT_EQ(LockFrameDeviceContext(holder), 0);
    // Needs a second thread, because the lock is recursive and its holder would simply get it
    // again.
    std::thread([&] {
        EXPECT_EQ(device->DoLockContext(true), kSocketTimeout);
    }).join();
    UnlockFrameDeviceContext(holder);
    // The same attempt succeeds after the unlock, and the thread that locked also unlocks before
    // it ends.
    std::thread([&] {
        EXPECT_EQ(device->DoLockContext(true), 0);
        device->DoUnlockContext();
    }).join();
}

}  // namespace
