/*
 * Finds the kernel for one conversion in a single run of the constructor, whose public members are
 * the result. The request flags are settled first; field dropping and overscan are then applied to
 * the source copy, and scaling is resolved from what remains. The registry is scanned with those
 * flags, Relax loosening them after a scan that found nothing, and the mode switch weighs the find
 * against the full-size, one-fourth and fallback sets. Early returns leave mFound false and mSet
 * empty, so mFound has to be read before the set.
 */
#include "portable-core/imageconversion/converter/QVBasicConverterSearch.h"

#include "portable-core/imageconversion/TruncateToInt32.h"
#include "portable-core/imageconversion/converter/QVBasicConverterRegistry.h"
#include "portable-core/imageconversion/converter/QVConverterFlags.h"
#include "portable-core/logging/RelayLogging.h"

namespace {

constexpr const char* kSearchOrigin =
    "QVBasicConverterSearch::QVBasicConverterSearch(const CImageBufferSpec &, const CImageBufferSpec &, const "
    "CImageConversionOptions &, const CRelayLoggerPtr &, bool, CImageRect *)";

// Rotation is left out on purpose of this mask: Relax keeps that bit, so a rotated request never
// accepts an entry that cannot rotate.
constexpr int32_t kRelaxableFlags = kQVFlagMatrix | kQVFlagSlowSource | kQVFlagSlowDest;

// A set with the capabilities it came with.
struct Candidate {
    // Points into the registry or the fallback table and owns nothing; null until a set has been
    // met.
    const QVBasicConverterSet* set = nullptr;
    int32_t flags = 0;

    bool IsUsable() const { return set && set->IsUsable(); }
};

// An active colour part forces a matrix whatever the formats are. Otherwise two 'y' formats need
// one only when their matrices differ, two 'r' formats need none, and a mixed pair needs one
// unless both sides use the fixed matrix.
bool NeedsMatrix(const CImageTraits& source, const CImageTraits& destination, const CImageConversionOptions& options)
{
    if (options.IsColorPartActive())
        return true;
    const char sourceFamily = GetFormatFamily(source.mFormat.mPixelFormat);
    const char destinationFamily = GetFormatFamily(destination.mFormat.mPixelFormat);
    const CColorSpec& sourceSpec = source.mGeometry.mColorSpec;
    const CColorSpec& destinationSpec = destination.mGeometry.mColorSpec;
    if (sourceFamily == 'y' && destinationFamily == 'y')
        return !CColorSpec::HasSameMatrix(sourceSpec, destinationSpec);
    if (sourceFamily == 'r' && destinationFamily == 'r')
        return false;
    return !(CColorSpec::UsesFixedMatrix(sourceSpec) && CColorSpec::UsesFixedMatrix(destinationSpec));
}

// A matrix kernel scales by the alpha level; an RGB side must be opaque.
bool IsOpaqueWhereRGB(const CImageTraits& traits)
{
    const int32_t format = traits.mFormat.mPixelFormat;
    if (GetFormatFamily(format) != 'r')
        return true;
    const int bits = GetBitsPerComponent(format, 0);
    // With 8 bits the level must be 255. The test for bits above 0 matters because a width of 0
    // would make the right side 0 and let an alpha level of 0 pass as opaque.
    return bits > 0 && traits.GetAlphaLevel() == (1u << bits) - 1;
}

bool CarriesStagingArea(const CImageBufferSpec& spec)
{
    // The slow-memory flag alone is not enough: without a pointer in the fourth plane slot the
    // image is handled as ordinary memory.
    return (spec.mFlags & kImageFlagSlowMemory) != 0 && spec.mPlanes[3] != nullptr;
}

// Formats the 8-bit identity resample and rotate kernels do not take.
bool IsPackedOrTiled(int32_t format)
{
    return format == k422UYVY || format == kRGB565 || format == k420SemiPlanarUVTiled64x32Swizzled ||
           format == k420SemiPlanarUVTiled64x16 || format == k422YUYV;
}

// The tiled layouts: their planes hold tiles, not picture rows, which the
// identity copies (row copies and halvings of linear rows) would scramble.
bool IsTiled(int32_t format)
{
    return format == k420SemiPlanarUVTiled64x32Swizzled || format == k420SemiPlanarUVTiled64x16;
}

// Relaxes the request after a scan that found nothing; false when it cannot
// be relaxed further.
bool Relax(int32_t& request, int32_t requested, bool approximateColors)
{
    // The step depends on both the first request and the current one, so the caller passes the
    // unrelaxed flags every time. Each step changes the request, and the scans end once no
    // relaxable flag is left.
    const int32_t original = requested & kRelaxableFlags;
    const int32_t current = request & kRelaxableFlags;
    if (current == 0)
        return false;
    if (original == kQVFlagMatrix) {
        if (!approximateColors)
            return false;
        request &= ~kRelaxableFlags;
    } else if (original == (kQVFlagMatrix | kQVFlagSlowSource)) {
        // Example without rotation, matrix and slow source requested: the scans ask for both, then
        // matrix alone, then slow source alone, then neither. The third and fourth happen only
        // when colours may be approximated, since they give up the matrix.
        if (current == (kQVFlagMatrix | kQVFlagSlowSource)) {
            request = (request & ~kRelaxableFlags) | kQVFlagMatrix;
        } else if (request == kQVFlagMatrix) {
            if (!approximateColors)
                return false;
            request = kQVFlagSlowSource;
        } else {
            request &= ~kRelaxableFlags;
        }
    } else {
        request &= ~kRelaxableFlags;
    }
    return true;
}

}  // namespace

