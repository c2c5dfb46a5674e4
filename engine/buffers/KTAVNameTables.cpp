/*
 * Looks up display names by code, and a codec's code by name, in one flat array where each group
 * starts at its own base. A code or name without an entry raises an assertion before the fallback
 * is returned.
 */
#include "engine/buffers/KTAVNameTables.h"

#include "portable-core/base/KTAVAssertionFailed.h"

namespace {

// One table: source types 0-13, codecs 14-17, encoder types 18-24. Source
// types 5, 10 and 11 hold a placeholder that the lookup never returns.
constexpr const char* kNames[25] = {
    "Unknown", "AVTestGenerator", "AudioDevice", "AudioDeviceDefault", "AudioLoopbackDevice",
    "Unknown", "AudioTestGenerator", "VideoTestGenerator", "D3DCapture", "VideoCaptureDshow",
    "Unknown", "Unknown", "FilePlayer", "VirtualCapture",
    "None", "H264", "HEVC", "Auto",
    "<unknown>", "x264", "Intel", "AMD", "NVIDIA", "Lumicap OspreyS+", "VideoToolbox",
};
// Bases and counts must follow the order of kNames: codec 2 reads entry 16, "HEVC", and encoder
// type 4 reads entry 22, "NVIDIA".
constexpr int kCodecBase = 14;
constexpr uint32_t kCodecCount = 4;
constexpr int kEncoderBase = 18;
constexpr uint32_t kEncoderCount = 7;
constexpr const char* kUnknown = "(Unknown)";

} // namespace

const char* KTAVGetSourceTypeName(int32_t sourceType)
{
    // Code 0 is a real entry and gives "Unknown" without an assertion.
    if (sourceType >= 0 && sourceType < 14 && sourceType != 5 && sourceType != 10 && sourceType != 11)
        return kNames[sourceType];
    KTAVAssertionFailed();
    return kUnknown;
}

std::string KTAVGetVideoCodecName(int32_t codec)
{
    // The unsigned cast turns a negative code into a huge one, so a single comparison rejects both
    // ends.
    if (static_cast<uint32_t>(codec) < kCodecCount)
        return kNames[kCodecBase + codec];
    KTAVAssertionFailed();
    return kUnknown;
}

int32_t KTAVGetVideoCodecFromName(const std::string& name)
{
    for (uint32_t codec = 0; codec < kCodecCount; ++codec) {
        if (name == kNames[kCodecBase + codec])
            return static_cast<int32_t>(codec);
    }
    // The 0 returned here equals the code of "None", so the result alone does not show that the
    // lookup failed.
    KTAVAssertionFailed();
    return 0;
}

std::string KTAVGetVideoEncoderTypeName(int32_t encoderType)
{
    if (static_cast<uint32_t>(encoderType) < kEncoderCount)
        return kNames[kEncoderBase + encoderType];
    KTAVAssertionFailed();
    return kUnknown;
}
