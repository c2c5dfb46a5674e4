#pragma once

#include "engine/core/KTAVJSONSerializationInterface.h"

#include <cstdint>
#include <string>

// The NDI relay output's limits. A new record is off; a member missing from
// JSON text takes the "on" defaults instead (enabled, GPU conversion).
class KTAVCorvaneSettings : public KTAVJSONSerializationInterface {
public:
    // Indented text (four blanks).
    std::string ToJSON() const override;
    // Text that is not a JSON object reads as {}. Always 1.
    KTAVResult FromJSON(const std::string& text) override;

    bool operator==(const KTAVCorvaneSettings& other) const;
    bool operator!=(const KTAVCorvaneSettings& other) const { return !(*this == other); }

    bool enabled = false;
    int32_t maxResolutionWidth = 1920;
    int32_t maxResolutionHeight = 1080;
    double maxFramerateFps = 60.0;
    bool useGPUConversion = false;
};
