/*
 * Derives an image's plane layout from its picture size, and compares, merges, transposes and
 * crops such records. A plane size is resolved in a fixed order: the forced size, then the stored
 * one, then DeriveWidth or DeriveHeight. The byte sizes, Matches, Override and CropToRect build on
 * that resolution, so a change there reaches all of them. Geometry mode and decoder overscan take
 * effect inside the derivation until BakeGeometry and ResolveDecoderOverscan fold them into plain
 * fields. CropToRect calls both and has to read the old layout first.
 */
#include "portable-core/imageconversion/CImageTraits.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "portable-core/imageconversion/GetAlignedPlaneRect.h"
#include "portable-core/imageconversion/TruncateToInt32.h"

namespace {

constexpr uint32_t kInvalidSize = 0xFFFFFFFF;
constexpr uint32_t kHorizontalAlignmentMask = 0xF;
constexpr uint32_t kVerticalAlignmentMask = 0xF0000;

// 2^bits + ((size - 1) & -2^bits): the size rounded up (0 stays 0), in
// wrapping 32-bit arithmetic like the rest of the layout.
int32_t PadToAlignment(int32_t size, uint32_t bits)
{
    // With 4 bits, 1080 gives 16 + (1079 & -16) = 16 + 1072 = 1088, and 1920 stays 1920. For 0 the
    // subtraction wraps and the addition wraps back to 0.
    const uint32_t alignment = 1u << (bits & 15);
    return static_cast<int32_t>(alignment + ((static_cast<uint32_t>(size) - 1) & (0u - alignment)));
}

bool IsValidPlane(int plane) { return plane >= 0 && plane < 4; }

}  // namespace

// Pads, trims and then halves, so padding and margins are still in full-resolution pixels when
// they are combined. Width 1920 with 4 alignment bits, margins of 40 on both sides and a
// half-width mode trims 32 per side: (1920 - 64) >> 1 = 928.
int32_t CImageTraits::DeriveWidth(bool roundTo32) const
{
    const int32_t padded = PadToAlignment(mWidth, mAlignmentBits);
    const int shift = mGeometry.HalvesWidth() ? 1 : 0;
    int64_t margin = 0;
    if (mFlags & kImageFlagDecoderOverscan) {
        // The step doubles when the width is halved, so the trimmed margin is still a multiple of
        // 16 after the shift.
        const int32_t step = -(16 << shift);
        const int32_t left = TruncateToInt32(mGeometry.mOverscan.mLeft) & step;
        // The alignment padding lies to the right of the picture and therefore counts towards the
        // right margin.
        const int32_t right =
            TruncateToInt32(static_cast<double>(static_cast<int64_t>(padded) - mWidth) + mGeometry.mOverscan.mRight) &
            step;
        // The smaller margin is taken off both sides, which keeps the trim symmetrical.
        margin = std::min(left, right);
    }
    int64_t width = (static_cast<int64_t>(padded) - 2 * margin) >> shift;
    if (roundTo32 && (mFlags & kImageFlagAlignTo64))
        width = (width + 31) & ~int64_t{31};
    return static_cast<int32_t>(width);
}

int32_t CImageTraits::DeriveHeight(bool spareRows) const
{
    // Height 1080 with 4 vertical bits pads to 1088. With margins of 20, the top gives 16 and the
    // bottom 8 + 20 = 28, cut to 16, so 1088 - 32 = 1056 rows remain before any halving.
    const int32_t padded = PadToAlignment(mHeight, mAlignmentBits >> 16);
    const int shift = mGeometry.HalvesHeight() ? 1 : 0;
    int64_t margin = 0;
    if (mFlags & kImageFlagDecoderOverscan) {
        const int32_t top = TruncateToInt32(mGeometry.mOverscan.mTop) & -16;
        const int32_t bottom = TruncateToInt32(static_cast<double>(static_cast<int64_t>(padded) - mHeight) +
                                               mGeometry.mOverscan.mBottom) &
                               -16;
        margin = std::min(top, bottom);
    }
    const int32_t height = static_cast<int32_t>((static_cast<int64_t>(padded) - 2 * margin) >> shift);
    // A height of 0 gets no spare rows, because FillUnspecified recognises an open height by a
    // derived 0.
    if (spareRows && height != 0)
        return static_cast<int32_t>(static_cast<uint32_t>(height) + 2);
    return height;
}

int32_t CImageTraits::GetPlaneAllocWidth(int plane) const
{
    if (mGeometry.mForcedAllocWidth != 0)
        return mGeometry.mForcedAllocWidth;
    // An index outside 0 to 3 skips the stored sizes and gets the derived length.
    if (IsValidPlane(plane) && mPlaneAllocWidth[plane] != 0)
        return mPlaneAllocWidth[plane];
    return DeriveWidth(true);
}