QVBasicConverterSearch::QVBasicConverterSearch(const CImageBufferSpec& source, const CImageBufferSpec& destination,
                                               const CImageConversionOptions& options, const CRelayLoggerPtr& logger,
                                               bool checkPointers, CImageRect* targetRect)
    : mSource(source), mDest(destination)
{
    const int32_t sourceFormat = mSource.mFormat.mPixelFormat;
    const int32_t destinationFormat = mDest.mFormat.mPixelFormat;
    // A traits-only query may come without planes, so the pointers are tested only for a real
    // conversion. The first missing plane ends the search.
    if (checkPointers) {
        for (int plane = 0; plane < GetPlaneCount(sourceFormat); ++plane)
            if (!mSource.mPlanes[plane]) {
                RelayLoggerPrintf(logger, kSearchOrigin, 5, "Source has a null buffer pointer for plane %d!", plane);
                return;
            }
        for (int plane = 0; plane < GetPlaneCount(destinationFormat); ++plane)
            if (!mDest.mPlanes[plane]) {
                RelayLoggerPrintf(logger, kSearchOrigin, 5, "Destination has a null buffer pointer for plane %d!",
                                  plane);
                return;
            }
    }

    bool matrix = NeedsMatrix(mSource, mDest, options);
    // Matrix kernels cannot serve an RGB side that is not opaque. The search then either gives up
    // or, where approximate colours are allowed, goes on as if no matrix were needed.
    if (matrix && !(IsOpaqueWhereRGB(mSource) && IsOpaqueWhereRGB(mDest))) {
        if (!(options.mApproximation & kApproxColorsOK))
            return;
        matrix = false;
    }
    const bool rotation = options.mRotation != kRotationUnchanged;
    // Stays as first asked: the scan loop relaxes its own copy, so these flags can still be
    // compared with mFunctionFlags afterwards.
    mRequestedFlags = (matrix ? kQVFlagMatrix : 0) | (CarriesStagingArea(mSource) ? kQVFlagSlowSource : 0) |
                      (CarriesStagingArea(mDest) ? kQVFlagSlowDest : 0) | (rotation ? kQVFlagRotation : 0);

    // The probe is copied before ApplyDropField changes mSource, so the answer about the top field
    // comes from the source as the caller gave it.
    CImageTraits probe = mSource;
    mTopFieldDropped = CImageConversionOptions::ApplyDropFieldToTraits(options, probe, mDest, true);
    CImageConversionOptions::ApplyDropField(options, mSource, mDest, true);
    CImageConversionOptions::ApplyOverscan(options, mSource, true);

    CImageRect target{};
    // Must follow field dropping and overscan, because the mode and the target depend on the
    // source region that is left after them.
    mScalingMode = CImageConversionOptions::ResolveScaling(options, mSource, mDest, target, options.mRotation, true);
    if (mScalingMode == kScalingImpossible) {
        if (!checkPointers)
            return;
        const double width = mDest.GetEffectiveWidth();
        const double height = mDest.GetEffectiveHeight();
        // Only the message is chosen here. A target of 1920x1080 at the origin of a 1280x720
        // buffer gets the last one; a target that lies inside the buffer gets the second, as its
        // size does not explain the failure.
        if (target.IsEmpty())
            RelayLoggerPrintf(logger, kSearchOrigin, 5, "Target dest rect is empty.");
        else if (target.mLeft >= 0 && target.mTop >= 0 && target.mRight <= width && target.mBottom <= height)
            RelayLoggerPrintf(logger, kSearchOrigin, 5, "Unknown scaling adjustment error.");
        else
            RelayLoggerPrintf(logger, kSearchOrigin, 5,
                              "Converter can't fit %dx%d into a %dx%d buffer as per the given scaling options.",
                              TruncateToInt32(target.mRight - target.mLeft), TruncateToInt32(target.mBottom - target.mTop),
                              mDest.GetEffectiveWidth(), mDest.GetEffectiveHeight());
        return;
    }

    const bool eightBit = GetBitsPerComponent(sourceFormat, 0) == 8 && GetBitsPerComponent(destinationFormat, 0) == 8;
    const bool sameFormat = sourceFormat == destinationFormat;
    // Equal formats the identity copies can serve.
    const bool copyable = sameFormat && !IsTiled(sourceFormat);
    const bool approximateColors = (options.mApproximation & kApproxColorsOK) != 0;
    const bool approximateScaling = (options.mApproximation & kApproxScalingOK) != 0;
    const int slot = QVBasicConverterSetEntry::GetSetIndex(mScalingMode);

    // J: the set for the mode; K and L: the first usable full-size and
    // one-fourth sets met on the way, kept across rescans.
    Candidate found;
    Candidate fullSize;
    Candidate oneFourth;
    for (int32_t request = mRequestedFlags;;) {
        // The request is a minimum: an entry may be able to do more than was asked. An entry whose
        // set for the mode cannot run on this processor does not end the scan, so a later scalar
        // entry of the same pair can still be found.
        for (const QVBasicConverterSetEntry& entry : QVBasicConverterRegistry) {
            if (entry.mInputFormat != sourceFormat || entry.mOutputFormat != destinationFormat ||
                (entry.mCapabilities & request) != request)
                continue;
            if (entry.mSets[slot].IsUsable()) {
                found = {&entry.mSets[slot], entry.mCapabilities};
                break;
            }
            // Slots 0 and 2 are the full-size and one-fourth sets. The first usable one is kept,
            // and as the scans go from strict to relaxed, it comes from the strictest request that
            // offered one.
            if (!fullSize.set && entry.mSets[0].IsUsable())
                fullSize = {&entry.mSets[0], entry.mCapabilities};
            if (!oneFourth.set && entry.mSets[2].IsUsable())
                oneFourth = {&entry.mSets[2], entry.mCapabilities};
        }
        // The pointer test is enough, since the scan stores only usable sets in found.
        if (found.set || !Relax(request, mRequestedFlags, approximateColors))
            break;
    }

    const QVBasicConverterSet* fallbacks = QVBasicConverterFallbackSets;
    if (copyable) {
        if (rotation) {
            if (!fullSize.IsUsable() && !IsPackedOrTiled(sourceFormat) && eightBit)
                fullSize = {&fallbacks[kQVFallbackRotate], kQVFlagRotation};
        } else {
            if (!fullSize.IsUsable() ||
                ((mRequestedFlags & kQVFlagSlowSource) && !(fullSize.flags & kQVFlagSlowSource)))
                fullSize = {&fallbacks[kQVFallbackIdentity], kQVFlagSlowSource};
            if (!oneFourth.IsUsable() && eightBit)
                oneFourth = {&fallbacks[kQVFallbackIdentityOneFourth], 0};
        }
    }

    // The identity copies of a fixed geometry, for equal 8-bit formats.
    auto fixedGeometryFallback = [&](int fallback) {
        // An unusable found was never assigned, so its flags are 0 and the copy is recorded as
        // having no special capability.
        if (!found.IsUsable() && !rotation && copyable && eightBit)
            found = {&fallbacks[fallback], found.flags};
    };
    Candidate result;
    // Exact sets come first. Where scaling may be approximated, a full-size set stands in for
    // deinterlacing and a one-fourth set for halving one direction; otherwise those modes end
    // without a kernel.
    switch (mScalingMode) {
    case kScalingNone:
        result = found.IsUsable() ? found : fullSize;
        break;
    case kScalingDeinterlace:
        fixedGeometryFallback(kQVFallbackIdentityDeint);
        result = !found.IsUsable() && fullSize.IsUsable() && approximateScaling ? fullSize : found;
        break;
    case kScalingHalfWidth:
        fixedGeometryFallback(kQVFallbackIdentityHalfWidth);
        result = !found.IsUsable() && oneFourth.IsUsable() && approximateScaling ? oneFourth : found;
        break;
    case kScalingHalfHeight:
        fixedGeometryFallback(kQVFallbackIdentityHalfHeight);
        result = !found.IsUsable() && oneFourth.IsUsable() && approximateScaling ? oneFourth : found;
        break;
    case kScalingOneFourth:
        result = found.IsUsable() ? found : oneFourth;
        break;
    default:
        result = found;
        // The registry has no sets for the remaining modes, so they are served only between equal
        // 8-bit formats, without rotation, by the resample unit.
        if (!found.IsUsable() && !rotation && sameFormat && !IsPackedOrTiled(sourceFormat) && eightBit)
            result = {&fallbacks[kQVFallbackResample], found.flags};
        break;
    }

    // The kernels between different formats, and the rotations, write from a
    // destination origin aligned down to 16 pixels; the identity copies and
    // the resample unit work at the exact origin.
    const int horizontalShift = (!sameFormat || rotation) ? 4 : 0;
    // A shift of 4 turns a left edge of 37 into 32; a shift of 0 leaves it at 37. The crop runs
    // before the result is examined, so mDest and targetRect are set even when no kernel was
    // found.
    CImageBufferSpec::CropToRect(mDest, target, horizontalShift, 0, targetRect);

    if (result.IsUsable()) {
        // The set is copied by value, so the result does not depend on the local candidates.
        mSet = *result.set;
        mFunctionFlags = result.flags;
        mFound = true;
    }
}
