#pragma once

#include "engine/core/KTAVJSONSerializationInterface.h"

#include <cstdint>
#include <string>

// Names one source by its device type, usage type and device path.
class KTAVSourceSelector : public KTAVJSONSerializationInterface {
public:
    std::string ToJSON() const override;
    // Negative types are ignored. Always 1.
    KTAVResult FromJSON(const std::string& text) override;

    bool operator==(const KTAVSourceSelector& other) const;
    bool operator!=(const KTAVSourceSelector& other) const { return !(*this == other); }

    int32_t sourceDeviceType = 1;
    int32_t sourceUsageType = 1;
    std::string sourceDevicePath;
};
