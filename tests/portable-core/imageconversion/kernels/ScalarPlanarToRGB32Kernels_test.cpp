// The double-precision planar to 32-bit RGB kernels: colours, extent, alpha,
// per-plane strides, and their distance from the fixed-point kernels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "tests/support/imageconversion/KernelLevelTable.h"
#include "tests/support/imageconversion/CTestColorModel.h"

namespace {

using KernelLevelTable::Kernel;
using KernelLevelTable::MakeTraits;
using KernelLevelTable::RunKernel;

constexpr int32_t kNoPadding[3] = {};

// Tests below pick entries by position: 1 is 4:2:0 to BGRA, 2 is 4:2:0 to RGBA and 5 is 4:2:2 to
// RGBA. Add new kernels at the end, or those tests will run a different one.
const Kernel kKernels[] = {
    {"Scalar_420Planar_ARGB", &Scalar_420Planar_ARGB, k420Planar, kARGB, false, false, kQVStatusDone},
    {"Scalar_420Planar_BGRA", &Scalar_420Planar_BGRA, k420Planar, kBGRA, false, false, kQVStatusDone},
    {"Scalar_420Planar_RGBA", &Scalar_420Planar_RGBA, k420Planar, kRGBA, false, false, kQVStatusDone},
    {"Scalar_422Planar_ARGB", &Scalar_422Planar_ARGB, k422Planar, kARGB, false, false, kQVStatusDone},
    {"Scalar_422Planar_BGRA", &Scalar_422Planar_BGRA, k422Planar, kBGRA, false, false, kQVStatusDone},
    {"Scalar_422Planar_RGBA", &Scalar_422Planar_RGBA, k422Planar, kRGBA, false, false, kQVStatusDone},
};

// The scalar kernels have no SIMD variants; the table still checks that every
// shape is written whole, within its planes, whatever the feature word.
TEST(ScalarPlanarToRGB32Kernels, EveryShapeIsWrittenWholeAndInPlace)
{
    for (const Kernel& kernel : kKernels)
        KernelLevelTable::CheckEveryVariant(kernel);
}

// A planar source of one colour, alpha level from the flags.
void FillConstant(CGuardPagedImage& image, uint8_t y, uint8_t u, uint8_t v)
{
    // In plane order Y, U, V. The fill takes its length from the image, so the same code serves
    // 4:2:0 and 4:2:2, whose chroma planes differ in height.
    const uint8_t values[3] = {y, u, v};
    for (int p = 0; p < 3; ++p)
        std::memset(image.GetPlane(p), values[p], image.GetPlaneSize(p));
}

// Source codes and the channels expected for them, kept free of byte order so that one list serves
// all six kernels.
struct ColourCase {
    uint8_t y, u, v;
    uint8_t r, g, b;
};

TEST(ScalarPlanarToRGB32Kernels, ColoursInEveryByteOrder)
{
    // Several cases sit just above a whole number, where a small change of coefficient or order of
    // arithmetic shows. Luma 2 with chroma 0, 1 gives green -16.296 + 50.048 + 103.251 = 137.003,
    // so 137; it also shows that luma below 16 counts as negative, since stopping it at 0 would
    // give 153. In the last case green is 33.756 + 50.048 + 12.195 = 95.999.
    const ColourCase cases[] = {
        {16, 128, 128, 0, 0, 0},     {235, 128, 128, 254, 254, 254}, {255, 128, 128, 255, 255, 255},
        {81, 90, 240, 254, 0, 0},    {16, 16, 16, 0, 134, 0},        {207, 0, 0, 18, 255, 0},
        {2, 0, 1, 0, 137, 0},        {237, 4, 0, 52, 255, 7},
        // Exact green 95.999 truncates to 95.
        {45, 0, 113, 9, 95, 0},
    };
    // The last four members are the byte offsets of the channels within a pixel, the only thing
    // that differs between the output formats in this test.
    struct Order {
        ConverterFunction function;
        int32_t sourceFormat;
        int32_t format;
        int r, g, b, a;
    };
    const Order orders[] = {
        {&Scalar_420Planar_ARGB, k420Planar, kARGB, 1, 2, 3, 0},
        {&Scalar_420Planar_BGRA, k420Planar, kBGRA, 2, 1, 0, 3},
        {&Scalar_420Planar_RGBA, k420Planar, kRGBA, 0, 1, 2, 3},
        {&Scalar_422Planar_ARGB, k422Planar, kARGB, 1, 2, 3, 0},
        {&Scalar_422Planar_BGRA, k422Planar, kBGRA, 2, 1, 0, 3},
        {&Scalar_422Planar_RGBA, k422Planar, kRGBA, 0, 1, 2, 3},
    };
    for (const Order& order : orders)
        for (const ColourCase& c : cases) {
            CImageTraits traits = MakeTraits(order.sourceFormat, 4, 2, kNoPadding);
            // The level is 16 bits wide and its high byte becomes the alpha, so 0xFFFF gives the
            // 255 checked below.
            traits.mFlags = 0xFFFFu << kImageFlagAlphaShift;
            CGuardPagedImage source(traits);
            FillConstant(source, c.y, c.u, c.v);
            CGuardPagedImage destination(MakeTraits(order.format, 4, 2, kNoPadding));
            QVKernelContext context;
            context.mSource = &source.GetSpec();
            context.mDest = &destination.GetSpec();
            order.function(&context);
            ASSERT_EQ(context.mStatus, kQVStatusDone);
            // The last pixel of the second row: one row down and three pixels of 4 bytes along. A
            // kernel that stopped after the first row or the first chroma pair would fail here.
            const uint8_t* pixel = destination.GetPlane(0) + destination.GetSpec().GetPlaneRowBytes(0) + 12;
            EXPECT_EQ(pixel[order.r], c.r) << int{c.y} << "," << int{c.u} << "," << int{c.v};
            EXPECT_EQ(pixel[order.g], c.g) << int{c.y} << "," << int{c.u} << "," << int{c.v};
            EXPECT_EQ(pixel[order.b], c.b) << int{c.y} << "," << int{c.u} << "," << int{c.v};
            EXPECT_EQ(pixel[order.a], 255);
        }
}

// Alpha follows the source's alpha level as in the vector kernels: opaque for
// level 0 ("none").
TEST(ScalarPlanarToRGB32Kernels, AlphaIsTheSourceLevelOrOpaque)
{
    const struct {
        uint32_t flags;
        // 0xAB12 gives 0xAB = 171 because the low byte is dropped; scaling the level down to
        // 0..255 would give 170. 0x0100 is the smallest level whose high byte is not 0, and it
        // must stay 1 and not turn opaque.
        uint8_t alpha;
    } cases[] = {{0, 255}, {0xAB12u << kImageFlagAlphaShift, 171}, {0x0100u << kImageFlagAlphaShift, 1}};
    for (const auto& c : cases) {
        CImageTraits traits = MakeTraits(k420Planar, 6, 4, kNoPadding);
        traits.mFlags = c.flags;
        CGuardPagedImage source(traits);
        FillConstant(source, 100, 128, 128);
        CGuardPagedImage destination(MakeTraits(kBGRA, 6, 4, kNoPadding));
        ASSERT_EQ(RunKernel(kKernels[1], source.GetSpec(), destination.GetSpec()), kQVStatusDone);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                ASSERT_EQ(destination.GetPlane(0)[y * destination.GetSpec().GetPlaneRowBytes(0) + 4 * x + 3],
                          c.alpha)
                    << x << "," << y;
    }
}

// Odd widths and heights are converted to the last column and row: the odd
// column takes the chroma sample it starts, an odd 4:2:0 row its own chroma
// row. Chroma differs per sample so a misplaced read shows.
TEST(ScalarPlanarToRGB32Kernels, OddColumnsAndRowsAreConverted)
{
    for (int32_t format : {k420Planar, k422Planar})
        for (int32_t width : {3, 17, 18})
            for (int32_t height : {1, 3}) {
                SCOPED_TRACE(testing::Message() << format << " " << width << "x" << height);
                CGuardPagedImage source(MakeTraits(format, width, height, kNoPadding));
                // The seed differs for each size, so no two sizes share a seed, and a failure can
                // be repeated.
                source.FillRandom(static_cast<uint32_t>(width * 7 + height));
                CGuardPagedImage destination(MakeTraits(kRGBA, width, height, kNoPadding));
                ASSERT_EQ(RunKernel(format == k420Planar ? kKernels[2] : kKernels[5], source.GetSpec(),
                                    destination.GetSpec()),
                          kQVStatusDone);
                EXPECT_EQ(destination.DescribeLostPoison({0, 0, double(width), double(height)}), "");
                const CImageBufferSpec& s = source.GetSpec();
                const int chromaShift = format == k420Planar ? 1 : 0;
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) {
                        // The kernel's arithmetic is repeated in double precision because the
                        // comparison is exact. Red is enough to find a misplaced read, as it needs
                        // only luma and the third plane. With luma 200 and Cr 100 it is 214.176 -
                        // 44.688 = 169.488, cut to 169.
                        const double luma = (s.mPlanes[0][y * s.GetPlaneRowBytes(0) + x] - 16.0) * 1.164;
                        // In 4:2:0 two rows share a chroma row, so at height 3 the last row, 2,
                        // reads chroma row 1 alone. In 4:2:2 the shift is 0 and each row has its
                        // own.
                        const int row = y >> chromaShift;
                        const double cr = s.mPlanes[2][row * s.GetPlaneRowBytes(2) + x / 2] - 128.0;
                        const int red = std::clamp(static_cast<int>(luma + 1.596 * cr), 0, 255);
                        const uint8_t* pixel =
                            destination.GetPlane(0) + y * destination.GetSpec().GetPlaneRowBytes(0) + 4 * x;
                        ASSERT_EQ(pixel[0], red) << x << "," << y;
                        // The source flags are left as MakeTraits gives them, and the alpha
                        // expected from them is 171. A kernel that ignored the source and wrote
                        // 255 would fail.
                        ASSERT_EQ(pixel[3], 171) << x << "," << y;
                    }
            }
}

