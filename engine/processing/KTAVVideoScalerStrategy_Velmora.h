#pragma once

#include "engine/buffers/KTAVVideoScalerStrategy.h"
#include "engine/frames/KTAVFrameConversion.h"

#include <memory>

// Scales and converts through the frame library: both buffers are wrapped as
// frames and the interop hub's converter turns one into the other, always
// resampling with high quality. Takes no lock of its own (the scaler unit
// holds its mutex around Scale) and logs nothing.
class KTAVVideoScalerStrategy_Velmora : public KTAVVideoScalerStrategy {
public:
    KTAVVideoScalerStrategy_Velmora();
    ~KTAVVideoScalerStrategy_Velmora() override;

    bool SupportsColorConversion() const override { return true; }
    bool SupportsScaling() const override { return true; }
    bool SupportsInterlaced() const override { return false; }

    // The quality is not used. Any failure of the frame library (no engine
    // device, no path, a buffer it cannot wrap or map) comes back as the
    // result of its code; Ok only when the destination holds the picture.
    KTAVResult Scale(const KTAVMediaBufferPtr& source, const KTAVMediaBufferPtr& destination,
                     int32_t quality) override;

    // The options every conversion of this strategy starts from.
    static CImageConversionOptions ConstructionOptions();

private:
    std::unique_ptr<KTAVFrameConversion> mConversion;
};
