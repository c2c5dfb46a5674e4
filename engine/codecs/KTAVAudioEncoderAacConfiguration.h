#pragma once

#include "engine/core/KTAVJSONSerializationInterface.h"

#include <cstdint>
#include <string>

// The AAC encoder's bit rate and sample rate, as the JSON object
// {"Bit rate (bps)": ..., "Sample rate (Hz)": ...}.
class KTAVAudioEncoderAacConfiguration : public KTAVJSONSerializationInterface {
public:
    ~KTAVAudioEncoderAacConfiguration() override = default;

    // Compact text, the two keys in this order.
    std::string ToJSON() const override;
    // Reads both keys, a missing one as 0; text that is not one JSON object
    // answers ErrInvalidParameter and changes nothing.
    KTAVResult FromJSON(const std::string& text) override;

    int64_t mBitRate = 320000;
    int64_t mSampleRate = 48000;
};