int32_t CImageTraits::GetPlaneAllocHeight(int plane) const
{
    if (mGeometry.mForcedAllocHeight != 0)
        return mGeometry.mForcedAllocHeight;
    if (IsValidPlane(plane) && mPlaneAllocHeight[plane] != 0)
        return mPlaneAllocHeight[plane];
    return DeriveHeight(true);
}

// The picture size leaves out the rounding to 32 and the spare rows, which belong to the buffer
// only.
int32_t CImageTraits::GetEffectiveWidth() const { return DeriveWidth(false); }

int32_t CImageTraits::GetEffectiveHeight() const { return DeriveHeight(false); }

CImageRect CImageTraits::GetPlaneAllocRect(int plane) const
{
    return {0, 0, static_cast<double>(GetPlaneAllocWidth(plane)), static_cast<double>(GetPlaneAllocHeight(plane))};
}

uint32_t CImageTraits::GetAlphaLevel() const
{
    const int bits = GetBitsPerComponent(mFormat.mPixelFormat, 0);
    if (bits <= 0)
        return 0;
    // For 8-bit components a level of 0x8000 becomes 0x80. The limit of 16 keeps the shift from
    // going negative for wider components.
    return ((mFlags >> kImageFlagAlphaShift) & 0xFFFF) >> (16 - std::min(bits, 16));
}

int64_t CImageTraits::GetPlaneRowBytes(int plane, int extraColumns) const
{
    const int64_t columns = static_cast<int64_t>(extraColumns) + GetPlaneAllocWidth(plane);
    // Extra columns are added before the shift, so they too count in full-resolution pixels: 1920
    // + 64 columns with a shift of 1 give 992 elements.
    return (columns >> GetHorizontalShift(mFormat.mPixelFormat, plane)) *
           GetBytesPerElement(mFormat.mPixelFormat, plane);
}

int64_t CImageTraits::GetPlaneRowCount(int plane, int extraRows) const
{
    const int64_t rows = static_cast<int64_t>(extraRows) + GetPlaneAllocHeight(plane);
    // Bit 1 of the subsampling bits is the vertical shift, so a plane with it set has half the
    // rows.
    return rows >> ((GetSubsamplingBits(mFormat.mPixelFormat, plane) >> 1) & 1);
}

int64_t CImageTraits::GetPlaneByteSize(int plane, int extraRows, int extraColumns) const
{
    const int64_t rowBytes = GetPlaneRowBytes(plane, extraColumns);
    const int64_t rows = GetPlaneRowCount(plane, extraRows);
    // Checked before multiplying, since two negative factors would give a positive size.
    if (rowBytes < 0 || rows < 0)
        return -1;
    return rowBytes * rows;
}

uint32_t CImageTraits::GetAdjacentAllocationSize(int alignmentBits, int extraRows, int extraColumns,
                                                 uint32_t* planeOffsets) const
{
    const int planeCount = GetPlaneCount(mFormat.mPixelFormat);
    // A mask for rounding up: 8 bits give 255, and a plane of 1000 bytes then takes (1000 + 255) &
    // ~255 = 1024.
    const uint64_t roundBy = (uint64_t{1} << std::clamp(alignmentBits, 0, 31)) - 1;
    bool used[4] = {};
    uint32_t offsets[4] = {};
    uint64_t total = 0;
    for (int i = 0; i < planeCount; ++i) {
        const int plane = GetComponentOrderDigit(mFormat.mComponentOrder, i);
        // The order has to name each plane exactly once; a digit beyond the plane count or a
        // repeated one makes it invalid.
        if (plane >= planeCount || used[plane])
            return kInvalidSize;
        used[plane] = true;
        const int64_t size = GetPlaneByteSize(plane, extraRows, extraColumns);
        if (size < 0 || size > kInvalidSize)
            return kInvalidSize;
        offsets[plane] = static_cast<uint32_t>(total);
        total += (static_cast<uint64_t>(size) + roundBy) & ~roundBy;
        // The total has to stay below 0xFFFFFFFF, as that value is the failure result. The 64-bit
        // sum cannot wrap before this test.
        if (total >= kInvalidSize)
            return kInvalidSize;
    }
    // Offsets reach the caller only once every plane has fitted.
    if (planeOffsets)
        for (int plane = 0; plane < planeCount; ++plane)
            planeOffsets[plane] = offsets[plane];
    return static_cast<uint32_t>(total);
}

