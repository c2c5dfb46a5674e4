#pragma once

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVAudioFormat.h"
#include "engine/buffers/KTAVMediaBufferPtr.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/core/KTAVObject.h"
#include "engine/core/KTAVResult.h"
#include "engine/devices/KTAVDeviceIdentity.h"
#include "engine/settings/KTAVEngineSourceSettings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// One opened USB capture device as the engine sees it: identity, the source
// settings last applied, the input signal and the formats it delivers, the
// signal as read-only properties, and the streaming thread on which the
// concrete device runs the run loop of its read completions.
class KTAVUSBDeviceInterface : public KTAVObject {
public:
    // The input signal, copied whole wherever it goes.
    struct SignalInfo {
        bool mPresent = false;
        int32_t mWidth = 0;
        // The full frame height, also for an interlaced signal.
        int32_t mHeight = 0;
        // The field rate for an interlaced signal.
        double mFrameRate = 0.0;
        // -1 not yet known, 0 progressive, 1 interlaced.
        int32_t mInterlacedMode = -1;

        // Change detection: frame rates less than 1.0 apart count as equal.
        bool operator==(const SignalInfo& other) const;
        bool operator!=(const SignalInfo& other) const { return !(*this == other); }
    };

    using VideoBufferProvider = std::function<KTAVVideoBufferPtr()>;
    using AudioBufferProvider = std::function<KTAVAudioBufferPtr(int64_t byteCount)>;
    using MediaBufferDeliverer = std::function<void(const KTAVMediaBufferPtr&)>;

    ~KTAVUSBDeviceInterface() override;

    virtual KTAVResult Open() = 0;
    virtual void Close() = 0;
    virtual bool IsDeviceReady() = 0;
    // Stores the settings; takes no lock (the concrete device holds its own).
    virtual void ApplySourceSettings(const KTAVEngineSourceSettings& settings);
    virtual std::string GetFirmwareVersionString() const = 0;
    // Starts the streaming thread; always Ok. The function objects are the
    // concrete device's to use.
    virtual KTAVResult StartStreaming(VideoBufferProvider videoProvider, AudioBufferProvider audioProvider,
                                      MediaBufferDeliverer deliverer);
    // Ends the streaming thread and waits for it. Never call it on that thread.
    virtual void StopStreaming();
    // Called again and again on the streaming thread until a stop is
    // requested or it returns a result that does not succeed.
    virtual KTAVResult RunStreamingLoop() = 0;
    virtual void ResetReaderTiming() = 0;

    KTAVDeviceIdentity GetDeviceIdentity() const;
    uint32_t GetIOService() const;
    KTAVEngineSourceSettings& GetSourceSettings();

    SignalInfo GetSignalInfo() const;
    // Stores the signal and posts the four signal properties, in order, with
    // the format mutex held while the observers run.
    void SetSignalInfo(const SignalInfo& signal);
    KTAVVideoFormat GetVideoFormat() const;
    void SetVideoFormat(const KTAVVideoFormat& format);
    KTAVAudioFormat GetAudioFormat() const;
    void SetAudioFormat(const KTAVAudioFormat& format);

    bool IsStreaming() const;

    // KTAVObject's map plus the five read-only device signal properties.
    static const KVCMap* GetPropertyList();

protected:
    KTAVUSBDeviceInterface(const std::string& friendlyName, const KTAVDeviceIdentity& identity, uint32_t ioService);

private:
    struct Private;

    static int64_t StreamingThread(void* user);

    int64_t GetSignalStateValue() const;
    KTCSizeInteger GetSignalResolutionValue() const;
    double GetSignalFrameRateValue() const;
    int64_t GetSignalInterlacedModeValue() const;

    const std::unique_ptr<Private> mPrivate;
};

using KTAVUSBDeviceInterfacePtr = std::shared_ptr<KTAVUSBDeviceInterface>;
