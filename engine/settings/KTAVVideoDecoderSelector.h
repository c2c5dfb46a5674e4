#pragma once

#include "engine/core/KTAVJSONSerializationInterface.h"

#include <cstdint>
#include <string>

// The video decoder per codec: 0 Unknown, 1 MainConcept, 2 Intel, 3 NVIDIA, 4 AMD, 5 LAV.
class KTAVVideoDecoderSelector : public KTAVJSONSerializationInterface {
public:
    std::string ToJSON() const override;
    // Negative decoder types are ignored. Always 1.
    KTAVResult FromJSON(const std::string& text) override;

    bool operator==(const KTAVVideoDecoderSelector& other) const;
    bool operator!=(const KTAVVideoDecoderSelector& other) const { return !(*this == other); }

    int32_t decoderTypeH264 = 0;
    bool decoderAutomaticH264 = false;
    int32_t decoderTypeHEVC = 0;
    bool decoderAutomaticHEVC = false;
};
