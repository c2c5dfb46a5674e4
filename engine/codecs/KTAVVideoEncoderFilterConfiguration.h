#pragma once

#include "engine/core/KTAVJSONSerializationInterface.h"

// The video encoders' debug switches, kept in a file named after the unit:
// so far only the on-GPU conversion to NV12, off by default.
class KTAVVideoEncoderFilterConfiguration : public KTAVJSONSerializationInterface {
public:
    // {"dbgOnGpuConversionToYUV": <switch>}, indented by 4 spaces.
    std::string ToJSON() const override;
    // The switch from "dbgOnGpuConversionToYUV" when that holds a boolean,
    // else off (also for text that does not parse). Always Ok.
    KTAVResult FromJSON(const std::string& text) override;

    bool mOnGPUConversionToYUV = false;
};
