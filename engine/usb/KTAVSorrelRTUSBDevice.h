#pragma once

#include "engine/usb/KTAVUSBDeviceInterface.h"
#include "engine/usb/KTAVUSBReadStatistics.h"
#include "portable-core/threads/CNoxThread.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CUSBMultiReaderIsochSorrelRT;
class IOUSBDeviceInterface;
class IOUSBInterfaceInterface;
class KTAVSorrelRTReaderClient;
class SorrelRTBoard;
class SorrelRTUSBInterface;

// The Sorrel capture device: opens it over IOKit with its two interfaces,
// builds the transport and the board, polls the input every 500 ms on its
// own thread, sends the user's source settings and default EDID to the
// board, and streams at the bandwidth class of the signal through an
// isochronous reader into a reader client.
//
// Open may be called again after a failure (it releases what the last one
// left); the destructor stops streaming and closes an object still open.
class KTAVSorrelRTUSBDevice : public KTAVUSBDeviceInterface {
public:
    static constexpr const char* kFriendlyName = "KTAVSorrelRTUSBDevice";
    static constexpr const char* kPollingThreadName = "SorrelRTFormatPolling";
    static constexpr int kPollingPeriodMs = 500;
    // The highest data rate of the highest bandwidth class; rates above it
    // stream in the lowest class.
    static constexpr int64_t kMaximumDataRate = 393223999;
    static constexpr size_t kEDIDBytes = 256;
    static constexpr size_t kEDIDBlockBytes = 128;

    KTAVSorrelRTUSBDevice(const KTAVDeviceIdentity& identity, uint32_t ioService);
    ~KTAVSorrelRTUSBDevice() override;

    // Ok; a device below USB 3 the foreign result of kind 4, code 1; -5 when
    // the device, an interface, the transport or the board cannot be had or
    // the board fails its start.
    KTAVResult Open() override;
    void Close() override;
    bool IsDeviceReady() override;
    // Stores the settings and sends what changed (all on a first call) to
    // the board, under the device mutex.
    void ApplySourceSettings(const KTAVEngineSourceSettings& settings) override;
    std::string GetFirmwareVersionString() const override;
    // -5 when not open.
    KTAVResult StartStreaming(VideoBufferProvider videoProvider, AudioBufferProvider audioProvider,
                              MediaBufferDeliverer deliverer) override;
    void StopStreaming() override;
    KTAVResult RunStreamingLoop() override;
    void ResetReaderTiming() override;

    // One board command of a settings change, in the order they are sent.
    struct SettingsCommand {
        enum Kind { DefaultEDID, SelectInput, AudioGain, Brightness, Contrast, Hue, Saturation, ColorRange };
        Kind kind;
        // SelectInput: 1 for the analog line input; AudioGain: decibels;
        // picture values 0..255; ColorRange: 0, 34 or 257.
        double value = 0.0;
        bool operator==(const SettingsCommand&) const = default;
    };
    // What a change from previous to settings sends: everything on a first
    // application (previous has an empty id), else what changed.
    static std::vector<SettingsCommand> SettingsCommandsFor(const KTAVEngineSourceSettings& previous,
                                                            const KTAVEngineSourceSettings& settings);

    // Considers the capabilities' default EDID once per object.
    void ApplyDefaultEDID();
    // The video data block of a 128-byte CEA-861 extension block; output
    // holds up to 31 bytes. Never reads outside the block.
    static bool FindVideoDataBlock(const uint8_t* block, uint8_t* output, size_t* length);
    // The default EDID's path: the capabilities folder, "/" and the name.
    static std::string DefaultEDIDPath(const std::string& folder, const std::string& name);
    // The default EDID file's bytes; none, told unless the file is missing,
    // when it is no regular file of a sensible size or cannot be read.
    static std::optional<std::string> ReadDefaultEDIDFile(const std::string& path);

    // Bandwidth class (alternate setting) and bytes per interval of a
    // signal: class 2 (0x8000) from 131,080,000 bytes per second, class 3
    // (0xC000) from 262,152,000 to kMaximumDataRate, class 1 (0x4000) for any
    // other positive rate, class 0 for none.
    struct Bandwidth {
        int64_t dataRate = 0;
        uint8_t alternateSetting = 0;
        int32_t bytesPerInterval = 0;
    };
    static Bandwidth BandwidthFor(const SignalInfo& signal);

    // For tests: whether a polling thread runs, and the board.
    bool IsPolling();
    std::shared_ptr<SorrelRTBoard> GetBoard();

private:
    static int64_t FormatPollingThread(void* user);
    void PollOnce();
    // Releases the board, the transport and the IOKit objects; the device
    // mutex is held.
    void ReleaseObjectsLocked();
    void StopPolling();
    void DropRetiredReaderClients();

    mutable CNoxThreadMutex mDeviceMutex{true};
    IOUSBDeviceInterface* mDevice = nullptr;
    IOUSBInterfaceInterface* mStreamingInterface = nullptr;
    IOUSBInterfaceInterface* mSecondInterface = nullptr;
    std::shared_ptr<SorrelRTBoard> mBoard;
    std::shared_ptr<SorrelRTUSBInterface> mUSBInterface;
    CNoxThread mPollingThread{false};
    CNoxThreadMutex mPollingMutex{true};
    std::shared_ptr<CUSBMultiReaderIsochSorrelRT> mMultiReader;
    std::shared_ptr<KTAVSorrelRTReaderClient> mReaderClient;
    // Reader clients replaced while the format mutex may be held: their
    // parser queues are joined later, outside it (a parse task may wait for
    // the formats).
    CNoxThreadMutex mRetiredMutex{false};
    std::vector<std::shared_ptr<KTAVSorrelRTReaderClient>> mRetiredReaderClients;
    std::atomic<bool> mStopping{false};
    KTAVUSBReadStatistics mReadStatistics;
    bool mEDIDConsidered = false;
};

using KTAVSorrelRTUSBDevicePtr = std::shared_ptr<KTAVSorrelRTUSBDevice>;
