#pragma once

// A device over the real units: the device interface's streaming thread runs
// the Sorrel isochronous reader on the simulated pipe's run loop, as the
// Sorrel device does, for the reader tests.

#include "engine/usb/CUSBMultiReaderIsochSorrelRT.h"
#include "engine/usb/KTAVUSBDeviceInterface.h"

#include "SimulatedSorrelPipes.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

// The stop sets the stopping flag before the base stop waits.
class StreamingTestDevice : public KTAVUSBDeviceInterface {
public:
    StreamingTestDevice(SimulatedSorrelPipes& pipes, std::shared_ptr<CReadDataClient> client,
                        int32_t bytesPerInterval = 0x4000)
        : KTAVUSBDeviceInterface("Streaming Test Device", KTAVDeviceIdentity{KTAVDeviceBusUSB, 0x1164, 0x7501, 0}, 1),
          mPipes(pipes),
          mReader(std::move(client), pipes.deviceInterface.get(), pipes.streaming.get(), &mStatistics, &mStopping, 1,
                  bytesPerInterval)
    {
    }
    ~StreamingTestDevice() override { StopStreaming(); }

    KTAVResult Open() override { return KTAVResult(KTAVResult::Ok); }
    void Close() override {}
    bool IsDeviceReady() override { return true; }
    std::string GetFirmwareVersionString() const override { return {}; }
    void ResetReaderTiming() override {}

    KTAVResult RunStreamingLoop() override
    {
        if (mStopping)
            return KTAVResult(KTAVResult::OkNoDataChanged);
        IOUSBInterfaceInterface* interface = mPipes.streaming.get();
        CFRunLoopSourceRef source = interface->GetInterfaceAsyncEventSource();
        const bool created = source == nullptr;
        if (created && interface->CreateInterfaceAsyncEventSource(&source) != kIOReturnSuccess)
            return KTAVResult(KTAVResult::ErrUnknown);
        CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
        mStartStatus = mReader.Start();
        if (mStartStatus == 0)
            CFRunLoopRun();
        CFRunLoopRemoveSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
        if (created)
            CFRelease(source);
        {
            std::lock_guard<std::mutex> lock(mMutex);
            ++mRunLoopsEnded;
            mSentAtRunLoopEnd = mPipes.Pipes().GetSentByteCount();
        }
        mWake.notify_all();
        return mStartStatus == 0 ? KTAVResult(KTAVResult::Ok) : KTAVResult(KTAVResult::ErrUnknown);
    }

    void StopStreaming() override
    {
        mStopping = true;
        mReader.AbortReads(true);
        KTAVUSBDeviceInterface::StopStreaming();
    }

    void WaitForRunLoopEnd()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mWake.wait(lock, [&] { return mRunLoopsEnded > 0; });
    }

    SimulatedSorrelPipes& mPipes;
    KTAVUSBReadStatistics mStatistics;
    std::atomic<bool> mStopping{false};
    CUSBMultiReaderIsochSorrelRT mReader;
    std::atomic<int32_t> mStartStatus{1};
    std::mutex mMutex;
    std::condition_variable mWake;
    int mRunLoopsEnded = 0;
    uint64_t mSentAtRunLoopEnd = 0;
};
