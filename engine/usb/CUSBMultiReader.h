#pragma once

#include "engine/usb/CReadDataClient.h"
#include "engine/usb/CUSBReadDescriptor.h"
#include "engine/usb/KTAVUSBReadStatistics.h"
#include "platform/iokit/IOUSBDeviceInterface.h"
#include "platform/iokit/IOUSBInterfaceInterface.h"

#include <array>
#include <cstdint>
#include <memory>

// Keeps several asynchronous reads of one pipe in flight, hands each
// completed read to the client and submits it again at once. Completions run
// on the thread whose run loop holds the interface's event source; when the
// last read in flight ends after a stop or an error, that run loop is
// stopped.
class CUSBMultiReader {
public:
    static constexpr int kMaxReads = 64;

    CUSBMultiReader(IOUSBDeviceInterface* device, IOUSBInterfaceInterface* interface, uint8_t pipe,
                    KTAVUSBReadStatistics* statistics, int32_t alignment);
    virtual ~CUSBMultiReader();

    CUSBMultiReader(const CUSBMultiReader&) = delete;
    CUSBMultiReader& operator=(const CUSBMultiReader&) = delete;

    virtual void SetClient(std::shared_ptr<CReadDataClient> client);
    virtual void SetTimeouts(int32_t noDataMs, int32_t completionMs);
    virtual int32_t StartReads(int32_t count, int32_t size, int32_t headroom);
    virtual void AbortReads(bool abort);
    virtual int32_t SubmitRead(CUSBReadDescriptor& descriptor) = 0;
    virtual void OnReadComplete(CUSBReadDescriptor& descriptor, int32_t status, void* argument) = 0;
    virtual void ReadCompleted(CUSBReadDescriptor& descriptor, int32_t status, int32_t bytes);
    virtual int32_t GetPendingReads();

    int32_t GetError() const { return mError; }
    int32_t GetAlignment() const { return mAlignment; }
    const CUSBReadDescriptor& GetDescriptor(int index) const { return *mDescriptors[static_cast<size_t>(index)]; }

    // The platform's completion routine; the reference is the descriptor.
    static void CompletionRoutine(void* refcon, IOReturn result, void* argument);

protected:
    // Hands a span to the client; a client that throws stops the reader as
    // a client error does.
    int32_t DeliverToClient(uint8_t* data, int32_t length, int32_t* carryOver);

    std::shared_ptr<CReadDataClient> mClient;
    KTAVUSBReadStatistics* const mStatistics;
    IOUSBInterfaceInterface* const mInterface;
    IOUSBDeviceInterface* const mDevice;
    const uint8_t mPipe;
    int32_t mReadCount = 0;
    int32_t mHeadroom = 0;
    std::array<std::unique_ptr<CUSBReadDescriptor>, kMaxReads> mDescriptors;
    int32_t mAlignment;
    int32_t mNoDataTimeout = 0;
    int32_t mCompletionTimeout = 0;
    int32_t mError = 0;
};

// The status a client error that threw becomes.
inline constexpr int32_t kUSBMultiReaderClientException = -2;
