// The repacking and fixed BT.601 kernels as the converter reaches them: the
// search picks them for their format pairs and geometry modes, the front end
// runs them and answers the pixel aspect ratio (halved by the half-width RGB
// 5-6-5 kernel), and the result equals a direct call of the kernel.
#include <gtest/gtest.h>

#include <vector>

#include "portable-core/imageconversion/converter/QVBasicConverter.h"
#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "portable-core/imageconversion/kernels/QVKernelFrame.h"
#include "tests/support/imageconversion/CGuardPagedImage.h"

namespace {

CImageTraits MakeTraits(int32_t format, int32_t width, int32_t height)
{
    CImageTraits traits;
    traits.mFormat = {format, kComponentOrderNormal};
    traits.mWidth = width;
    traits.mHeight = height;
    traits.mPixelAspectRatio = 1;
    // Sets the sixteen bits from kImageFlagAlphaShift upwards. Both destinations of a case get the
    // same flags, so whatever a kernel derives from them is equal on both sides.
    traits.mFlags = 0xFFFFu << kImageFlagAlphaShift;
    traits.mAlignmentBits = 1;
    return traits;
}

// Joins the planes at their full size, any row padding included. Two images therefore compare
// equal only if the bytes that no kernel writes were equal from the start.
std::vector<uint8_t> Bytes(const CGuardPagedImage& image)
{
    std::vector<uint8_t> bytes;
    for (int p = 0; p < GetPlaneCount(image.GetSpec().mFormat.mPixelFormat); ++p)
        bytes.insert(bytes.end(), image.GetPlane(p), image.GetPlane(p) + image.GetPlaneSize(p));
    return bytes;
}

TEST(RepackAndFixedRGBThroughConverter, SearchRunsTheKernelOfEachPairAndMode)
{
    struct Case {
        int32_t source, destination, mode;
        ConverterFunction kernel;
        // The expected answer of Convert. The source ratio is 1, so halving only the width gives
        // 0.5, while kScalingOneFourth halves both directions and stays at 1.
        double ratio;
    };
    // VU_RGBA_BGRA and VU_ARGB_BGRA each serve both directions, because swapping red with blue and
    // reversing four bytes undo themselves. ARGB to RGBA is a rotation by one byte, which does
    // not, so each direction has a kernel of its own.
    const Case cases[] = {
        {k422YUYV, k420Planar, kScalingNone, &VU_422YUYV_420Planar, 1},
        {k422UYVY, k420Planar, kScalingNone, &VU_422UYVY_420Planar, 1},
        {k422YUYV, k420SemiPlanarUV, kScalingNone, &VU_422YUYV_420SemiPlanarUV, 1},
        {k422UYVY, k420SemiPlanarUV, kScalingNone, &VU_422UYVY_420SemiPlanarUV, 1},
        {k420Planar, k422YUYV, kScalingNone, &VU_420Planar_422YUYV, 1},
        {k420Planar, k422UYVY, kScalingNone, &VU_420Planar_422UYVY, 1},
        {k420Planar, k422UYVY, kScalingDeinterlace, &VU_420Planar_422UYVY_Deint, 1},
        {k420Planar, k422UYVY, kScalingOneFourth, &VU_420Planar_422UYVY_OneFourth, 1},
        {k422Planar, k422UYVY, kScalingNone, &VU_422Planar_422UYVY, 1},
        {k444Planar, k422UYVY, kScalingDeinterlace, &VU_444Planar_422UYVY_Deint, 1},
        {kRGBA, kBGRA, kScalingNone, &VU_RGBA_BGRA, 1},
        {kBGRA, kRGBA, kScalingNone, &VU_RGBA_BGRA, 1},
        {kARGB, kBGRA, kScalingNone, &VU_ARGB_BGRA, 1},
        {kBGRA, kARGB, kScalingNone, &VU_ARGB_BGRA, 1},
        {kARGB, kRGBA, kScalingNone, &VU_ARGB_RGBA, 1},
        {kRGBA, kARGB, kScalingNone, &VU_RGBA_ARGB, 1},
        {kRGB565, kARGB, kScalingNone, &VU_RGB565_ARGB, 1},
        {kRGB565, kRGBA, kScalingNone, &VU_RGB565_RGBA, 1},
        {k422Planar, kBGRA, kScalingNone, &VU_422Planar_BGRA, 1},
        {k422Planar, kARGB, kScalingDeinterlace, &VU_422Planar_ARGB_Deint, 1},
        {k420Planar, kRGB565, kScalingNone, &VU_420Planar_RGB565, 1},
        {k420Planar, kRGB565, kScalingHalfWidth, &VU_420Planar_RGB565_HalfWidth, 0.5},
        {k420Planar, kRGB565, kScalingOneFourth, &VU_420Planar_RGB565_OneFourth, 1},
        {k422Planar, kRGB565, kScalingDeinterlace, &VU_422Planar_RGB565_Deint, 1},
        {k422YUYV, kRGBA, kScalingNone, &VU_422YUYV_RGBA, 1},
        {k422UYVY, kBGRA, kScalingNone, &VU_422UYVY_BGRA, 1},
        {k422UYVY, kRGB565, kScalingNone, &VU_422UYVY_RGB565, 1},
        {k422UYVY, kARGB, kScalingDeinterlace, &VU_422UYVY_ARGB_Deint, 1},
        {k422UYVY, kRGB565, kScalingDeinterlace, &VU_422UYVY_RGB565_Deint, 1},
    };
    // One converter runs all the cases, so nothing it keeps from one conversion may change the
    // result of the next.
    QVBasicConverter converter{CRelayLoggerPtr()};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " to " << c.destination << " mode " << c.mode);
        CGuardPagedImage source(MakeTraits(c.source, 90, 21));
        source.FillRandom(21);
        const bool halfWidth = c.mode == kScalingHalfWidth || c.mode == kScalingOneFourth;
        const int32_t width = halfWidth ? 45 : 90;
        // The odd height rounds up when halved: 21 rows become 11. The 90 columns become 45, which
        // also gives the kernels an odd destination width.
        const int32_t height = c.mode == kScalingOneFourth ? 11 : 21;
        CGuardPagedImage converted(MakeTraits(c.destination, width, height));
        CGuardPagedImage direct(MakeTraits(c.destination, width, height));
        CImageConversionOptions options;
        options.mScalingMode = c.mode;
        EXPECT_EQ(converter.Convert(source.GetSpec(), converted.GetSpec(), options), c.ratio);
        // The direct call gets no scaling mode: the geometry is fixed by which kernel is called
        // and by the sizes of the two images. The other context fields keep their defaults.
        QVKernelContext context;
        context.mSource = &source.GetSpec();
        context.mDest = &direct.GetSpec();
        c.kernel(&context);
        // Comparing inside EXPECT_TRUE keeps a failure from printing both byte vectors; the trace
        // above names the case.
        EXPECT_TRUE(Bytes(converted) == Bytes(direct));
    }
}

}  // namespace
