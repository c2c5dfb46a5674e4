#include "engine/codecs/KTAVVideoEncoder.h"

KTAVVideoEncoder::KTAVVideoEncoder(const std::string& friendlyName, const KVCMap* properties,
                                   const KTAVFilterCreationDescriptor& descriptor, int32_t encoderType,
                                   uint8_t encoderFlag, int numInputPins, int numOutputPins)
    : KTAVFilter(friendlyName, properties, descriptor, numInputPins, numOutputPins),
      mEncoderType(encoderType),
      mEncoderFlag(encoderFlag)
{
}

KTAVVideoEncoder::~KTAVVideoEncoder() = default;

int32_t KTAVVideoEncoder::GetEncoderType() const
{
    return mEncoderType;
}
