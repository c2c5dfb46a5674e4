#pragma once

#include "engine/buffers/KTAVFourCC.h"
#include "engine/devices/KTAVDeviceCapabilities.h"
#include "engine/devices/KTAVFirmwareEntry.h"
#include "engine/devices/KTAVResolutionEntry.h"
#include "engine/usb/firmware/KTAVFirmwareVersion.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

// What a supported video-capture device can do, as the capabilities file
// says: EDID handling, HDR, colour range, picture settings, audio inputs,
// resolutions and its firmware parts. A value, copied whole.
class KTAVDeviceCapabilitiesVideoCapture : public KTAVDeviceCapabilities {
public:
    // The built-in defaults.
    KTAVDeviceCapabilitiesVideoCapture();
    KTAVDeviceCapabilitiesVideoCapture(const KTAVDeviceCapabilitiesVideoCapture&) = default;
    KTAVDeviceCapabilitiesVideoCapture& operator=(const KTAVDeviceCapabilitiesVideoCapture&) = default;
    ~KTAVDeviceCapabilitiesVideoCapture() override;

    // Fills the record from one entry object; every member it lacks (or has
    // with another type) takes the value of defaults, except the firmware
    // parts and the two resolution sets, which take nothing from it.
    void ParseEntry(const nlohmann::json& entry, const KTAVDeviceCapabilitiesVideoCapture& defaults);

    // Whether the part's image is newer than the running version. Nothing
    // in the system asks.
    bool IsFirmwareUpdateAvailable(const KTAVFirmwareVersion& running, int part, bool hidden) const;
    // Whether the running MCU version is below the minimum for HDR while the
    // MCU image reaches it. Nothing in the system asks.
    bool RequiresFirmwareUpdateForHDR(int64_t runningMCUVersion) const;

    int32_t mFamily = 0;
    std::array<KTAVFirmwareEntry, 4> mFirmware;
    std::string mDefaultEDID;
    bool mSupportsCustomEDID = false;
    bool mSupportsEDIDMode = false;
    bool mSupportsVideoColorRange = false;
    bool mSupportsPictureSettings = false;
    bool mSupportsHDRAsInput = false;
    bool mSupportsHDRTonemapping = false;
    bool mSupportsHDRRecording = false;
    bool mSupports10BitVideo = false;
    bool mAllowHDRModeChange = false;
    int64_t mMinimumFirmwareMCUForHDR = 0;
    int64_t mAvailableAudioInputs = 0;
    int64_t mAudioLatency100ns = 0;
    int64_t mStartDelayMs = 0;
    KTAVResolutionSet mMaxResolutions;
    KTAVResolutionSet mResolutionBlacklist;
    bool mHideEDIDMode = false;
    bool mHideDisplayEDID = false;
    KTAVFourCC mPreferredColorSpace = KTAVMakeFourCC("NV12");
    int64_t mUpdateReappearanceIntervalSeconds = 0;
    bool mSupportsMultipleFirmwareUpdates = false;
    int64_t mIntervalHDRHysteresisMs = -1;
};

using KTAVDeviceCapabilitiesVideoCapturePtr = std::shared_ptr<KTAVDeviceCapabilitiesVideoCapture>;
