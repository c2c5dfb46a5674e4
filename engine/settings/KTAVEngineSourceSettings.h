#pragma once

#include "engine/core/KTAVJSONSerializationInterface.h"
#include "engine/settings/KTAVEnginePictureSettings.h"

#include <cstdint>
#include <string>

// The options of one capture device, found by its device path. A new record
// holds the source defaults.
class KTAVEngineSourceSettings : public KTAVJSONSerializationInterface {
public:
    std::string ToJSON() const override;
    // Takes every key present and not null. Always 1.
    KTAVResult FromJSON(const std::string& text) override;

    bool operator==(const KTAVEngineSourceSettings& other) const;
    bool operator!=(const KTAVEngineSourceSettings& other) const { return !(*this == other); }

    std::string mID;
    bool mUseCustomEDID = false;
    std::string mCustomEDIDFilePath;
    int64_t mEDIDMode = 2;
    bool mEnableHDR = false;
    bool mAllowInterlacedFormats = true;
    int64_t mVideoColorRange = 0;
    KTAVEnginePictureSettings mPictureSettings;
    // Turn the device's own HDR tone mapping back on when it is closed.
    bool mActivate3rdPartyDeviceToneMapping = true;
    int64_t mAudioInput = 1;
    int64_t mAudioInputVolumeLineIn = 128;
    int64_t mAudioInputVolumeHDMI = 128;
    bool mAutomaticUSBPipeMode = true;
};
