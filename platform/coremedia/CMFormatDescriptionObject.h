#pragma once

#include "platform/corefoundation/CFObject.h"
#include "platform/coremedia/CMFormatDescription.h"

#include <cstdint>
#include <vector>

// A video format description; immutable once made.
class CMFormatDescriptionObject : public CFObject {
public:
    using Bytes = std::vector<uint8_t>;

    CMFormatDescriptionObject(CMVideoCodecType codec, CMVideoDimensions dimensions, std::vector<Bytes> parameterSets,
                              int nalUnitHeaderLength)
        : mCodec(codec), mDimensions(dimensions), mParameterSets(std::move(parameterSets)),
          mNalUnitHeaderLength(nalUnitHeaderLength)
    {
    }

    CFTypeID GetTypeID() const override { return CMFormatDescriptionGetTypeID(); }
    bool Equals(const CFObject& other) const override;

    CMVideoCodecType GetCodec() const { return mCodec; }
    CMVideoDimensions GetDimensions() const { return mDimensions; }
    const std::vector<Bytes>& GetParameterSets() const { return mParameterSets; }
    int GetNalUnitHeaderLength() const { return mNalUnitHeaderLength; }

private:
    const CMVideoCodecType mCodec;
    const CMVideoDimensions mDimensions;
    const std::vector<Bytes> mParameterSets;
    const int mNalUnitHeaderLength;
};
