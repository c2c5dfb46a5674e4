#pragma once

#include "engine/core/KTAVJSONSerializationInterface.h"

#include <cstdint>
#include <string>

// Encoder families, by the number the selector stores.
enum class KTAVVideoEncoderType : int32_t {
    Unknown,
    x264,
    Intel,
    AMD,
    NVIDIA,
    LumicapOspreySPlus, // the encoder on board the maker's capture device
    VideoToolbox,
    NVIDIA_NEW,
};

// Which encoder family records, and on which GPU.
class KTAVVideoEncoderSelector : public KTAVJSONSerializationInterface {
public:
    std::string ToJSON() const override;
    // "encoderType" and "encoderGpuId" only when 0 or more. Always 1.
    KTAVResult FromJSON(const std::string& text) override;

    // "Encoder type x264 (1), GPU ID 0, automatic selection: 1"
    std::string ToString() const;

    bool operator==(const KTAVVideoEncoderSelector& other) const;
    bool operator!=(const KTAVVideoEncoderSelector& other) const { return !(*this == other); }

    // 0 Unknown, 1 x264, 2 Intel, 3 AMD, 4 NVIDIA, 5 LumicapOspreySPlus, 6 VideoToolbox, 7 NVIDIA_NEW.
    int32_t mEncoderType = 0;
    bool mAutomatic = false;
    // All ones: no GPU chosen.
    uint64_t mGPUID = UINT64_MAX;
};
