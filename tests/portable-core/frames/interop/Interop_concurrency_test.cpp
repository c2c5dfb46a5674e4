/*
 * Races eight threads against the interop singletons and the hub's device set, checking that
 * concurrent first requests create one object and that concurrent releases destroy it once. Race
 * starts the threads together and returns after all have finished, so results are compared on the
 * test thread alone. Each thread writes only its own slot of vectors sized beforehand, which is
 * why they need no lock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "portable-core/frames/corevideo/CCoreVideoFrameDevice.h"
#include "portable-core/frames/interop/UInteropHub.h"
#include "portable-core/frames/interop/UInteropStatics.h"
#include "portable-core/frames/metal/CMetalCoreVideoAliasingDevice.h"
#include "tests/portable-core/frames/interop/InteropTestSupport.h"

namespace {

using namespace interoptest;

constexpr int kThreads = 8;

// Runs body(i) on kThreads threads released together.
template <class Body>
void Race(Body body)
{
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    // The index is captured by value because the loop variable changes while threads start. The
    // other captures are references, valid because Race joins every thread before returning.
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            ready.fetch_add(1);
            while (!go.load())
                std::this_thread::yield();
            body(i);
        });
    // Opens the gate only once all threads are spinning on it, so that the bodies overlap instead
    // of running one by one as threads start.
    while (ready.load() < kThreads)
        std::this_thread::yield();
    go = true;
    for (std::thread& thread : threads)
        thread.join();
}

using InteropRace = InteropFixture;

TEST_F(InteropRace, EightThreadsGetOneStaticsAndOneHub)
{
    // The counters carry over from earlier tests in the process, so the test compares against a
    // starting value instead of expecting 1.
    const int statics = UInteropStatics::GetConstructionCount();
    const int hubs = UAbstractHub::GetConstructionCount();
    std::vector<UInteropHubPtr> seen(kThreads);
    std::vector<UInteropStaticsPtr> seenStatics(kThreads);
    Race([&](int i) {
        seenStatics[i] = UInteropStatics::GetInstance(Logger());
        seen[i] = UInteropHub::GetInstance(Logger());
    });
    for (int i = 0; i < kThreads; ++i) {
        // Stops on null first, as eight null pointers would pass the equality checks and the hub
        // is dereferenced below.
        ASSERT_TRUE(seen[i]) << i;
        EXPECT_EQ(seen[i].get(), seen[0].get()) << i;
        EXPECT_EQ(seenStatics[i].get(), seenStatics[0].get()) << i;
        EXPECT_EQ(seen[i]->GetStatics().get(), static_cast<UAbstractStatics*>(seenStatics[0].get())) << i;
    }
    EXPECT_EQ(UInteropStatics::GetConstructionCount(), statics + 1);
    EXPECT_EQ(UAbstractHub::GetConstructionCount(), hubs + 1);
    EXPECT_EQ(mLogger->CountLines(3, "Instantiating video library set and adapter ID set (times=" +
                                         std::to_string(statics + 1) + ")."),
              1u);
    EXPECT_EQ(mLogger->CountLines(3, "Instantiating abstract hub (times=" + std::to_string(hubs + 1) + ")."), 1u);
    // Eight statics references, the hub's own one, and the empty state's 1.
    EXPECT_EQ(UInteropStaticsStorage::GetState(), 1u + kThreads + 1u);
    // With eight threads this is 9, against 10 for the statics, which the hub references as well.
    EXPECT_EQ(UInteropHubStorage::GetState(), 1u + kThreads);

    // Released on eight threads at once, both are destroyed once.
    Race([&](int i) {
        // The hub goes first, so the thread dropping its last reference still holds the statics.
        seen[i] = nullptr;
        seenStatics[i] = nullptr;
    });
    EXPECT_EQ(mLogger->CountLines(3, "Unreferencing video library set and adapter ID set."), 1u);
}

TEST_F(InteropRace, EightThreadsAskingForOneNewDeviceGetOne)
{
    const UInteropHubPtr hub = UInteropHub::GetInstance(Logger());
    ASSERT_TRUE(hub);
    const CCountedPtr<CAbstractAdapterID> gpu = AdapterAt(hub->GetStatics(), 1);
    const CAbstractSpawningDeviceSetPtr& set = hub->GetDeviceSet();
    // Type 8 goes first so that its CoreVideo device already exists when type 9 is requested; each
    // pass then adds exactly one device, at index 0 and then 1.
    for (const int type : {8, 9}) {
        SCOPED_TRACE(type);
        const int before = set->GetDeviceCount();
        const CAbstractFrameSpec spec(static_cast<CAbstractFrameType>(type), gpu, Traits(7, 64, 32),
                                      kFrameMapModeReadWrite,
                                      type == 8 ? kFrameSubtypeCVIOSurface : kFrameSubtypeMetalCoreVideo);
        std::vector<CAbstractFrameDevicePtr> devices(kThreads);
        Race([&](int i) { devices[i] = set->GetDeviceForSpec(spec, true, true); });
        for (int i = 0; i < kThreads; ++i) {
            ASSERT_TRUE(devices[i]) << i;
            EXPECT_EQ(devices[i].get(), devices[0].get()) << i;
        }
        // The CoreVideo device first; the Metal one then joins it.
        EXPECT_EQ(set->GetDeviceCount(), before + 1);
    }
    EXPECT_TRUE(set->GetDevice(0).DynamicCast<CCoreVideoFrameDevice>());
    EXPECT_TRUE(set->GetDevice(1).DynamicCast<CMetalCoreVideoAliasingDevice>());
}

}  // namespace
