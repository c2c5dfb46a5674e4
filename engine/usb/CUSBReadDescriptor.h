#pragma once

#include "engine/usb/KTAVUSBReadStatistics.h"
#include "platform/iokit/IOUSBLib.h"

#include <cstdint>
#include <memory>

class CUSBMultiReader;

// One read of a multireader: its buffer, where its data start inside it, and
// what the last completion left (bulk counts, isochronous frames).
struct CUSBReadDescriptor {
    static constexpr int kMaxFrames = 256;

    CUSBMultiReader* owner = nullptr;
    int32_t index = 0;
    uint8_t* data = nullptr;
    std::unique_ptr<uint8_t[]> buffer;
    int32_t size = 0;
    int32_t headroom = 0;
    int32_t carryOver = 0;
    int32_t bytesRead = 0;
    int32_t result = 0;
    int32_t lastStatus = 0;
    uint64_t startFrame = 0;
    int32_t frameCount = 0;
    IOUSBIsocFrame frameList[kMaxFrames] = {};
    KTAVUSBReadStatistics* statistics = nullptr;
};
