#pragma once

#include "engine/units/KTAVFilter.h"
#include "engine/units/KTAVVideoEncoderTypeInterface.h"

#include <cstdint>
#include <string>

// The base of the video encoder units: filters of filter type 5 that know
// their encoder type (1 x264, 6 VideoToolbox) and keep the encoder flag
// they were made with. The units and the manager's lookups know it by its
// KTAVVideoEncoderTypeInterface.
class KTAVVideoEncoder : public KTAVFilter, public KTAVVideoEncoderTypeInterface {
public:
    KTAVVideoEncoder(const std::string& friendlyName, const KVCMap* properties,
                     const KTAVFilterCreationDescriptor& descriptor, int32_t encoderType, uint8_t encoderFlag,
                     int numInputPins = 1, int numOutputPins = 1);
    ~KTAVVideoEncoder() override;

    int32_t GetEncoderType() const override;
    uint8_t GetEncoderFlag() const { return mEncoderFlag; }

private:
    const int32_t mEncoderType;
    const uint8_t mEncoderFlag;
};
