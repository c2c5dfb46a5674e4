#pragma once

#include "engine/usb/CUSBMultiReaderBulk.h"
#include "engine/usb/SorrelRTMultireaderMixin.h"

#include <atomic>

// The Sorrel form: the device's read count and size, 3 s timeouts, and a
// stopping flag that refuses resubmissions so the reads drain.
class CUSBMultiReaderBulkSorrelRT : public CUSBMultiReaderBulk, public SorrelRTMultireaderMixin {
public:
    static constexpr int32_t kReadCount = 8;
    static constexpr int32_t kReadSize = 0x100000;

    CUSBMultiReaderBulkSorrelRT(std::shared_ptr<CReadDataClient> client, IOUSBDeviceInterface* device,
                                IOUSBInterfaceInterface* interface, KTAVUSBReadStatistics* statistics,
                                const std::atomic<bool>* stopping, uint8_t pipe);

    int32_t SubmitRead(CUSBReadDescriptor& descriptor) override;
    int32_t Start() override;

private:
    const std::atomic<bool>* const mStopping;
};
