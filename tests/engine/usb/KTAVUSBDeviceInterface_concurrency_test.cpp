/*
 * Runs the device's streaming thread for real: the loop hook of a test device reports its passes
 * to a PassCounter, and the test waits on that counter instead of sleeping. Start, stop and
 * restart are driven first from the test's own thread, then by a property observer that runs
 * inside SetSignalInfo on a polling thread. The hooks capture locals by reference, so streaming
 * has to be stopped before a test returns.
 */
#include "engine/usb/KTAVUSBDeviceInterface.h"

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVOItem.h"
#include "tests/engine/usb/KTAVTestUSBDevice.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace {

using SignalInfo = KTAVUSBDeviceInterface::SignalInfo;

// Counts the streaming passes and where they ran, and lets the test wait for
// a number of them.
class PassCounter {
public:
    // Runs on the streaming thread as the body of the loop hook. The result comes back unchanged,
    // so the test decides what the streaming loop sees.
    KTAVResult Pass(KTAVResult result)
    {
        // Linux wants room for at least 16 bytes here; the zero fill leaves an empty name if the
        // call fails.
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        std::lock_guard<std::mutex> lock(mMutex);
        ++mPasses;
        mThreads.insert(pthread_self());
        mThreadName = name;
        mWake.notify_all();
        return result;
    }
    // The count is the total since the counter was made, not a number of new passes; a caller that
    // wants new ones adds them to Passes().
    void WaitFor(int passes)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mWake.wait(lock, [&] { return mPasses >= passes; });
    }
    int Passes()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mPasses;
    }
    size_t ThreadCount()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mThreads.size();
    }
    std::string ThreadName()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mThreadName;
    }

private:
    std::mutex mMutex;
    std::condition_variable mWake;
    int mPasses = 0;
    // A set, so its size is the number of different threads that ran a pass, however many passes
    // each ran.
    std::set<pthread_t> mThreads;
    std::string mThreadName;
};

KTAVResult StartWithoutProviders(KTAVUSBDeviceInterface& device)
{
    return device.StartStreaming(nullptr, nullptr, nullptr);
}

TEST(KTAVUSBDeviceInterfaceStreaming, APassThatSucceedsWithoutDataRunsAgainUntilTheStop)
{
    auto device = std::make_shared<KTAVTestUSBDevice>();
    PassCounter counter;
    device->mLoop = [&] { return counter.Pass(KTAVResult(KTAVResult::OkNoDataChanged)); };

    EXPECT_EQ(StartWithoutProviders(*device).GetCode(), KTAVResult::Ok);
    EXPECT_TRUE(device->IsStreaming());
    counter.WaitFor(50);
    device->StopStreaming();

    EXPECT_FALSE(device->IsStreaming());
    // Read after the stop, so the number is final and can be compared again after the second stop.
    const int passes = counter.Passes();
    EXPECT_GE(passes, 50);
    EXPECT_EQ(counter.ThreadCount(), 1u);
    // Linux keeps the first 15 bytes of a thread name.
    EXPECT_EQ(counter.ThreadName(), std::string("KTAVUSBDeviceInterface-Streaming").substr(0, 15));
    // Once stopped, nothing runs any more; a second stop finds nothing.
    device->StopStreaming();
    EXPECT_EQ(counter.Passes(), passes);
}

TEST(KTAVUSBDeviceInterfaceStreaming, AFailingPassEndsTheThreadByItselfAndStreamingCanStartAgain)
{
    auto device = std::make_shared<KTAVTestUSBDevice>();
    PassCounter counter;
    device->mLoop = [&] { return counter.Pass(KTAVResult(KTAVResult::ErrUnknown)); };

    StartWithoutProviders(*device);
    // Without this wait the stop could come before the first pass, and the count below would be 0.
    counter.WaitFor(1);
    // Either the thread has ended already or the stop waits for it.
    device->StopStreaming();
    EXPECT_FALSE(device->IsStreaming());
    EXPECT_EQ(counter.Passes(), 1);

    // The hook is replaced only after StopStreaming, because the streaming thread reads mLoop
    // without a lock.
    device->mLoop = [&] { return counter.Pass(KTAVResult(KTAVResult::Ok)); };
    StartWithoutProviders(*device);
    counter.WaitFor(10);
    device->StopStreaming();
    EXPECT_FALSE(device->IsStreaming());
}

