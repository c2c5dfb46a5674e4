#pragma once

#include "engine/usb/CUSBMultiReader.h"

// The bulk multireader: each completion hands its bytes, after any bytes the
// client carried over from the previous read, to the client.
class CUSBMultiReaderBulk : public CUSBMultiReader {
public:
    CUSBMultiReaderBulk(IOUSBDeviceInterface* device, IOUSBInterfaceInterface* interface, uint8_t pipe,
                        KTAVUSBReadStatistics* statistics, int32_t alignment);

    int32_t SubmitRead(CUSBReadDescriptor& descriptor) override;
    void OnReadComplete(CUSBReadDescriptor& descriptor, int32_t status, void* argument) override;
};
