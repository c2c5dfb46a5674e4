#pragma once

#include "engine/buffers/KTAVVideoScalerStrategy.h"

// Scales within one FourCC through the image scaler; the output keeps the
// source's FourCC. Holds nothing between pictures.
class KTAVVideoScalerStrategy_MainConceptSRScaler : public KTAVVideoScalerStrategy {
public:
    KTAVVideoScalerStrategy_MainConceptSRScaler();

    bool SupportsScaling() const override { return true; }

    // ErrNullPointer for an empty buffer, a failed lock's result,
    // ErrVideoScaler when the scaler refuses the pictures.
    KTAVResult Scale(const KTAVMediaBufferPtr& source, const KTAVMediaBufferPtr& destination,
                     int32_t quality) override;
};
