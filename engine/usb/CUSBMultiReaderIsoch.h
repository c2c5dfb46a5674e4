#pragma once

#include "engine/usb/CUSBMultiReader.h"

// The isochronous multireader: each read covers size / bytes-per-interval bus
// frames; completed frames are handed over as spans that end at every short
// or missing frame. Its reads in flight always run to their end.
class CUSBMultiReaderIsoch : public CUSBMultiReader {
public:
    static constexpr uint64_t kAsSoonAsPossible = 0xFFFFFFFFFFFFFFFEull;

    CUSBMultiReaderIsoch(IOUSBDeviceInterface* device, IOUSBInterfaceInterface* interface, uint8_t pipe,
                         KTAVUSBReadStatistics* statistics, int32_t alignment, int32_t bytesPerInterval);

    void AbortReads(bool abort) override;
    int32_t SubmitRead(CUSBReadDescriptor& descriptor) override;
    void OnReadComplete(CUSBReadDescriptor& descriptor, int32_t status, void* argument) override;
    virtual void SetDeliverEachFrame(bool deliver);
    virtual void SetFrameInterval(int32_t interval);
    virtual void SetResync(bool resync);
    virtual void Unused();

    int32_t GetBytesPerInterval() const { return mBytesPerInterval; }
    bool IsHighSpeedOrAbove() const { return mHighSpeedOrAbove; }
    bool IsSuperSpeed() const { return mSuperSpeed; }

protected:
    const int32_t mBytesPerInterval;
    bool mFrameNumberNeeded = true;
    bool mHighSpeedOrAbove = false;
    bool mSuperSpeed = false;
    bool mDeliverEachFrame = false;
    int32_t mFrameInterval = 1;
    bool mResync = false;
    uint64_t mNextFrame = 0;
};