bool CImageTraits::Matches(const CImageTraits& other, const CImageMatchRule& rule) const
{
    // These traits are a and other is b in each rule, so exchanging the two can change the answer.
    if (!EvaluateMatchRule(rule.mRules[0], mFormat.mPixelFormat, other.mFormat.mPixelFormat, kAnyFormat))
        return false;
    // A size is a wildcard only when width and height are both 0; 0 x 1080 is not empty and is
    // compared as it stands.
    const CImageRect size{0, 0, static_cast<double>(mWidth), static_cast<double>(mHeight)};
    const CImageRect otherSize{0, 0, static_cast<double>(other.mWidth), static_cast<double>(other.mHeight)};
    if (!EvaluateMatchRuleRect(rule.mRules[1], size, otherSize))
        return false;
    const int planeCount = GetPlaneCount(mFormat.mPixelFormat);
    // The resolved sizes are compared, so a derived row length of 1920 equals a stored one.
    for (int plane = 0; plane < planeCount; ++plane)
        if (!EvaluateMatchRuleRect(rule.mRules[2], GetPlaneAllocRect(plane), other.GetPlaneAllocRect(plane)))
            return false;
    if (!EvaluateMatchRuleReal(rule.mRules[0], mPixelAspectRatio, other.mPixelAspectRatio, 0))
        return false;
    const int32_t format = mFormat.mPixelFormat;
    const bool alphaCounts = format == kARGB || format == kBGRA || format == kRGBA || format == kRGBA64;
    // Both masks drop bits 0 and 2, decoder overscan and slow memory. The second also drops bits 8
    // to 23, so the alpha level counts only for the four formats above.
    const uint32_t flagMask = alphaCounts ? 0xFFFFFFFAu : 0xFF0000FAu;
    if (((mFlags ^ other.mFlags) & flagMask) != 0)
        return false;
    if (!(mDeinterlace == other.mDeinterlace))
        return false;
    return mGeometry.Matches(other.mGeometry);
}

bool CImageTraits::IsEqual(const CImageTraits& other) const
{
    if (!mGeometry.IsEqual(other.mGeometry) || mFormat.mPixelFormat != other.mFormat.mPixelFormat ||
        mWidth != other.mWidth || mHeight != other.mHeight || mFlags != other.mFlags ||
        !(mDeinterlace == other.mDeinterlace) || mPixelAspectRatio != other.mPixelAspectRatio ||
        mAlignmentBits != other.mAlignmentBits)
        return false;
    const int planeCount = GetPlaneCount(mFormat.mPixelFormat);
    // Stored sizes are compared here, unlike in Matches: a stored 1920 differs from a 0 that
    // derives to 1920.
    for (int plane = 0; plane < planeCount; ++plane)
        if (mPlaneAllocWidth[plane] != other.mPlaneAllocWidth[plane] ||
            mPlaneAllocHeight[plane] != other.mPlaneAllocHeight[plane])
            return false;
    return true;
}

uint32_t CImageTraits::GetHash() const
{
    const uint64_t ratioBits = std::bit_cast<uint64_t>(mPixelAspectRatio);
    uint32_t hash = mGeometry.GetHash();
    // Width and height are rotated by different amounts, so exchanging them normally changes the
    // sum, which wraps at 32 bits.
    hash += std::rotl(static_cast<uint32_t>(mWidth), 21);
    hash += std::rotl(static_cast<uint32_t>(mHeight), 23);
    hash += std::rotl(mFlags, 5);
    hash += std::rotl(mFormat.GetHash(), 2);
    hash += (static_cast<uint32_t>(mDeinterlace.mHDMode) << 7) ^ static_cast<uint32_t>(mDeinterlace.mSDMode) ^
            0x7E391ABDu;
    hash += std::rotl(static_cast<uint32_t>(ratioBits), 8);
    hash += std::rotl(static_cast<uint32_t>(ratioBits >> 32), 10);
    for (int plane = 0; plane < 4; ++plane) {
        hash += std::rotl(static_cast<uint32_t>(mPlaneAllocWidth[plane]), 7 + 3 * plane);
        hash += std::rotl(static_cast<uint32_t>(mPlaneAllocHeight[plane]), 8 + 3 * plane);
    }
    hash += std::rotl(mAlignmentBits, 26);
    return hash;
}

