/*
 * Compares, hashes and transposes the geometry head of an image. Matches is the loose comparison
 * with wildcards, while IsEqual compares every field, and GetHash adds up the same fields that
 * IsEqual reads.
 */
#include "portable-core/imageconversion/CImageGeometry.h"

#include <bit>

bool CImageGeometry::Matches(const CImageGeometry& other) const
{
    if (!(mOverscan == other.mOverscan))
        return false;
    // A forced size of 0 on either side is a wildcard: 0 matches 1920, but 1920 does not match
    // 1936.
    if (mForcedAllocWidth && other.mForcedAllocWidth && mForcedAllocWidth != other.mForcedAllocWidth)
        return false;
    if (mForcedAllocHeight && other.mForcedAllocHeight && mForcedAllocHeight != other.mForcedAllocHeight)
        return false;
    // The mask leaves out bits 8 to 15, the reserved byte.
    if (((GetModeWord() ^ other.GetModeWord()) & 0xFFFF00FFu) != 0)
        return false;
    return CColorSpec::Matches(mColorSpec, other.mColorSpec);
}

bool CImageGeometry::IsEqual(const CImageGeometry& other) const
{
    return mOverscan == other.mOverscan && mForcedAllocWidth == other.mForcedAllocWidth &&
           mForcedAllocHeight == other.mForcedAllocHeight && mColorSpec == other.mColorSpec &&
           GetModeWord() == other.GetModeWord();
}

uint32_t CImageGeometry::GetHash() const
{
    return mOverscan.GetHash() + std::rotl(static_cast<uint32_t>(mForcedAllocWidth), 6) +
           std::rotl(static_cast<uint32_t>(mForcedAllocHeight), 9) + mColorSpec.GetWord() + GetModeWord();
}

void CImageGeometry::CopyTransposed(CImageGeometry& destination, const CImageGeometry& source, bool transpose)
{
    // The fields are read into locals first, so destination and source may be the same object.
    const CImageRect overscan = source.mOverscan;
    const int32_t forcedWidth = source.mForcedAllocWidth;
    const int32_t forcedHeight = source.mForcedAllocHeight;
    if (transpose) {
        // Margins {1, 2, 3, 4} become {2, 1, 4, 3}.
        destination.mOverscan = {overscan.mTop, overscan.mLeft, overscan.mBottom, overscan.mRight};
        destination.mForcedAllocWidth = forcedHeight;
        destination.mForcedAllocHeight = forcedWidth;
    } else {
        destination.mOverscan = overscan;
        destination.mForcedAllocWidth = forcedWidth;
        destination.mForcedAllocHeight = forcedHeight;
    }
}
