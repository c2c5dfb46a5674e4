#include "engine/core/KTAVConstantsProperties.h"
#include "engine/devices/KTAVDeviceObserverSubjectUSBDeviceManager.h"
#include "platform/corefoundation/CFRunLoop.h"
#include "platform/iokit/IORegistry.h"
#include "platform/iokit/testing/IOUSBSimulatedBusTesting.h"
#include "tests/support/KTAVSimulatedUSBDevices.h"
#include "tests/support/KTAVTestChangeObserver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

// Runs the main loop on the system clock until the condition holds; false
// after a generous minute.
template <typename Condition>
bool RunMainLoopUntil(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.01, false);
    }
    return true;
}

// Devices come and go on another thread while the main thread runs its loop:
// every arrival is watched and every removal heard on the main thread.
TEST(KTAVUSBSubjectConcurrency, DevicesPluggedElsewhereAreHeardOnTheMainThread)
{
    constexpr int kDevices = 5;
    IOUSBTestingReset();
    const size_t handles = IORegistry::GetInstance().GetOpenHandleCount();
    KTAVTestChangeObserver observer;
    auto subject = std::make_shared<KTAVDeviceObserverSubjectUSBDeviceManager>();
    subject->AddObserver(&observer, true);
    ASSERT_TRUE(subject->Init().Succeeded());

    std::vector<uint64_t> ids(kDevices);
    std::thread plugger([&ids] {
        for (int i = 0; i < kDevices; ++i)
            ids[static_cast<size_t>(i)] =
                IOUSBTestingPlug(KTAVSimulatedUSBDevices::Product118(0x01100000u + (static_cast<uint32_t>(i) << 20)));
    });
    ASSERT_TRUE(RunMainLoopUntil([&] { return subject->GetInterestRegistrationCount() == kDevices; }));
    plugger.join();
    const size_t arrivals = observer.mHeard.size();
    EXPECT_GE(arrivals, 1u);
    EXPECT_LE(arrivals, static_cast<size_t>(kDevices));

    std::thread unplugger([&ids] {
        for (uint64_t id : ids)
            IOUSBTestingUnplug(id);
    });
    ASSERT_TRUE(RunMainLoopUntil([&] { return observer.mHeard.size() == arrivals + kDevices; }));
    unplugger.join();
    // The watches of the devices gone are kept.
    EXPECT_EQ(subject->GetInterestRegistrationCount(), static_cast<size_t>(kDevices));

    subject->RemoveObserver(&observer, true);
    subject->Deinit();
    subject.reset();
    IOUSBTestingReset();
    EXPECT_EQ(IORegistry::GetInstance().GetOpenHandleCount(), handles);
}

} // namespace