// Over every (Y, U, V) the scalar kernel lies within 1 of the fixed-point
// 4:2:0 kernel and of the BT.601 video-range colour model (rounded to the
// nearest code) in each channel. One 512 x 512 picture per luma value: chroma
// rows step U, chroma samples step V.
TEST(ScalarPlanarToRGB32Kernels, WithinOneOfTheFixedPointKernelForEveryInput)
{
    // 512 columns and rows give 256 x 256 chroma samples, one for each (U, V) pair.
    constexpr int32_t kSize = 512;
    CGuardPagedImage source(MakeTraits(k420Planar, kSize, kSize, kNoPadding));
    const CImageBufferSpec& s = source.GetSpec();
    for (int row = 0; row < kSize / 2; ++row)
        for (int k = 0; k < kSize / 2; ++k) {
            s.mPlanes[1][row * s.GetPlaneRowBytes(1) + k] = static_cast<uint8_t>(row);
            s.mPlanes[2][row * s.GetPlaneRowBytes(2) + k] = static_cast<uint8_t>(k);
        }
    CGuardPagedImage scalar(MakeTraits(kBGRA, kSize, kSize, kNoPadding));
    CGuardPagedImage fixed(MakeTraits(kBGRA, kSize, kSize, kNoPadding));
    const Kernel vector{"VU_420Planar_BGRA", &VU_420Planar_BGRA, k420Planar, kBGRA, false, false, kQVStatusDone};
    const CTestColorModel model(6, false);
    const int64_t stride = scalar.GetSpec().GetPlaneRowBytes(0);
    int worst = 0;
    int worstModel = 0;
    for (int y = 0; y < 256; ++y) {
        // Only luma is refilled; the chroma planes written above stay as they are for all 256
        // rounds.
        std::memset(s.mPlanes[0], y, source.GetPlaneSize(0));
        ASSERT_EQ(RunKernel(kKernels[1], s, scalar.GetSpec()), kQVStatusDone);
        ASSERT_EQ(RunKernel(vector, s, fixed.GetSpec()), kQVStatusDone);
        // All bytes are compared, alpha included, so the two kernels must also agree on alpha
        // within 1.
        for (size_t i = 0; i < scalar.GetPlaneSize(0); ++i)
            worst = std::max(worst, std::abs(scalar.GetPlane(0)[i] - fixed.GetPlane(0)[i]));
        // One pixel per chroma pair is enough for the model.
        for (int row = 0; row < kSize; row += 2)
            for (int x = 0; x < kSize; x += 2) {
                // The inverse of the fill above: chroma row gives U and chroma column gives V.
                // Stepping by 2 visits each chroma sample once.
                const uint8_t yuv[3] = {static_cast<uint8_t>(y), static_cast<uint8_t>(row / 2),
                                        static_cast<uint8_t>(x / 2)};
                uint8_t rgb[3];
                model.YUVToRGB8(yuv, rgb);
                const uint8_t* pixel = scalar.GetPlane(0) + row * stride + 4 * x;
                // The picture is BGRA and the model returns red first, so channel c is at byte 2 -
                // c.
                for (int c = 0; c < 3; ++c)
                    worstModel = std::max(worstModel, std::abs(pixel[2 - c] - rgb[c]));
            }
    }
    EXPECT_LE(worst, 1);
    // The kernel truncates where the model rounds, so exact equality cannot be asked for: white
    // 235 is 254.916, stored as 254, while the nearest code is 255.
    EXPECT_LE(worstModel, 1);
}

TEST(ScalarPlanarToRGB32Kernels, ArmEntriesStoreMinusTwoAndTouchNothing)
{
    const ConverterFunction arm[] = {&NEON_420Planar_RGB565,           &NEON_420Planar_RGB565_Deint,
                                     &NEON_420Planar_RGB565_OneFourth, &NEON_420Planar_RGB565_HalfHeight,
                                     &NEON_420Planar_RGBA,             &NEON_420Planar_RGBA_OneFourth,
                                     &NEON_420Planar_RGBA_HalfHeight};
    CGuardPagedImage source(MakeTraits(k420Planar, 32, 4, kNoPadding));
    source.FillRandom(5);
    CGuardPagedImage destination(MakeTraits(kRGBA, 32, 4, kNoPadding));
    // A new context for each entry, so a -2 left by one call cannot stand in for the next. The
    // destination is shared, which is enough because none of them may write to it, and checking
    // after each call names the first that does.
    for (ConverterFunction function : arm) {
        QVKernelContext context;
        context.mSource = &source.GetSpec();
        context.mDest = &destination.GetSpec();
        function(&context);
        EXPECT_EQ(context.mStatus, -2);
        EXPECT_EQ(destination.DescribeLostPoison(), "");
    }
}

}  // namespace
