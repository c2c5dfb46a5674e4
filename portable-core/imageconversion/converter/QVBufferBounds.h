#pragma once

#include <cstdint>

#include "portable-core/imageconversion/CImageRect.h"
#include "portable-core/imageconversion/CImageTraits.h"

class QVBasicConverterSearch;

// Whether what a kernel will read and write stays inside the planes of the
// caller's buffers as their traits size them: every row of the region within
// its plane's row (stride), the last chroma sample of an odd size included,
// and every row within the plane. Pure arithmetic on traits, so a
// traits-only query answers the same as a conversion.
class QVBufferBounds {
public:
    // The size a kernel writes for a source region of width x height in a
    // scaling mode (target: the destination target rectangle, which the
    // resampling modes fill).
    static void GetOutputSize(int32_t scalingMode, int32_t rotation, int32_t width, int32_t height,
                              const CImageRect& target, int32_t& outWidth, int32_t& outHeight);

    // The column the chosen kernel reads the source region from: the rotate
    // unit moves each plane from the picture's own first column, the other
    // kernels from that column lowered to the chroma pair.
    static int32_t GetSourceOriginX(const QVBasicConverterSearch& search);
    // The first plane of the caller's source that the searched source's
    // region leaves, or -1.
    static int FindSourcePlaneOutside(const CImageTraits& callerSource, const QVBasicConverterSearch& search);
    // The first plane of the caller's destination that the written target
    // leaves, or -1.
    static int FindDestinationPlaneOutside(const CImageTraits& callerDestination, const QVBasicConverterSearch& search,
                                           const CImageRect& target, int32_t outWidth, int32_t outHeight);
};
