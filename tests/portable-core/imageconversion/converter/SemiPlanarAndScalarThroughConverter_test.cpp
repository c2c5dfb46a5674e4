// The semi-planar kernels and the double-precision planar to RGB kernels as
// the converter reaches them: the search picks each for its format pair and
// geometry mode, and the result equals a direct call of the kernel.
#include <gtest/gtest.h>

#include <vector>

#include "portable-core/imageconversion/converter/QVBasicConverter.h"
#include "portable-core/imageconversion/converter/testing/QVConverterTesting.h"
#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "tests/support/imageconversion/CGuardPagedImage.h"

namespace {

CImageTraits MakeTraits(int32_t format, int32_t width, int32_t height)
{
    CImageTraits traits;
    traits.mFormat = {format, kComponentOrderNormal};
    traits.mWidth = width;
    traits.mHeight = height;
    traits.mPixelAspectRatio = 1;
    traits.mFlags = 0xFFFFu << kImageFlagAlphaShift;
    // Set explicitly for source and destinations alike, so the converted and the direct image have
    // the same plane layout and can be compared byte for byte.
    traits.mAlignmentBits = 1;
    return traits;
}

// Takes each plane at its full size and in plane order, so a difference in any plane, or in
// padding, makes the results unequal.
std::vector<uint8_t> Bytes(const CGuardPagedImage& image)
{
    std::vector<uint8_t> bytes;
    for (int p = 0; p < GetPlaneCount(image.GetSpec().mFormat.mPixelFormat); ++p)
        bytes.insert(bytes.end(), image.GetPlane(p), image.GetPlane(p) + image.GetPlaneSize(p));
    return bytes;
}

struct Case {
    int32_t source, destination, mode;
    ConverterFunction kernel;
};

// Converts one random source twice, through the converter's search and by calling the expected
// kernel itself, and requires equal bytes. The destination size follows from the mode, so a caller
// gives only the source size.
void ConvertBothWays(QVBasicConverter& converter, const Case& c, int32_t width, int32_t height)
{
    SCOPED_TRACE(testing::Message() << c.source << " to " << c.destination << " mode " << c.mode);
    CGuardPagedImage source(MakeTraits(c.source, width, height));
    // The seed comes from the size, so a failing case has the same pixels on every run; 90x21 uses
    // seed 111.
    source.FillRandom(static_cast<uint32_t>(width + height));
    const bool halves = c.mode == kScalingOneFourth;
    // Odd sizes round up, so the last column or row still gets a destination pixel: 21 rows become
    // 11.
    const int32_t outWidth = halves ? (width + 1) / 2 : width;
    const int32_t outHeight = halves ? (height + 1) / 2 : height;
    CGuardPagedImage converted(MakeTraits(c.destination, outWidth, outHeight));
    CGuardPagedImage direct(MakeTraits(c.destination, outWidth, outHeight));
    CImageConversionOptions options;
    options.mScalingMode = c.mode;
    // The ratio stays at 1 for every mode used here, because a case halves both directions or
    // neither.
    EXPECT_EQ(converter.Convert(source.GetSpec(), converted.GetSpec(), options), 1.0);
    QVKernelContext context;
    context.mSource = &source.GetSpec();
    context.mDest = &direct.GetSpec();
    c.kernel(&context);
    // Needed beside the byte comparison: if the direct call did nothing, its image would hold only
    // its initial content, and a mismatch below would point at the converter instead.
    EXPECT_EQ(context.mStatus, kQVStatusDone);
    EXPECT_TRUE(Bytes(converted) == Bytes(direct));
}

TEST(SemiPlanarAndScalarThroughConverter, SearchRunsTheKernelOfEachPairAndMode)
{
    constexpr int32_t kUV = k420SemiPlanarUV, kVU = k420SemiPlanarVU;
    // UV and VU sources have separate kernels, since the two chroma bytes of a pair are in
    // opposite order. A search that confused them would swap the colour differences, which random
    // pixels reveal.
    const Case cases[] = {
        {kUV, k422YUYV, kScalingNone, &VU_420SemiPlanarUV_422YUYV},
        {kVU, k422YUYV, kScalingNone, &VU_420SemiPlanarVU_422YUYV},
        {kUV, k422UYVY, kScalingNone, &VU_420SemiPlanarUV_422UYVY},
        {kUV, k422UYVY, kScalingDeinterlace, &VU_420SemiPlanarUV_422UYVY_Deint},
        {kUV, k422UYVY, kScalingOneFourth, &VU_420SemiPlanarUV_422UYVY_OneFourth},
        {kVU, k422UYVY, kScalingNone, &VU_420SemiPlanarVU_422UYVY},
        {kVU, k422UYVY, kScalingDeinterlace, &VU_420SemiPlanarVU_422UYVY_Deint},
        {kVU, k422UYVY, kScalingOneFourth, &VU_420SemiPlanarVU_422UYVY_OneFourth},
        {kUV, kARGB, kScalingNone, &VU_420SemiPlanarUV_ARGB},
        {kUV, kBGRA, kScalingNone, &VU_420SemiPlanarUV_BGRA},
        {kUV, kBGRA, kScalingDeinterlace, &VU_420SemiPlanarUV_BGRA_Deint},
        {kUV, kBGRA, kScalingOneFourth, &VU_420SemiPlanarUV_BGRA_OneFourth},
        {kUV, kRGBA, kScalingDeinterlace, &VU_420SemiPlanarUV_RGBA_Deint},
        {kVU, kARGB, kScalingOneFourth, &VU_420SemiPlanarVU_ARGB_OneFourth},
        {kVU, kBGRA, kScalingNone, &VU_420SemiPlanarVU_BGRA},
        {kVU, kRGBA, kScalingDeinterlace, &VU_420SemiPlanarVU_RGBA_Deint},
    };
    QVBasicConverter converter{CRelayLoggerPtr()};
    // 90 columns by 21 rows: the odd height leaves a last luma row with no partner to share its
    // chroma row.
    for (const Case& c : cases)
        ConvertBothWays(converter, c, 90, 21);
}

TEST(SemiPlanarAndScalarThroughConverter, FullHDNV12ToBGRAEqualsTheKernel)
{
    QVBasicConverter converter{CRelayLoggerPtr()};
    // A picture this large has far more rows and longer rows than the table's 90x21, and an even
    // height, so it covers the kernel's main loop rather than its edges.
    ConvertBothWays(converter, {k420SemiPlanarUV, kBGRA, kScalingNone, &VU_420SemiPlanarUV_BGRA}, 1920, 1080);
}

// Without the vector kernels' unit the search falls through to the scalar
// entries.
TEST(SemiPlanarAndScalarThroughConverter, ScalarEntriesServeWhenVectorKernelsCannot)
{
    // The destinations are limited to the three 32-bit RGB orders, each from 4:2:0 and from 4:2:2
    // planes.
    const Case cases[] = {
        {k420Planar, kARGB, kScalingNone, &Scalar_420Planar_ARGB},
        {k420Planar, kBGRA, kScalingNone, &Scalar_420Planar_BGRA},
        {k420Planar, kRGBA, kScalingNone, &Scalar_420Planar_RGBA},
        {k422Planar, kARGB, kScalingNone, &Scalar_422Planar_ARGB},
        {k422Planar, kBGRA, kScalingNone, &Scalar_422Planar_BGRA},
        {k422Planar, kRGBA, kScalingNone, &Scalar_422Planar_RGBA},
    };
    // Must be a named local: a temporary would be destroyed at the end of this statement, before
    // any conversion. It is declared ahead of the converter, so it is in force from the
    // converter's construction to its destruction.
    const CQVUnitTagDisabler noVectorKernels(0);
    QVBasicConverter converter{CRelayLoggerPtr()};
    for (const Case& c : cases)
        ConvertBothWays(converter, c, 33, 9);
}

}  // namespace
