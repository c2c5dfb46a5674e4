#pragma once

#include "engine/buffers/KTAVToneMappingParameters.h"

#include <optional>

class KTAVGPUMetal;

// What tests can read of a Metal GPU object.
class KTAVGPUMetalTesting {
public:
    // The parameters the GPU object's last HDR-to-SDR copy was given; none
    // before the first.
    static std::optional<KTAVToneMappingParameters> GetLastToneMappingParameters(const KTAVGPUMetal& gpu);
};
