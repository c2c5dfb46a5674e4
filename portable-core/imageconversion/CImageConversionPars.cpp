/*
 * Gathers what stays the same for a whole conversion, then answers per-plane questions from it.
 * The constructor derives the colour matrix, clamp range, placement and scaling mode once from the
 * two traits and the options. GetPlaneTransforms then only reads that state, so it can be called
 * for each pairing of a source plane with an output plane.
 */
#include "portable-core/imageconversion/CImageConversionPars.h"

#include <cmath>

#include "portable-core/imageconversion/ColorMatrixOperations.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"

CImageConversionPars::CImageConversionPars(const CImageTraits& source, const CImageTraits& destination,
                                           const CImageConversionOptions& options)
    : mSourceTraits(source), mDestTraits(destination), mRotation(options.mRotation)
{
    const CColorSpec::Matrix adjustment =
        MakeColorAdjustmentMatrix(options.mBrightness, options.mContrast, options.mSaturation);
    CColorSpec::ComputeConversionMatrix(mConversionMatrix, source.mGeometry.mColorSpec, source.mFormat,
                                        destination.mFormat, destination.mGeometry.mColorSpec, adjustment);

    // Luma and chroma share the video-range limits.
    const int bits = GetBitsPerComponent(destination.mFormat.mPixelFormat, 0);
    const int shift = 32 - bits;
    const bool videoRangeYUV =
        GetFormatFamily(destination.mFormat.mPixelFormat) == 'y' && !destination.mGeometry.mColorSpec.mFullRange;
    // The byte pattern is cut to its top bits: 8 bits shift by 24 and give 16 and 235, 10 bits
    // shift by 22 and give 64 and 943. The 64-bit operands keep even a shift of 32 defined.
    mOutputMin = videoRangeYUV ? static_cast<uint32_t>(uint64_t{0x10101010} >> shift) : 0;
    mOutputMax = static_cast<uint32_t>((videoRangeYUV ? uint64_t{0xEBEBEBEB} : uint64_t{0xFFFFFFFF}) >> shift);

    // This changes the member copy, not the caller's traits, and must come first because the
    // scaling and placement below are resolved from the adjusted source.
    CImageConversionOptions::ApplyOverscan(options, mSourceTraits, false);
    mResolvedScaling =
        CImageConversionOptions::ResolveScaling(options, mSourceTraits, mDestTraits, mPlacement, mRotation, false);
}

bool CImageConversionPars::GetPlaneTransforms(const CImageConversionPars& pars, Matrix3x3* normalised,
                                              Matrix3x3* texel, int sourcePlane, int outputPlane,
                                              bool ignorePlacement)
{
    const int destFlags = kPlaneMatrixHalfTexel | (ignorePlacement ? kPlaneMatrixIgnoreRect : 0);
    const Matrix3x3 dest = BuildDestPlaneTransform(pars.mDestTraits, pars.mPlacement, outputPlane, destFlags);
    // The destination transform is the right-hand factor, so an output texel passes through the
    // placement before it reaches the source plane.
    const Matrix3x3 texelTransform =
        BuildSourcePlaneTransform(pars.mSourceTraits, pars.mRotation, sourcePlane, kPlaneMatrixHalfTexel) * dest;
    if (normalised != nullptr)
        *normalised =
            BuildSourcePlaneTransform(pars.mSourceTraits, pars.mRotation, sourcePlane, kPlaneMatrixNormalised) *
            dest;
    if (texel != nullptr)
        *texel = texelTransform;
    // Only the diagonal is compared, so a pure shift returns false, while a 0 or -1 there returns
    // true just as a scale does.
    return std::fabs(texelTransform.At(0, 0) - 1) > 1e-8 || std::fabs(texelTransform.At(1, 1) - 1) > 1e-8;
}
