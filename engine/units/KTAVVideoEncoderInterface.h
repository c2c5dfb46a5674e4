#pragma once

#include "engine/core/KTAVResult.h"
#include "engine/settings/KTAVVideoEncoderConfiguration.h"

#include <cstdint>

// What the unit factories and the manager's lookups and encoder list know of
// a video encoder (a filter of filter type 5): its encoder type, its
// capability flags and its check of a configuration. KTAVVideoEncoder, above
// the units in engine/codecs, implements it, so the lookups reach an encoder
// by a dynamic cast to this without including the codecs.
class KTAVVideoEncoderInterface {
public:
    virtual ~KTAVVideoEncoderInterface() = default;

    // 1 x264, 6 VideoToolbox (the names of KTAVVideoEncoderType).
    virtual int32_t GetEncoderType() const = 0;
    // The resolution and codec bits of the encoder for a codec (1 H.264, 2 HEVC).
    virtual int64_t GetCapabilityFlags(int32_t codec) = 0;
    // The configuration the encoder would serve for a request, and the mask
    // of the requested fields it keeps.
    virtual KTAVResult CheckConfiguration(const KTAVVideoEncoderConfiguration& requested,
                                          KTAVVideoEncoderConfiguration& out, int64_t& grantedFields) = 0;
    // The configuration the encoder would use for a request, with every
    // field granted before the check: Ok or OkButIncomplete when usable.
    virtual KTAVResult TestConfiguration(const KTAVVideoEncoderConfiguration& requested,
                                         KTAVVideoEncoderConfiguration& out, int64_t& grantedFields) = 0;
};
