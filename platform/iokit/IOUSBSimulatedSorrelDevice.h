#pragma once

#include "platform/iokit/IOUSBSimulatedReceiverInput.h"
#include "platform/iokit/IOUSBSimulatedSorrelBoard.h"
#include "platform/iokit/IOUSBSimulatedSorrelFabric.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class IOUSBSimulatedDevice;

// A whole simulated Sorrel capture device on the bus: the generation-4
// board (product 118) at SuperSpeed with its chips, an HDMI input of
// 1920 x 1080 progressive at 59.94 with 48 kHz stereo sound, and the
// isochronous stream the board sends for it: colour bars with a marker that
// moves 8 pixels a frame, and a 1 kHz tone. The stream fills the pipe in
// real time at the bandwidth of the selected alternate setting. The device
// leaves the bus when this object goes.
class IOUSBSimulatedSorrelDevice {
public:
    struct Options {
        uint16_t vendorID = 0;
        uint32_t locationID = 0x01100000;
        // 3 SuperSpeed; 2 and below cannot stream.
        uint8_t speed = 3;
        IOUSBSimulatedSorrelBoardKind kind = IOUSBSimulatedSorrelBoardKind::Generation4;
        // Pace the bus in real time; tests may step it by hand instead.
        bool realTime = true;
    };
    static constexpr int32_t kMarkerWidth = 64;
    static constexpr int32_t kMarkerStep = 8;
    static constexpr double kToneHz = 1000.0;
    static constexpr int16_t kToneAmplitude = 8000;
    static constexpr int32_t kAudioRate = 48000;

    explicit IOUSBSimulatedSorrelDevice(const Options& options);
    ~IOUSBSimulatedSorrelDevice();
    IOUSBSimulatedSorrelDevice(const IOUSBSimulatedSorrelDevice&) = delete;
    IOUSBSimulatedSorrelDevice& operator=(const IOUSBSimulatedSorrelDevice&) = delete;

    uint64_t GetEntryID() const { return mEntryID; }
    uint16_t GetVendorID() const { return mBoard.vendorID; }
    uint16_t GetProductID() const { return mBoard.productID; }
    uint32_t GetLocationID() const { return mLocationID; }
    IOUSBSimulatedSorrelFabric& GetFabric() { return *mFabric; }
    // Null once unplugged.
    std::shared_ptr<IOUSBSimulatedDevice> GetDevice() const;

    // The signal at the HDMI input; the stream follows it.
    void SetInput(const IOUSBSimulatedReceiverInput& input);
    // No signal: the stream carries nothing.
    void DropInput();
    // Another program holds the device: an exclusive open fails.
    void SetHeldByOtherClient(bool held);
    // Pending reads end aborted and the registry loses the device.
    void Unplug();
    bool IsPlugged() const;

    static constexpr const char* kEnvironmentVariable = "PONTARO_USB_SIM";
    // Plugs the one device the bus presents to the engine, once per process
    // and for its whole life, unless PONTARO_USB_SIM is "none". True when
    // the device is on the bus.
    static bool PresentDefaultDevice(uint16_t makerVendorID);

    static IOUSBSimulatedReceiverInput Input1080p5994();
    // One YUY2 line of the picture of frame (0, 1, ...): colour bars, the
    // lowest quarter a grey ramp, and the marker.
    static void DrawLine(uint64_t frame, int32_t row, int32_t width, int32_t height, uint8_t* line);
    // Sample n (both channels) of the tone.
    static int16_t ToneSample(uint64_t n);

private:
    void Fill(uint8_t* data, uint32_t length);
    void AppendFramePackets();

    IOUSBSimulatedSorrelBoard mBoard;
    uint32_t mLocationID = 0;
    uint64_t mEntryID = 0;
    bool mRealTime = true;
    mutable std::mutex mDeviceMutex;
    std::shared_ptr<IOUSBSimulatedDevice> mDevice;
    std::unique_ptr<IOUSBSimulatedSorrelFabric> mFabric;

    // The stream, made packet by packet as the pipe asks for bytes.
    std::mutex mStreamMutex;
    bool mHasInput = true;
    IOUSBSimulatedReceiverInput mInput;
    std::vector<uint8_t> mPending;
    size_t mPendingOffset = 0;
    uint64_t mFrame = 0;
    uint64_t mSample = 0;
    double mAudioOwed = 0.0;
};
