/*
 * Turns the conversion-wide parameters into the setup for one output plane. The source planes are
 * collected first, since their order decides which matrix rows and which transform slot belong to
 * each. One loop then scales the rows and builds both kinds of transform, and the coordinate kind
 * is picked last, when the filtering need of all planes is known.
 */
#include "portable-core/imageconversion/CImageConversionPlanePars.h"

#include "portable-core/imageconversion/ConversionPlaneMatrices.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"

void ConfigureConversionPlane(CImageConversionPlanePars& planePars, const CImageConversionPars& pars,
                              const CImageConversionSampleFactors& factors, int outputPlane, int flags)
{
    planePars.mOutputPlane = outputPlane;
    planePars.mSourceChannelDigits = 0;
    planePars.mNeedsFiltering = false;
    // Later steps write only the first mSourceCount entries, so a reused struct would otherwise
    // keep old transforms.
    for (Matrix3x3& transform : planePars.mTexTransforms)
        transform = Matrix3x3::Zero();
    for (int32_t& plane : planePars.mSourcePlanes)
        plane = 0;
    planePars.mSourceCount =
        CollectSourcePlanes(pars.mSourceTraits.mFormat, pars.mDestTraits.mFormat, pars.mConversionMatrix,
                            outputPlane, planePars.mPlaneMatrix, nullptr, planePars.mSourcePlanes);

    const int32_t sourceFormat = pars.mSourceTraits.mFormat.mPixelFormat;
    Matrix3x3 texelTransforms[4];
    int row = 0;
    for (int i = 0; i < planePars.mSourceCount; ++i) {
        const int sourcePlane = planePars.mSourcePlanes[i];
        const double factor = factors.GetFactor(sourcePlane, outputPlane);
        const int channels = GetColorChannelsPerElement(sourceFormat, sourcePlane);
        planePars.mSourceChannelDigits = planePars.mSourceChannelDigits * 10 + channels;
        // The factor scales what this plane's channels contribute: their rows.
        for (int j = 0; j < channels && row + j < 4; ++j)
            for (int column = 0; column < 4; ++column)
                planePars.mPlaneMatrix.At(row + j, column) *= factor;
        // Rows follow the feeding order: a one-channel plane takes row 0, then a two-channel plane
        // takes rows 1 and 2, leaving row at 3.
        row += channels;
        // With three or fewer channels the loop above never reached row 3, so its last element
        // takes the last plane's factor here; with four it is already scaled.
        if (row <= 3 && i == planePars.mSourceCount - 1)
            planePars.mPlaneMatrix.m[15] *= factor;
        if (CImageConversionPars::GetPlaneTransforms(pars, &planePars.mTexTransforms[i], &texelTransforms[i],
                                                     sourcePlane, outputPlane,
                                                     (flags & kPlaneParsIgnorePlacement) != 0))
            planePars.mNeedsFiltering = true;
    }

    // One choice covers all planes, even if just one needs filtering. Both flags together always
    // keep normalised coordinates, neither always gives texel ones.
    const bool keepNormalised = ((flags & kPlaneParsNormalisedWhenFiltering) && planePars.mNeedsFiltering) ||
                                ((flags & kPlaneParsNormalisedOtherwise) && !planePars.mNeedsFiltering);
    if (!keepNormalised)
        for (int i = 0; i < planePars.mSourceCount; ++i)
            planePars.mTexTransforms[i] = texelTransforms[i];

    // Tested after the factors are applied, since a factor other than 1 can turn an identity
    // matrix into one that must be used.
    planePars.mHasMatrix = !(planePars.mPlaneMatrix == CColorSpec::Matrix::Identity());
}
