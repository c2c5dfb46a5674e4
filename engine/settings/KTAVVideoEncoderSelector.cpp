/*
 * Stores which encoder family and GPU are chosen, saves and loads the choice as JSON, compares it
 * and writes it as text.
 */
#include "engine/settings/KTAVVideoEncoderSelector.h"

#include "engine/buffers/KTAVNameTables.h"
#include "engine/settings/KTAVSettingsJSON.h"

#include <sstream>

std::string KTAVVideoEncoderSelector::ToJSON() const
{
    TJSON json;
    json.SetInt("encoderType", mEncoderType);
    json.SetString("encoderTypeInfo", "Unknown, x264, Intel, AMD, NVIDIA, LumicapOspreySPlus, VideoToolbox, NVIDIA_NEW");
    json.SetBool("encoderAutomatic", mAutomatic);
    // All ones turns into -1 here. FromJSON skips negative values, so reading that back keeps the
    // GPU the object already has instead of clearing it.
    json.SetInt("encoderGpuId", static_cast<int64_t>(mGPUID));
    return json.ToString(nullptr);
}

KTAVResult KTAVVideoEncoderSelector::FromJSON(const std::string& text)
{
    const TJSON json(text);
    int64_t type = -1;
    ReadJSONInt(json, "encoderType", type);
    // The upper bound keeps the cast from changing the number; numbers beyond the known families
    // are still taken.
    if (type >= 0 && type <= INT32_MAX)
        mEncoderType = static_cast<int32_t>(type);
    int64_t gpu = -1;
    ReadJSONInt(json, "encoderGpuId", gpu);
    if (gpu >= 0)
        mGPUID = static_cast<uint64_t>(gpu);
    ReadJSONBool(json, "encoderAutomatic", mAutomatic);
    return KTAVResult::Ok;
}

std::string KTAVVideoEncoderSelector::ToString() const
{
    std::ostringstream text;
    text << "Encoder type " << KTAVGetVideoEncoderTypeName(mEncoderType) << " (" << mEncoderType << ")"
         << ", GPU ID " << mGPUID << ", automatic selection: " << (mAutomatic ? "1" : "0");
    return text.str();
}

bool KTAVVideoEncoderSelector::operator==(const KTAVVideoEncoderSelector& other) const
{
    return mEncoderType == other.mEncoderType && mAutomatic == other.mAutomatic && mGPUID == other.mGPUID;
}
