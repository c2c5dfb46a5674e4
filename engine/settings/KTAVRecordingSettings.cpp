#include "engine/settings/KTAVRecordingSettings.h"

#include "engine/settings/KTAVSettingsJSON.h"

std::string KTAVRecordingSettings::ToJSON() const
{
    TJSON json;
    json.SetString("recordingFolder", mRecordingFolder);
    json.SetInt("thumbnailWidth", mThumbnailWidth);
    json.SetBool("enableGOPCache", mEnableGOPCache);
    json.SetDouble("recordingQuality", mRecordingQuality);
    return json.ToString(nullptr);
}

KTAVResult KTAVRecordingSettings::FromJSON(const std::string& text)
{
    const TJSON json(text);
    ReadJSONString(json, "recordingFolder", mRecordingFolder);
    ReadJSONInt(json, "thumbnailWidth", mThumbnailWidth);
    ReadJSONBool(json, "enableGOPCache", mEnableGOPCache);
    ReadJSONDouble(json, "recordingQuality", mRecordingQuality);
    return KTAVResult::Ok;
}

bool KTAVRecordingSettings::operator==(const KTAVRecordingSettings& other) const
{
    return mRecordingFolder == other.mRecordingFolder && mThumbnailWidth == other.mThumbnailWidth &&
           mEnableGOPCache == other.mEnableGOPCache && mRecordingQuality == other.mRecordingQuality;
}
