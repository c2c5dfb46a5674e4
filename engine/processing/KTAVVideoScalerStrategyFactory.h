#pragma once

#include "engine/buffers/KTAVVideoScalerStrategy.h"

#include <cstdint>
#include <memory>

// Makes the video scaler's strategies for the layers below the processing
// units. Install puts it in place; the application (and a test that wants
// the engine's own strategies) calls it once at start-up. Algorithm 0 makes
// the colour-space transform, 1 the SR scaler; others make none.
class KTAVVideoScalerStrategyFactory {
public:
    static std::shared_ptr<KTAVVideoScalerStrategy> Create(int32_t algorithm);
    static void Install();
};
