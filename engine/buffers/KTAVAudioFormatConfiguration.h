#pragma once

#include "engine/buffers/KTAVAudioFormat.h"
#include "engine/core/KTAVJSONSerializationInterface.h"

#include <string>

// An audio format as a settings record: JSON with the members "sampleRateHz",
// "numChannels", "sampleType", "channelMask" and the explanatory
// "sampleTypeInfo". The planar flag is not stored.
class KTAVAudioFormatConfiguration : public KTAVAudioFormat, public KTAVJSONSerializationInterface {
public:
    // No rate, no channels, no sample type.
    KTAVAudioFormatConfiguration();
    explicit KTAVAudioFormatConfiguration(const KTAVAudioFormat& format);
    ~KTAVAudioFormatConfiguration() override = default;

    // Compact JSON, members sorted by key.
    std::string ToJSON() const override;
    // Reads the members leniently (missing ones read 0); a sample type other
    // than 1 or 2 is stored as 0. ErrInvalidParameter when reading fails.
    KTAVResult FromJSON(const std::string& text) override;
};
