/*
 * Appends to a search's working lists without duplicates, each count being the length of the
 * filled front part of its arrays. A full list drops further entries silently, so earlier
 * additions win.
 */
#include "portable-core/frames/conversion/CAbstractFrameConversionSpan.h"

void CAbstractFrameConversionSpan::AddIntermediateKind(CAbstractFrameConversionSpan& span,
                                                       const CAbstractFrameType& type,
                                                       const CAbstractFrameSubtype& subtype)
{
    // With 16 entries the last valid index is 15, so a count of 16 is refused, as is a negative
    // one.
    if (span.mKindCount < 0 || span.mKindCount >= kMaxEntries)
        return;
    for (int32_t i = 0; i < span.mKindCount; ++i)
        if (span.mKindTypes[i] == type && span.mKindSubtypes[i] == subtype)
            return;
    span.mKindTypes[span.mKindCount] = type;
    span.mKindSubtypes[span.mKindCount] = subtype;
    ++span.mKindCount;
}

void CAbstractFrameConversionSpan::AddIntermediateFormat(CAbstractFrameConversionSpan& span,
                                                         const CImageFormat& format)
{
    if (span.mFormatCount < 0 || span.mFormatCount >= kMaxEntries)
        return;
    for (int32_t i = 0; i < span.mFormatCount; ++i)
        if (span.mFormats[i] == format)
            return;
    span.mFormats[span.mFormatCount] = format;
    ++span.mFormatCount;
}
