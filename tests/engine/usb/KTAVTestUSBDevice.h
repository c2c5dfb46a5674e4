#pragma once

#include "engine/usb/KTAVUSBDeviceInterface.h"

#include <functional>
#include <string>

// A concrete device for tests: the streaming pass runs the loop hook and the
// firmware version string is a settable text.
class KTAVTestUSBDevice : public KTAVUSBDeviceInterface {
public:
    static constexpr KTAVDeviceIdentity kIdentity{KTAVDeviceBusUSB, 0x1234, 118, 0};
    static constexpr uint32_t kService = 0x2A03;

    KTAVTestUSBDevice() : KTAVUSBDeviceInterface("Test USB Device", kIdentity, kService) {}
    // The streaming thread calls virtual members; it must end before they go.
    ~KTAVTestUSBDevice() override { StopStreaming(); }

    KTAVResult Open() override { return KTAVResult(KTAVResult::Ok); }
    void Close() override {}
    bool IsDeviceReady() override { return true; }
    std::string GetFirmwareVersionString() const override { return mFirmwareVersion; }
    KTAVResult RunStreamingLoop() override
    {
        return mLoop ? mLoop() : KTAVResult(KTAVResult::OkNoDataChanged);
    }
    void ResetReaderTiming() override {}

    std::string mFirmwareVersion = "1.2.3";
    std::function<KTAVResult()> mLoop;
};