void CImageTraits::Override(const CImageTraits& other)
{
    if (other.mFormat.mPixelFormat != kAnyFormat)
        mFormat = other.mFormat;
    if (other.mWidth != 0)
        mWidth = other.mWidth;
    if (other.mHeight != 0)
        mHeight = other.mHeight;
    // Counted after the format has been taken over, so the loop covers the planes of the resulting
    // format.
    const int planeCount = GetPlaneCount(mFormat.mPixelFormat);
    for (int plane = 0; plane < planeCount; ++plane) {
        // This asks for the resolved length, so a length that other merely derives becomes a
        // stored one here.
        if (const int32_t width = other.GetPlaneAllocWidth(plane))
            mPlaneAllocWidth[plane] = width;
        if (const int32_t height = other.GetPlaneAllocHeight(plane))
            mPlaneAllocHeight[plane] = height;
    }
    // The two excluded flags keep their present state; the other bits, alpha level included, come
    // from other even when they are 0.
    mFlags = (mFlags & (kImageFlagDecoderOverscan | kImageFlagSlowMemory)) |
             (other.mFlags & ~(kImageFlagDecoderOverscan | kImageFlagSlowMemory));
    mDeinterlace = other.mDeinterlace;
    mPixelAspectRatio = other.mPixelAspectRatio;
}

void CImageTraits::FillUnspecified(const CImageTraits& other)
{
    if (mFormat.mPixelFormat == kAnyFormat)
        mFormat = other.mFormat;
    if (mWidth == 0)
        mWidth = other.mWidth;
    if (mHeight == 0)
        mHeight = other.mHeight;
    const int planeCount = GetPlaneCount(mFormat.mPixelFormat);
    for (int plane = 0; plane < planeCount; ++plane) {
        // The picture size was filled above, so a plane takes the length from other only if
        // nothing here yields one: not forced, not stored, and derived as 0.
        if (mGeometry.mForcedAllocWidth == 0 && mPlaneAllocWidth[plane] == 0 && DeriveWidth(true) == 0)
            mPlaneAllocWidth[plane] = other.GetPlaneAllocWidth(plane);
        if (mGeometry.mForcedAllocHeight == 0 && mPlaneAllocHeight[plane] == 0 && DeriveHeight(true) == 0)
            mPlaneAllocHeight[plane] = other.GetPlaneAllocHeight(plane);
    }
}

void CImageTraits::CopyTransposed(CImageTraits& destination, const CImageTraits& source, bool transpose)
{
    if (&destination == &source && !transpose)
        return;
    // Working from a copy lets an object be transposed onto itself; otherwise the new width would
    // overwrite the value the height still needs.
    const CImageTraits copy = source;
    CImageGeometry::CopyTransposed(destination.mGeometry, copy.mGeometry, transpose);
    if (transpose) {
        destination.mWidth = copy.mHeight;
        destination.mHeight = copy.mWidth;
        for (int plane = 0; plane < 4; ++plane) {
            destination.mPlaneAllocWidth[plane] = copy.mPlaneAllocHeight[plane];
            destination.mPlaneAllocHeight[plane] = copy.mPlaneAllocWidth[plane];
        }
        // Rotating by 16 exchanges the horizontal and vertical halves: 0x00010004 becomes
        // 0x00040001.
        destination.mAlignmentBits = std::rotl(copy.mAlignmentBits, 16);
        // The ratio inverts with the axes, 1.25 becoming 0.8, while an unspecified 0 stays 0
        // instead of being divided by.
        destination.mPixelAspectRatio = copy.mPixelAspectRatio == 0 ? 0 : 1 / copy.mPixelAspectRatio;
    } else {
        destination.mWidth = copy.mWidth;
        destination.mHeight = copy.mHeight;
        for (int plane = 0; plane < 4; ++plane) {
            destination.mPlaneAllocWidth[plane] = copy.mPlaneAllocWidth[plane];
            destination.mPlaneAllocHeight[plane] = copy.mPlaneAllocHeight[plane];
        }
        destination.mAlignmentBits = copy.mAlignmentBits;
        destination.mPixelAspectRatio = copy.mPixelAspectRatio;
    }
}

void CImageTraits::ResolveDecoderOverscan()
{
    if (!(mFlags & kImageFlagDecoderOverscan))
        return;
    // The rectangle is worked out while the flag is still set, because clearing it stops the
    // derivation from trimming and so changes the sizes these traits report.
    mGeometry.mOverscan = GetAlignedPlaneRect(*this);
    mFlags &= ~kImageFlagDecoderOverscan;
}

