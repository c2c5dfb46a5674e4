/*
 * Translates between vendor encoder types and GPU kinds by explicit switches. A cast would not do,
 * because the numberings differ: NVIDIA is encoder type 4 but GPU kind 2.
 */
#include "engine/manager/KTAVGPUVendorEncoderTypes.h"

#include "engine/buffers/KTAVGPUKind.h"
#include "engine/settings/KTAVVideoEncoderSelector.h"

namespace {

// The callers pass plain integers, so the enum values are turned into int32_t constants that can
// serve as case labels.
constexpr int32_t kIntel = static_cast<int32_t>(KTAVVideoEncoderType::Intel);
constexpr int32_t kAMD = static_cast<int32_t>(KTAVVideoEncoderType::AMD);
constexpr int32_t kNVIDIA = static_cast<int32_t>(KTAVVideoEncoderType::NVIDIA);

} // namespace

bool IsGPUVendorEncoderType(int32_t encoderType)
{
    return encoderType == kIntel || encoderType == kAMD || encoderType == kNVIDIA;
}

int32_t GPUVendorForEncoderType(int32_t encoderType)
{
    switch (encoderType) {
    case kIntel:
        return KTAVGPUKindIntel;
    case kAMD:
        return KTAVGPUKindAMD;
    case kNVIDIA:
        return KTAVGPUKindNVIDIA;
    // Zero stands for no vendor in both directions, so callers must test for it before using the
    // answer.
    default:
        return 0;
    }
}

int32_t EncoderTypeForGPUVendor(int32_t gpuKind)
{
    switch (gpuKind) {
    case KTAVGPUKindIntel:
        return kIntel;
    case KTAVGPUKindNVIDIA:
        return kNVIDIA;
    case KTAVGPUKindAMD:
        return kAMD;
    default:
        return 0;
    }
}