TEST(KTAVUSBDeviceInterfaceStreaming, ASecondStartWhileStreamingKeepsOneThread)
{
    auto device = std::make_shared<KTAVTestUSBDevice>();
    PassCounter counter;
    device->mLoop = [&] { return counter.Pass(KTAVResult(KTAVResult::OkNoDataChanged)); };

    StartWithoutProviders(*device);
    counter.WaitFor(5);
    EXPECT_EQ(StartWithoutProviders(*device).GetCode(), KTAVResult::Ok);
    // Counts on from the present total: with 7 passes so far it waits for 27, which shows that the
    // second start did not end the running loop.
    counter.WaitFor(counter.Passes() + 20);
    device->StopStreaming();

    EXPECT_FALSE(device->IsStreaming());
    EXPECT_EQ(counter.ThreadCount(), 1u);
}

// The source unit's way of using the device: an observer of "Device Signal
// State" on the polling thread starts and stops streaming while the format
// mutex is held, and the streaming thread keeps reading formats meanwhile.
class SignalStateStreamingObserver : public KVObserver {
public:
    explicit SignalStateStreamingObserver(KTAVUSBDeviceInterface& device) : mDevice(device) {}
    void UpdateObserver(const std::string&, KTAVPropertyKVPair pair, KVCProperty*) override
    {
        if (pair.key != kKTAVPropDeviceSignalState)
            return;
        // A posted 1 while already streaming matches neither branch and changes nothing; a value
        // other than 1 stops.
        if (pair.value.intValue == 1 && !mDevice.IsStreaming())
            StartWithoutProviders(mDevice);
        else if (pair.value.intValue != 1)
            mDevice.StopStreaming();
    }

private:
    KTAVUSBDeviceInterface& mDevice;
};

TEST(KTAVUSBDeviceInterfaceStreaming, TheSignalObserverStartsAndStopsStreamingFromThePollingThread)
{
    auto device = std::make_shared<KTAVTestUSBDevice>();
    PassCounter counter;
    device->mLoop = [&] { return counter.Pass(KTAVResult(KTAVResult::OkNoDataChanged)); };
    SignalStateStreamingObserver observer(*device);
    device->AddPropertyObserver(KVOItem::FromPointer(&observer), kKTAVPropDeviceSignalState);

    std::thread polling([&] {
        for (int round = 0; round < 5; ++round) {
            // The counter is not reset between rounds, so each round waits for three passes beyond
            // its own starting count.
            const int before = counter.Passes();
            device->SetSignalInfo(SignalInfo{true, 1920, 1080, 60.0, 0});
            // Holds as soon as SetSignalInfo returns, because the observer has run within that
            // call.
            EXPECT_TRUE(device->IsStreaming());
            counter.WaitFor(before + 3);
            device->SetVideoFormat(KTAVVideoFormat(KTAVVideoFormat::MakeSize(1920, 1080), KTAVMakeFourCC("YUY2"),
                                                   709, 60.0));
            device->SetSignalInfo(SignalInfo{false, 0, 0, 0.0, -1});
            EXPECT_FALSE(device->IsStreaming());
        }
    });
    // The parser queue's side: formats are read while streaming comes and goes.
    std::thread parser([&] {
        for (int i = 0; i < 2000; ++i)
            (void)device->GetVideoFormat().mWidth;
    });
    // Both threads use the device and the locals, so they are joined before the observer is
    // removed.
    polling.join();
    parser.join();

    device->RemovePropertyObserver(KVOItem::FromPointer(&observer), kKTAVPropDeviceSignalState);
    EXPECT_FALSE(device->IsStreaming());
    EXPECT_EQ(device->GetVideoFormat().mWidth, 1920);
    EXPECT_EQ(device->GetIntProperty(kKTAVPropDeviceSignalState), -1);
}

} // namespace
