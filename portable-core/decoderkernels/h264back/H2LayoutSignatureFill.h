#pragma once

#include "portable-core/decoderkernels/h264common/H2BackParams.h"
#include "portable-core/decoderkernels/h264common/H2LayoutSignatureWords.h"

#include <cstdint>

// Writes the count and the layout list that the three back-end units report.
// The records the back end declares must have the sizes the list names.
inline void H2LayoutSignatureFill(uint32_t* out)
{
    static_assert(kH2LayoutSignature[2] == sizeof(H2BackWeightSet));
    static_assert(kH2LayoutSignature[5] == sizeof(H2BackMotionRecord));
    static_assert(kH2LayoutSignature[8] == sizeof(H2BackWeightEntry));
    static_assert(kH2LayoutSignature[11] == sizeof(H2BackMbRecord));
    static_assert(kH2LayoutSignature[12] == kH2RecordShortSlots * kH2RecordSlotBytes);
    static_assert(kH2LayoutSignature[14] == sizeof(H2BackPlaneSet));
    static_assert(kH2LayoutSignature[15] == sizeof(H2BackPicture));
    static_assert(kH2LayoutSignature[17] == sizeof(H2BackParams));
    out[0] = kH2LayoutSignatureCount;
    for (uint32_t i = 0; i < kH2LayoutSignatureCount; ++i)
        out[1 + i] = kH2LayoutSignature[i];
}
