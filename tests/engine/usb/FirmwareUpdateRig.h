#pragma once

// The firmware update's test rig: a simulated reference board on the bus
// with its controller's loader, the board opened over the real transport,
// the update's waits moving the manual run-loop clock instead of sleeping,
// and a recorder of the status notifications the main queue delivers.

#include "engine/core/KTAVMakerVendorIDs.h"
#include "engine/usb/SorrelRTBoard.h"
#include "engine/usb/SorrelRTUSBInterface.h"
#include "engine/usb/chip/KX200_FirmwareStatus.h"
#include "engine/usb/chip/testing/KX200_DelayTesting.h"
#include "platform/corefoundation/testing/CFPlatformClockTesting.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/iokit/IOUSBSimulatedSorrelBoard.h"
#include "platform/iokit/IOUSBSimulatedSorrelFabric.h"
#include "platform/iokit/IOUSBSimulatedSorrelLoader.h"
#include "tests/support/KTAVManualMainLoop.h"

#include "SimulatedSorrelPipes.h"

#include <any>
#include <atomic>
#include <cstdint>
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

inline std::string FirmwareImagePath(const std::string& name)
{
    return std::string(PONTARO_FIRMWARE_IMAGES) + "/" + name;
}

inline std::vector<uint8_t> ReadFirmwareImage(const std::string& name)
{
    std::ifstream file(FirmwareImagePath(name), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// One simulated device with the board opened on it. Devices made one after
// the other may share a loader: the controller's state survives the device
// leaving the bus.
struct FirmwareBoardDevice {
    explicit FirmwareBoardDevice(std::shared_ptr<IOUSBSimulatedSorrelLoader> sharedLoader = nullptr)
        : profile(IOUSBSimulatedSorrelBoard::Make(IOUSBSimulatedSorrelBoardKind::Reference, kKTAVMakerUSBVendorID))
        , pipes(3, 1, profile.vendorID, profile.productID)
    {
        profile.ApplyTo(fabric);
        if (sharedLoader)
            fabric.SetLoader(sharedLoader);
        loader = fabric.GetLoader();
        board = std::make_unique<SorrelRTBoard>(transport);
    }
    ~FirmwareBoardDevice() { board.reset(); }

    IOUSBSimulatedSorrelBoard profile;
    SimulatedSorrelPipes pipes;
    IOUSBSimulatedSorrelFabric fabric{pipes.Pipes()};
    std::shared_ptr<SorrelRTUSBInterface> transport =
        std::make_shared<SorrelRTUSBInterface>(pipes.streaming.get(), pipes.interrupt.get());
    std::shared_ptr<IOUSBSimulatedSorrelLoader> loader;
    std::unique_ptr<SorrelRTBoard> board;
};

// Every wait of the chip code moves the manual clock on by its length and
// returns at once; the main queue runs only when the test drains it.
class FirmwareUpdateClock {
public:
    FirmwareUpdateClock()
    {
        KX200_DelayTesting::SetRecorder([this](KX200_DelayTesting::SleepKind kind, int64_t amount) {
            const int64_t ns = kind == KX200_DelayTesting::SleepKind::Microseconds ? amount * 1000 : amount;
            mWaitedNs += ns;
            CFTestingAdvanceClock(static_cast<uint64_t>(ns));
            if (onWait)
                onWait();
        });
    }
    ~FirmwareUpdateClock() { KX200_DelayTesting::SetRecorder({}); }
    FirmwareUpdateClock(const FirmwareUpdateClock&) = delete;
    FirmwareUpdateClock& operator=(const FirmwareUpdateClock&) = delete;

    int64_t WaitedMs() const { return mWaitedNs.load() / 1'000'000; }
    void Reset() { mWaitedNs = 0; }

    // Runs on the waiting thread at every wait (set before the update runs).
    std::function<void()> onWait;

    KTAVManualMainLoop mainLoop;

private:
    std::atomic<int64_t> mWaitedNs{0};
};

// Collects the "statusValue" of every firmware status notification, with
// whether it arrived on the main thread.
class FirmwareStatusRecorder {
public:
    FirmwareStatusRecorder()
        : mObserver(std::make_shared<Observer>())
    {
        mObserver->recorder = this;
        NSNotificationCenter::defaultCenter().addObserver(mObserver, &FirmwareStatusRecorder::Received,
                                                          kKX200FirmwareStatusNotification, nullptr);
    }
    ~FirmwareStatusRecorder() { NSNotificationCenter::defaultCenter().removeObserver(mObserver.get()); }
    FirmwareStatusRecorder(const FirmwareStatusRecorder&) = delete;
    FirmwareStatusRecorder& operator=(const FirmwareStatusRecorder&) = delete;

    std::vector<int32_t> Statuses()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mStatuses;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStatuses.clear();
    }
    bool AllOnMainThread() const { return !mOffMain.load(); }

private:
    struct Observer : NSObject {
        FirmwareStatusRecorder* recorder = nullptr;
    };

    static void Received(NSObject* observer, const NSNotification& notification)
    {
        FirmwareStatusRecorder* self = static_cast<Observer*>(observer)->recorder;
        if (std::this_thread::get_id() != self->mMainThread)
            self->mOffMain = true;
        int32_t value = 0;
        if (notification.userInfo()) {
            const std::any entry = notification.userInfo()->objectForKey(kKX200FirmwareStatusKey);
            if (const auto* number = std::any_cast<int32_t>(&entry))
                value = *number;
        }
        std::lock_guard<std::mutex> lock(self->mMutex);
        self->mStatuses.push_back(value);
    }

    std::shared_ptr<Observer> mObserver;
    const std::thread::id mMainThread = std::this_thread::get_id();
    std::atomic<bool> mOffMain{false};
    std::mutex mMutex;
    std::vector<int32_t> mStatuses;
};

// The statuses of an update that runs through without a fault, for an image
// of pageCount pages.
inline std::vector<int32_t> CompletedUpdateStatuses(int32_t pageCount)
{
    std::vector<int32_t> statuses = {0x387, 0x487, 0x587, 0x887, 0x2087};
    for (int32_t page = 0; page < pageCount; ++page)
        statuses.push_back(0x4000 | 0x80 | (7 + std::min(93, page * 93 / pageCount)));
    for (int32_t stage : {0x400, 0x8000, 0x10000, 0x20000})
        statuses.push_back(stage | 0x80 | 100);
    return statuses;
}
