#pragma once

#include "engine/buffers/KTAVVideoScalerStrategy.h"
#include "platform/mainconcept/UCCColorspace.h"

// Scales and converts the FourCC in one step through the colour-space
// transform; takes interlaced pictures. One transform handle serves every
// picture of the strategy's life.
class KTAVVideoScalerStrategy_MainConcept : public KTAVVideoScalerStrategy {
public:
    KTAVVideoScalerStrategy_MainConcept();
    ~KTAVVideoScalerStrategy_MainConcept() override;

    bool SupportsColorConversion() const override { return true; }
    bool SupportsScaling() const override { return true; }
    bool SupportsInterlaced() const override { return true; }

    // ErrNullPointer for an empty buffer, ErrNotInitialized without a
    // transform handle, a failed lock's result, or the transform's answer
    // (ErrInsufficientMemory, ErrInvalidParameter, ErrUnknown).
    KTAVResult Scale(const KTAVMediaBufferPtr& source, const KTAVMediaBufferPtr& destination,
                     int32_t quality) override;

private:
    UCCHandle mHandle = nullptr;
};
