#pragma once

#include <cstdint>

// What the unit factories and the manager's lookups know of a video encoder
// (a filter of filter type 5): its encoder type. KTAVVideoEncoder, above the
// units in engine/codecs, implements it, so the lookups reach an encoder by
// a dynamic cast to this without including the codecs.
class KTAVVideoEncoderTypeInterface {
public:
    virtual ~KTAVVideoEncoderTypeInterface() = default;

    // 1 x264, 6 VideoToolbox (the names of KTAVVideoEncoderType).
    virtual int32_t GetEncoderType() const = 0;
};
