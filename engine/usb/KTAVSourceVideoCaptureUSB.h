#pragma once

#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/devices/KTAVDeviceCapabilitiesVideoCapture.h"
#include "engine/devices/KTAVDeviceIdentity.h"
#include "engine/settings/KTAVEngineSourceSettings.h"
#include "engine/settings/KTAVSettingsNotificationInterface.h"
#include "engine/units/KTAVSource.h"
#include "engine/usb/KTAVSorrelRTUSBDevice.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class NoxDispatchQueue;
class NoxDispatchTimer;

// The source unit of the maker's USB capture devices (source type 11): one
// device, named by its "Device Path", with video on output pin 0 and audio
// on pin 1. It makes, opens, retries (every 5 s), streams and closes its
// device object on the process-wide "usb_device_queue", starts and stops
// streaming as the device's signal comes and goes, sends the per-device
// source settings to the device when the engine settings change, and
// publishes "Device USB connection valid" and "Device Error".
//
// Every task and the retry timer hold the unit weakly. The open and retry
// tasks take the device's shared pointer under the unit's device mutex and
// call the device without it; the settings task applies under it. The
// buffer callbacks reach the unit through a handle the unit clears when it
// goes, under a lock of its own. A device object is stopped and closed
// before the unit lets it go.
class KTAVSourceVideoCaptureUSB : public KTAVSource, public KTAVSettingsNotificationInterface {
public:
    static constexpr int32_t kSourceType = 11;
    static constexpr const char* kDeviceQueueName = "usb_device_queue";
    static constexpr float kRetryIntervalSeconds = 5.0f;
    static constexpr int32_t kSorrelFamily = 2;
    static constexpr double kReaderResetIntervalSeconds = 10.0;

    explicit KTAVSourceVideoCaptureUSB(KTAVSourceCreationDescriptor descriptor, const KVCMap* properties = nullptr);
    ~KTAVSourceVideoCaptureUSB() override;

    using KTAVObject::UpdateObserver;
    // The device's signal notifications: "Device Signal State" starts or
    // stops streaming; all four are forwarded to the unit's observers.
    void UpdateObserver(const std::string& key, KTAVPropertyKVPair pair, KVCProperty* property) override;
    // Stops streaming and the retry timer, then closes the device, which
    // stays the unit's.
    void Deinit() override;
    KTAVResult SetUnitState(KTAVUnitState state) override;
    KTAVResult CreateOutputPins(KTAVPinQueueMode mode) override;
    double GetVideoFramerate() const override;
    KTCSizeInteger GetVideoSize() const override;
    bool GetSupportsPictureSettings() const override;
    void SetSourceStartTime(KTAVTimestamp time) override;
    void NotifySettingsChanged(const KTAVEngineSettings& settings) override;
    bool HasVideo() const override { return true; }
    bool HasAudio() const override { return true; }

    virtual KTAVResult AddDeviceObservers();
    virtual KTAVResult RemoveDeviceObservers();

    // "Device Path": retargets the unit; a device object already made keeps
    // its identity until the next Running.
    void SetDevicePath(const std::string& path);
    std::string GetDevicePath() const;
    KTAVDeviceCapabilitiesVideoCapturePtr GetDeviceCapabilities() const;
    KTAVDeviceIdentity GetDeviceIdentity() const;
    uint32_t GetIOService() const;
    // The device object, null when there is none.
    std::shared_ptr<KTAVSorrelRTUSBDevice> GetDevice() const;

    // Property accessors.
    void SetDeviceIndex(int64_t index);
    int64_t GetDeviceIndex() const;
    bool GetUSBConnectionValid() const;
    int64_t GetDeviceError() const;
    int64_t GetDeviceSignalState() const;
    KTCSizeInteger GetDeviceSignalResolution() const;
    double GetDeviceSignalFrameRate() const;
    int64_t GetDeviceSignalInterlacedMode() const;
    int64_t GetAvailableAudioInputs() const;
    std::string GetFirmwareVersionString() const;
    void SetAudioInput(int64_t value);
    int64_t GetAudioInput() const;
    void SetPictureBrightness(int64_t value);
    int64_t GetPictureBrightness() const;
    void SetPictureContrast(int64_t value);
    int64_t GetPictureContrast() const;
    void SetPictureSaturation(int64_t value);
    int64_t GetPictureSaturation() const;
    void SetPictureHue(int64_t value);
    int64_t GetPictureHue() const;
    void SetAudioVolumeLineIn(int64_t value);
    int64_t GetAudioVolumeLineIn() const;
    void SetAudioVolumeHDMI(int64_t value);
    int64_t GetAudioVolumeHDMI() const;
    void SetVideoColorRange(int64_t value);
    int64_t GetVideoColorRange() const;

    // The source's map plus the device properties.
    static const KVCMap* GetPropertyList();
    // The process-wide device queue, made by the first unit.
    static std::shared_ptr<NoxDispatchQueue> GetDeviceQueue();

    // For tests: whether a retry timer runs, and the streaming-just-started
    // flag.
    bool IsRetrying() const;
    bool GetStreamingJustStarted() const { return mStreamingJustStarted.load(); }

private:
    std::weak_ptr<KTAVSourceVideoCaptureUSB> WeakSelf();
    // The device pointer of the context and of the buffer callbacks.
    void SetContextDevice(std::shared_ptr<KTAVSorrelRTUSBDevice> device);
    void PostTask(std::function<void(KTAVSourceVideoCaptureUSB&)> task);
    void RunOpenTask(const KTAVEngineSourceSettings& settings);
    void RunRetryTask();
    void RunCloseTask(const std::shared_ptr<KTAVSorrelRTUSBDevice>& device);
    void ObserveDevice(const std::shared_ptr<KTAVSorrelRTUSBDevice>& device, bool add);
    void PostConnectionValid();
    void PostDeviceError();
    void StopRetryTimer();
    // Stops streaming, removes the observers and closes a device on the
    // device queue, in order after the tasks already queued.
    void RetireDevice(std::shared_ptr<KTAVSorrelRTUSBDevice> device, bool removeObservers);
    // The source settings of the unit's own device path.
    KTAVEngineSourceSettings GetOwnSourceSettings() const;
    // The one-field read and write of the per-device source settings.
    int64_t ReadSourceSetting(int64_t KTAVEngineSourceSettings::*field) const;
    void WriteSourceSetting(int64_t KTAVEngineSourceSettings::*field, int64_t value);
    int64_t ReadPictureSetting(int64_t KTAVEnginePictureSettings::*field) const;
    void WritePictureSetting(int64_t KTAVEnginePictureSettings::*field, int64_t value);
    // The buffer callbacks handed to the device.
    KTAVUSBDeviceInterface::VideoBufferProvider MakeVideoBufferProvider();
    KTAVUSBDeviceInterface::AudioBufferProvider MakeAudioBufferProvider();
    KTAVUSBDeviceInterface::MediaBufferDeliverer MakeDeliverer();
    void Deliver(const KTAVMediaBufferPtr& buffer);

    struct DeviceContext;
    std::unique_ptr<DeviceContext> mContext;
    std::atomic<bool> mStreamingJustStarted{false};
    // Serialises the setters of the source settings around their copy,
    // change and apply, so none loses another's change.
    static std::mutex sSourceSettingsMutex;
};
