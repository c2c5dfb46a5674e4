#pragma once

#include <cstdint>

// The algorithm of a video scaler; a source's scaler takes the engine
// settings' "sourceVideoScaler".
enum KTAVVideoScalerAlgorithm : int32_t {
    KTAVVideoScalerAlgorithmUnknown = -1,
    KTAVVideoScalerAlgorithmMainConcept = 0,
    KTAVVideoScalerAlgorithmMainConceptSRScaler = 1,
    KTAVVideoScalerAlgorithmVelmora = 2,
    KTAVVideoScalerAlgorithmIntelVPPSoftware = 3,
};