void CImageTraits::BakeGeometry()
{
    if (mGeometry.mGeometryMode == kNormalGeometry)
        return;
    int horizontalBits = static_cast<int>(mAlignmentBits & 15);
    int verticalBits = static_cast<int>((mAlignmentBits >> 16) & 15);
    CImageRect& overscan = mGeometry.mOverscan;
    // In a half-width mode, width 1920, margins of 8 and 4 alignment bits become 960, 4 and 3. The
    // alignment exponent drops by one because half of 16 is 8, and it stops at 0.
    if (mGeometry.HalvesWidth()) {
        mWidth >>= 1;
        overscan.mLeft *= 0.5;
        overscan.mRight *= 0.5;
        horizontalBits = std::max(horizontalBits - 1, 0);
    }
    if (mGeometry.HalvesHeight()) {
        mHeight >>= 1;
        overscan.mTop *= 0.5;
        overscan.mBottom *= 0.5;
        verticalBits = std::max(verticalBits - 1, 0);
    }
    mAlignmentBits = static_cast<uint32_t>(horizontalBits) | (static_cast<uint32_t>(verticalBits) << 16);
    // Reset last, since the tests above read the mode. Afterwards the derivation no longer halves,
    // and a second call returns at once.
    mGeometry.mGeometryMode = kNormalGeometry;
}

bool CImageTraits::CropToRect(const CImageRect& rect, int horizontalBits, int verticalBits, CImageRect* alignedRect)
{
    if (std::isnan(rect.mLeft) || std::isnan(rect.mTop) || std::isnan(rect.mRight) || std::isnan(rect.mBottom))
        return false;
    const int64_t left = TruncateToInt32(rect.mLeft);
    const int64_t top = TruncateToInt32(rect.mTop);
    // The size comes from the difference of the edges, not from truncated edges: 0.5 to 10.5 is 10
    // wide.
    const int64_t width = TruncateToInt32(rect.mRight - rect.mLeft);
    const int64_t height = TruncateToInt32(rect.mBottom - rect.mTop);
    if (left < 0 || top < 0 || width < 0 || height < 0)
        return false;
    // Clears the low bits: a left edge of 13 with 3 bits moves to 8. The width is kept, so the
    // right edge moves along.
    const int64_t x0 = left & ~((int64_t{1} << std::clamp(horizontalBits, 0, 30)) - 1);
    const int64_t y0 = top & ~((int64_t{1} << std::clamp(verticalBits, 0, 30)) - 1);

    // Read before anything is resolved or baked, so the rectangle is judged against the picture as
    // it stood on entry.
    const int64_t effectiveWidth = GetEffectiveWidth();
    const int64_t effectiveHeight = GetEffectiveHeight();
    if (x0 + width > effectiveWidth || y0 + height > effectiveHeight)
        return false;
    // Written for every accepted rectangle, also when the crop below turns out to cover the whole
    // picture and changes nothing.
    if (alignedRect)
        *alignedRect = {static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(x0 + width),
                        static_cast<double>(y0 + height)};
    if (x0 == 0 && y0 == 0 && width == effectiveWidth && height == effectiveHeight)
        return false;

    // The planes keep the row lengths of the buffer as it is laid out. They
    // are frozen when the width changes, and also where resolving the
    // decoder overscan or baking the geometry changes what the traits would
    // derive (a halved width rounds its alignment anew, the decoder's trim
    // leaves the derivation): the crop describes the same rows.
    const int planeCount = GetPlaneCount(mFormat.mPixelFormat);
    int32_t rowLengths[4] = {};
    for (int plane = 0; plane < planeCount && plane < 4; ++plane)
        rowLengths[plane] = GetPlaneAllocWidth(plane);
    ResolveDecoderOverscan();
    BakeGeometry();
    const bool originMoved = x0 != 0 || y0 != 0;
    const bool widthChanges = width != effectiveWidth;
    for (int plane = 0; plane < planeCount && plane < 4; ++plane) {
        // A width cut from 1920 to 640 still has to step 1920 pixels from row to row, so the old
        // length is stored in place of the one 640 would derive.
        if (widthChanges || GetPlaneAllocWidth(plane) != rowLengths[plane])
            mPlaneAllocWidth[plane] = rowLengths[plane];
        // Forced and stored row counts were measured from the old origin, so they are dropped and
        // the count is derived from the height again.
        if (originMoved) {
            mGeometry.mForcedAllocHeight = 0;
            mPlaneAllocHeight[plane] = 0;
        }
    }
    if (widthChanges) {
        mWidth = static_cast<int32_t>(width);
        // Without this the derivation would pad the new width again: 100 with 4 bits would come
        // out as 112.
        mAlignmentBits &= ~kHorizontalAlignmentMask;
    }
    if (height != effectiveHeight) {
        mHeight = static_cast<int32_t>(height);
        mAlignmentBits &= ~kVerticalAlignmentMask;
    }
    return originMoved;
}
