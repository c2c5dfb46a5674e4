#pragma once

#include <cstdint>

#include "portable-core/imageconversion/CImageBufferSpec.h"
#include "portable-core/imageconversion/CImageConversionOptions.h"
#include "portable-core/imageconversion/CImageRect.h"
#include "portable-core/imageconversion/converter/QVBasicConverterSet.h"
#include "portable-core/logging/CRelayLogger.h"

// The search for the kernel of one conversion, run on the caller's stack by
// its constructor: it settles what the conversion needs (colour matrix, slow
// memory, rotation), applies field dropping and overscan to the source,
// resolves the scaling mode and the target rectangle, scans the registry
// (relaxing the request where the options allow), falls back on the identity,
// resample and rotate sets between equal formats, and crops the destination
// to the target. Never throws; failure is mFound false.
class QVBasicConverterSearch {
public:
    // checkPointers: true for a real conversion (planes must be present;
    // impossible geometry is logged), false for a traits-only query. The
    // target rectangle, when asked, receives the destination target as the
    // crop placed it (left and top aligned down, size kept).
    QVBasicConverterSearch(const CImageBufferSpec& source, const CImageBufferSpec& destination,
                           const CImageConversionOptions& options, const CRelayLoggerPtr& logger, bool checkPointers,
                           CImageRect* targetRect);

    CImageBufferSpec mSource;
    CImageBufferSpec mDest;
    int32_t mScalingMode = 0;
    bool mFound = false;
    QVBasicConverterSet mSet;
    // The capabilities that came with the chosen set, and what was asked.
    int32_t mFunctionFlags = 0;
    int32_t mRequestedFlags = 0;

    // Whether the source's top field was dropped (its planes then start one
    // row of the caller's buffer further down).
    bool mTopFieldDropped = false;
};
