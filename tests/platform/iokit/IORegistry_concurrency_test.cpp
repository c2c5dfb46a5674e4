// The registry under hot-plugs on several threads while the owners of
// notifications let go of them: a registration's last reference may then be
// the one the registry took to look at it, and its destructor releases a
// handle, which takes the registry's lock.

#include "platform/iokit/IOKitLib.h"
#include "platform/iokit/IORegistry.h"
#include "platform/iokit/testing/IOUSBSimulatedBusTesting.h"
#include "tests/support/KTAVSimulatedUSBDevices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kWatchers = 6;
constexpr int kRegistrations = 20000;
constexpr int kPluggers = 3;
constexpr int kMessagesPerPlug = 8;
// Far beyond what the race takes under the thread sanitizer on a loaded machine.
constexpr auto kBound = std::chrono::minutes(4);

void IgnoreInterest(void*, io_service_t, natural_t, void*) {}

void IgnoreMatch(void*, io_iterator_t) {}

// Each watcher keeps a device of its own and registers interest in it (or,
// one in three, a first match of every device), letting go of each
// registration at once, while the pluggers plug, message and unplug
// devices, whose arrivals, messages and terminations look at every
// registration, until the last watcher is done.
void Race()
{
    IONotificationPortRef port = IONotificationPortCreate(kIOMainPortDefault);
    std::atomic<int> watching{kWatchers};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWatchers; ++w) {
        threads.emplace_back([port, w, &watching] {
            const uint64_t id = IOUSBTestingPlug(KTAVSimulatedUSBDevices::Product118(0x01000000u + (w << 16)));
            io_service_t service = IOServiceGetMatchingService(kIOMainPortDefault, IORegistryEntryIDMatching(id));
            for (int i = 0; i < kRegistrations; ++i) {
                io_object_t notification = IO_OBJECT_NULL;
                const kern_return_t result =
                    w % 3 != 2 ? IOServiceAddInterestNotification(port, service, kIOGeneralInterest, &IgnoreInterest,
                                                                  nullptr, &notification)
                               : IOServiceAddMatchingNotification(port, kIOFirstMatchNotification,
                                                                  IOServiceMatching("IOUSBDevice"), &IgnoreMatch,
                                                                  nullptr, &notification);
                EXPECT_EQ(result, kIOReturnSuccess);
                IOObjectRelease(notification);
            }
            IOObjectRelease(service);
            watching.fetch_sub(1);
        });
    }
    for (int p = 0; p < kPluggers; ++p) {
        threads.emplace_back([p, &watching] {
            while (watching.load() > 0) {
                const uint64_t id = IOUSBTestingPlug(KTAVSimulatedUSBDevices::Product118(0x02000000u + (p << 16)));
                for (int i = 0; i < kMessagesPerPlug; ++i)
                    IOUSBTestingSendMessage(id, kIOMessageServiceIsSuspended);
                IOUSBTestingUnplug(id);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    IONotificationPortDestroy(port);
}

TEST(IORegistryConcurrencyTest, RegistrationsLetGoOfDuringHotPlugsNeverDeadlockTheRegistry)
{
    IOUSBTestingReset();
    const size_t handles = IORegistry::GetInstance().GetOpenHandleCount();

    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
    std::thread race([&] {
        Race();
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
        changed.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!changed.wait_for(lock, kBound, [&] { return finished; })) {
            // The race's threads wait on the registry for good: neither
            // joining them nor the fixture's reset would return.
            std::fprintf(stderr, "the hot-plug race did not finish within %d minutes: the registry is deadlocked\n",
                         static_cast<int>(kBound.count()));
            std::fflush(stderr);
            std::_Exit(EXIT_FAILURE);
        }
    }
    race.join();

    IOUSBTestingReset();
    EXPECT_EQ(IORegistry::GetInstance().GetOpenHandleCount(), handles);
}

} // namespace
