#include "engine/settings/KTAVEngineSourceSettings.h"

#include "engine/settings/KTAVSettingsJSON.h"

std::string KTAVEngineSourceSettings::ToJSON() const
{
    TJSON json;
    json.SetString("id", mID);
    json.SetBool("useCustomEDID", mUseCustomEDID);
    json.SetString("customEDIDFilePath", mCustomEDIDFilePath);
    json.SetInt("edidMode", mEDIDMode);
    json.SetBool("enableHDR", mEnableHDR);
    json.SetBool("allowInterlacedFormats", mAllowInterlacedFormats);
    json.SetInt("videoColorRange", mVideoColorRange);
    json.SetInt("audioInput", mAudioInput);
    json.SetInt("audioInputVolumeLineIn", mAudioInputVolumeLineIn);
    json.SetInt("audioInputVolumeHDMI", mAudioInputVolumeHDMI);
    TJSON picture;
    picture.SetInt("pictureBrightness", mPictureSettings.mPictureBrightness);
    picture.SetInt("pictureContrast", mPictureSettings.mPictureContrast);
    picture.SetInt("pictureSaturation", mPictureSettings.mPictureSaturation);
    picture.SetInt("pictureHue", mPictureSettings.mPictureHue);
    json.SetMember("pictureSettings", picture);
    json.SetBool("activateDeviceHDRToneMappingOnClose", mActivate3rdPartyDeviceToneMapping);
    json.SetBool("automaticUSBPipeMode", mAutomaticUSBPipeMode);
    return json.ToString(nullptr);
}

KTAVResult KTAVEngineSourceSettings::FromJSON(const std::string& text)
{
    const TJSON json(text);
    ReadJSONString(json, "id", mID);
    ReadJSONBool(json, "useCustomEDID", mUseCustomEDID);
    ReadJSONString(json, "customEDIDFilePath", mCustomEDIDFilePath);
    ReadJSONInt(json, "edidMode", mEDIDMode);
    ReadJSONBool(json, "enableHDR", mEnableHDR);
    ReadJSONBool(json, "allowInterlacedFormats", mAllowInterlacedFormats);
    ReadJSONInt(json, "videoColorRange", mVideoColorRange);
    ReadJSONInt(json, "audioInput", mAudioInput);
    ReadJSONInt(json, "audioInputVolumeLineIn", mAudioInputVolumeLineIn);
    ReadJSONInt(json, "audioInputVolumeHDMI", mAudioInputVolumeHDMI);
    TJSON picture;
    if (ReadJSONMember(json, "pictureSettings", picture).Succeeded()) {
        ReadJSONInt(picture, "pictureBrightness", mPictureSettings.mPictureBrightness);
        ReadJSONInt(picture, "pictureContrast", mPictureSettings.mPictureContrast);
        ReadJSONInt(picture, "pictureSaturation", mPictureSettings.mPictureSaturation);
        ReadJSONInt(picture, "pictureHue", mPictureSettings.mPictureHue);
    }
    ReadJSONBool(json, "activateDeviceHDRToneMappingOnClose", mActivate3rdPartyDeviceToneMapping);
    ReadJSONBool(json, "automaticUSBPipeMode", mAutomaticUSBPipeMode);
    return KTAVResult::Ok;
}

bool KTAVEngineSourceSettings::operator==(const KTAVEngineSourceSettings& other) const
{
    return mID == other.mID && mUseCustomEDID == other.mUseCustomEDID &&
           mCustomEDIDFilePath == other.mCustomEDIDFilePath && mEDIDMode == other.mEDIDMode &&
           mEnableHDR == other.mEnableHDR && mAllowInterlacedFormats == other.mAllowInterlacedFormats &&
           mVideoColorRange == other.mVideoColorRange && mPictureSettings == other.mPictureSettings &&
           mActivate3rdPartyDeviceToneMapping == other.mActivate3rdPartyDeviceToneMapping &&
           mAudioInput == other.mAudioInput && mAudioInputVolumeLineIn == other.mAudioInputVolumeLineIn &&
           mAudioInputVolumeHDMI == other.mAudioInputVolumeHDMI && mAutomaticUSBPipeMode == other.mAutomaticUSBPipeMode;
}
