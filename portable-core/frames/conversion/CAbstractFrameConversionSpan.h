#pragma once

#include <cstdint>

#include "portable-core/frames/core/CAbstractFrameSubtype.h"
#include "portable-core/frames/core/CAbstractFrameType.h"
#include "portable-core/imageconversion/CImageFormat.h"

class CAbstractFrameConversion;

// The working list of a conversion search: the intermediate frame kinds and
// pixel formats it tries, at most 16 of each, none twice.
struct CAbstractFrameConversionSpan {
    static constexpr int32_t kMaxEntries = 16;

    const CAbstractFrameConversion* mConversion = nullptr;
    CAbstractFrameType mKindTypes[kMaxEntries] = {};
    CAbstractFrameSubtype mKindSubtypes[kMaxEntries] = {};
    CImageFormat mFormats[kMaxEntries] = {};
    int32_t mKindCount = 0;
    int32_t mFormatCount = 0;
    // The conversion's two adapters are different GPUs.
    bool mAdaptersMismatched = false;

    // Nothing when the list is full or already holds the pair.
    static void AddIntermediateKind(CAbstractFrameConversionSpan& span, const CAbstractFrameType& type,
                                    const CAbstractFrameSubtype& subtype);
    // Nothing when the list is full or already holds the format and order.
    static void AddIntermediateFormat(CAbstractFrameConversionSpan& span, const CImageFormat& format);
};
