// The colour-matrix kernels from YUV to 32-bit RGB, called directly: the
// values, layouts, filters and staging of the family.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/imageconversion/kernels/MatrixRows.h"
#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "tests/support/imageconversion/CGuardPagedImage.h"
#include "tests/support/imageconversion/CTestColorModel.h"
#include "tests/support/imageconversion/CTestMulHighMatrix.h"

namespace {

constexpr uint32_t kBT601 = 0x02020205;
constexpr uint32_t kBT709 = 0x01010105;
constexpr uint32_t kOpaque = 0xFFFFu << kImageFlagAlphaShift;

CImageTraits MakeTraits(int32_t format, int32_t width, int32_t height, uint32_t flags = 0)
{
    CImageTraits traits;
    traits.mFormat = {format, kComponentOrderNormal};
    traits.mWidth = width;
    traits.mHeight = height;
    traits.mPixelAspectRatio = 1;
    traits.mFlags = flags;
    traits.mAlignmentBits = 1;  // room for the last chroma sample of odd sizes
    return traits;
}

using Sample = std::function<uint8_t(int x, int y)>;

// A YUV source whose samples come from functions of the luma position and of
// the chroma sample position, and a 32-bit destination.
class MatrixToRGB32 : public ::testing::Test {
protected:
    void MakeSource(int32_t format, int32_t width, int32_t height, const Sample& luma, const Sample& cb,
                    const Sample& cr, uint32_t flags = kOpaque)
    {
        mSource = std::make_unique<CGuardPagedImage>(MakeTraits(format, width, height, flags));
        const CImageBufferSpec& spec = mSource->GetSpec();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                spec.mPlanes[0][y * spec.GetPlaneRowBytes(0) + x] = luma(x, y);
        const int shift = format == k444Planar ? 0 : 1;
        for (int y = 0; y < (height + shift) >> shift; ++y)
            for (int x = 0; x < (width + shift) >> shift; ++x) {
                if (format == k420SemiPlanarUV || format == k420SemiPlanarVU) {
                    uint8_t* pair = spec.mPlanes[1] + y * spec.GetPlaneRowBytes(1) + 2 * x;
                    pair[format == k420SemiPlanarUV ? 0 : 1] = cb(x, y);
                    pair[format == k420SemiPlanarUV ? 1 : 0] = cr(x, y);
                } else {
                    spec.mPlanes[1][y * spec.GetPlaneRowBytes(1) + x] = cb(x, y);
                    spec.mPlanes[2][y * spec.GetPlaneRowBytes(2) + x] = cr(x, y);
                }
            }
    }

    int32_t Run(ConverterFunction kernel, int32_t format, int32_t width, int32_t height, const int16_t* matrix)
    {
        mDestination = std::make_unique<CGuardPagedImage>(MakeTraits(format, width, height));
        QVKernelContext context;
        context.mSource = &mSource->GetSpec();
        context.mDest = &mDestination->GetSpec();
        context.mMatrix = matrix;
        kernel(&context);
        return context.mStatus;
    }

    int32_t Run(ConverterFunction kernel, int32_t width, int32_t height, uint32_t spec = kBT601)
    {
        const CTestMulHighMatrix matrix(spec, mSource->GetSpec().mFormat.mPixelFormat, kBGRA, 0);
        return Run(kernel, kBGRA, width, height, matrix.Get());
    }

    const uint8_t* Pixel(int x, int y) const
    {
        return mDestination->GetPlane(0) + y * mDestination->GetSpec().GetPlaneRowBytes(0) + 4 * x;
    }
    std::vector<int> Bytes(int x, int y) const
    {
        const uint8_t* p = Pixel(x, y);
        return {p[0], p[1], p[2], p[3]};
    }

    std::unique_ptr<CGuardPagedImage> mSource;
    std::unique_ptr<CGuardPagedImage> mDestination;
};

Sample Constant(uint8_t value)
{
    return [value](int, int) { return value; };
}

struct FullKernel {
    int32_t format;
    ConverterFunction kernel;
};
const FullKernel kFullKernels[] = {{k420Planar, &VU_Matrix_420Planar_Interleaved32},
                                   {k444Planar, &VU_Matrix_444Planar_Interleaved32},
                                   {k420SemiPlanarUV, &VU_Matrix_420SemiPlanar_Interleaved32},
                                   {k420SemiPlanarVU, &VU_Matrix_420SemiPlanar_Interleaved32}};

// BT.601 video range to BGRA through the front end's matrix, in every source
// layout: the offsets apply in full and alpha follows the alpha level, 255
// when the source has none.
TEST_F(MatrixToRGB32, BT601ValuesAndAlpha)
{
    struct Case {
        uint8_t y, u, v;
        std::vector<int> bgr;
    };
    const Case cases[] = {{16, 128, 128, {0, 0, 0}},
                          {235, 128, 128, {254, 254, 254}},
                          {126, 128, 128, {128, 127, 128}},
                          {81, 90, 240, {0, 0, 254}}};
    struct Alpha {
        uint32_t flags;
        int alpha;
    };
    for (const FullKernel& k : kFullKernels)
        for (const Case& c : cases)
            for (const Alpha a : {Alpha{kOpaque, 255}, Alpha{0, 255}, Alpha{0xAB12u << kImageFlagAlphaShift, 171}}) {
                MakeSource(k.format, 18, 3, Constant(c.y), Constant(c.u), Constant(c.v), a.flags);
                ASSERT_EQ(Run(k.kernel, 18, 3), kQVStatusDone);
                for (int y = 0; y < 3; ++y)
                    for (int x = 0; x < 18; ++x)
                        ASSERT_EQ(Bytes(x, y), (std::vector<int>{c.bgr[0], c.bgr[1], c.bgr[2], a.alpha}))
                            << "format " << k.format << " Y " << int(c.y) << " at " << x << "," << y;
            }
}

// Each chroma sample serves its own pixels: the first byte of a pair is Cb
// for the UV order and Cr for VU, and ARGB and RGBA place the bytes by the
// matrix's columns.
TEST_F(MatrixToRGB32, ChromaSitingAndByteOrders)
{
    // The colours of two uniform pictures, as B, G, R, A.
    MakeSource(k444Planar, 16, 1, Constant(81), Constant(90), Constant(240));
    ASSERT_EQ(Run(&VU_Matrix_444Planar_Interleaved32, 16, 1), kQVStatusDone);
    const std::vector<int> red = Bytes(0, 0);
    MakeSource(k444Planar, 16, 1, Constant(41), Constant(240), Constant(110));
    ASSERT_EQ(Run(&VU_Matrix_444Planar_Interleaved32, 16, 1), kQVStatusDone);
    const std::vector<int> blue = Bytes(0, 0);
    EXPECT_EQ(red, (std::vector<int>{0, 0, 254, 255}));
    EXPECT_GE(blue[0], 254);
    EXPECT_EQ(blue[2], 0);

    for (const FullKernel& k : kFullKernels) {
        const int perSample = k.format == k444Planar ? 1 : 2;
        // Red where the chroma sample index is even, blue where it is odd.
        const auto cb = [](int x, int) { return uint8_t(x % 2 ? 240 : 90); };
        const auto cr = [](int x, int) { return uint8_t(x % 2 ? 110 : 240); };
        const auto luma = [&](int x, int) { return uint8_t((x / perSample) % 2 ? 41 : 81); };
        MakeSource(k.format, 20, 4, luma, cb, cr);
        for (int32_t order : {kARGB, kBGRA, kRGBA}) {
            const CTestMulHighMatrix matrix(kBT601, k.format, order, 0);
            ASSERT_EQ(Run(k.kernel, order, 20, 4, matrix.Get()), kQVStatusDone);
            for (int x = 0; x < 20; ++x) {
                const std::vector<int>& bgra = (x / perSample) % 2 ? blue : red;
                const std::vector<int> expected = order == kARGB   ? std::vector<int>{255, bgra[2], bgra[1], bgra[0]}
                                                  : order == kRGBA ? std::vector<int>{bgra[2], bgra[1], bgra[0], 255}
                                                                   : bgra;
                EXPECT_EQ(Bytes(x, 3), expected) << "format " << k.format << " order " << order << " x " << x;
            }
        }
    }
}

// A region 40 wide and 5 high is converted whole, the columns after the
// last block and the odd last row included; a region of one pixel too.
TEST_F(MatrixToRGB32, WholeRegionIsConverted)
{
    for (const FullKernel& k : kFullKernels)
        for (auto [width, height] : {std::pair{40, 5}, std::pair{1, 1}, std::pair{15, 2}}) {
            MakeSource(k.format, width, height, Constant(235), Constant(128), Constant(128));
            ASSERT_EQ(Run(k.kernel, width, height), kQVStatusDone);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(Bytes(x, y), (std::vector<int>{254, 254, 254, 255})) << k.format << " " << x << "," << y;
            EXPECT_EQ(mDestination->DescribeLostPoison({0, 0, double(width), double(height)}), "");
        }
}

TEST_F(MatrixToRGB32, MissingMatrixOrWrongFormatsAreRefused)
{
    MakeSource(k420Planar, 16, 2, Constant(16), Constant(128), Constant(128));
    EXPECT_EQ(Run(&VU_Matrix_420Planar_Interleaved32, kBGRA, 16, 2, nullptr), kQVStatusUnavailable);
    EXPECT_EQ(mDestination->DescribeLostPoison(), "");
    const CTestMulHighMatrix matrix(kBT601, k420Planar, kBGRA, 0);
    EXPECT_EQ(Run(&VU_Matrix_420Planar_Interleaved32, k420Planar, 16, 2, matrix.Get()), kQVStatusFailed);
    EXPECT_EQ(mDestination->DescribeLostPoison(), "");
    MakeSource(k444Planar, 16, 2, Constant(16), Constant(128), Constant(128));
    EXPECT_EQ(Run(&VU_Matrix_420Planar_Interleaved32_Deint, kBGRA, 16, 2, matrix.Get()), kQVStatusFailed);
}

// A matrix that copies slot 0 to byte 0 shows the filtered or averaged luma.
const int16_t kLumaToByte0[16] = {8192};

TEST_F(MatrixToRGB32, DeinterlaceFilter)
{
    struct Case {
        std::vector<uint8_t> rows;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {{0, 200, 0, 0}, {50, 100, 50, 0}},
        {{10, 20, 30, 40}, {13, 20, 30, 38}},
        {{255, 0, 255, 0, 255, 0}, {192, 128, 128, 128, 128, 64}},
        // An odd last row is converted too, with itself below.
        {{10, 20, 30, 40, 50, 60, 70}, {13, 20, 30, 40, 50, 60, 68}},
        {{77}, {77}},
    };
    for (ConverterFunction kernel : {&VU_Matrix_420Planar_Interleaved32_Deint, &VU_Matrix_420SemiPlanar_Interleaved32_Deint})
        for (const Case& c : cases) {
            const int32_t format = kernel == &VU_Matrix_420Planar_Interleaved32_Deint ? k420Planar : k420SemiPlanarUV;
            const int height = static_cast<int>(c.rows.size());
            MakeSource(format, 40, height, [&](int, int y) { return c.rows[y]; }, Constant(128), Constant(128));
            ASSERT_EQ(Run(kernel, kBGRA, 40, height, kLumaToByte0), kQVStatusDone);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < 40; ++x)
                    ASSERT_EQ(Pixel(x, y)[0], c.expected[y]) << "row " << y << " column " << x;
        }
}

// Chroma rows are filtered among themselves, each byte of a pair alone: with
// a matrix copying slot 1 to byte 1 and slot 2 to byte 2, Cb rows 0, 200, 0
// give 50, 100, 50 for both luma rows of each pair, Cr stays 80.
TEST_F(MatrixToRGB32, DeinterlaceFiltersChromaRows)
{
    int16_t matrix[16] = {};
    matrix[5] = 8192;
    matrix[10] = 8192;
    const uint8_t cbRows[3] = {0, 200, 0};
    for (int32_t format : {k420Planar, k420SemiPlanarUV}) {
        ConverterFunction kernel = format == k420Planar ? &VU_Matrix_420Planar_Interleaved32_Deint
                                                        : &VU_Matrix_420SemiPlanar_Interleaved32_Deint;
        MakeSource(format, 34, 6, Constant(0), [&](int, int y) { return cbRows[y]; }, Constant(80));
        ASSERT_EQ(Run(kernel, kBGRA, 34, 6, matrix), kQVStatusDone);
        const int expected[6] = {50, 50, 100, 100, 50, 50};
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 34; ++x) {
                ASSERT_EQ(Pixel(x, y)[1], expected[y]) << format << " " << x << "," << y;
                ASSERT_EQ(Pixel(x, y)[2], 80);
            }
    }
}

TEST_F(MatrixToRGB32, OneFourthAveragesColumnsOfRowsFirst)
{
    for (int32_t format : {k420Planar, k420SemiPlanarUV}) {
        ConverterFunction kernel = format == k420Planar ? &VU_Matrix_420Planar_Interleaved32_OneFourth
                                                        : &VU_Matrix_420SemiPlanar_Interleaved32_OneFourth;
        // Blocks 0, 0 over 1, 3: 2, where averaging each row first gives 1.
        MakeSource(format, 40, 7, [](int x, int y) { return uint8_t(y % 2 == 0 ? 0 : x % 2 ? 3 : 1); },
                   Constant(128), Constant(128));
        ASSERT_EQ(Run(kernel, kBGRA, 20, 4, kLumaToByte0), kQVStatusDone);
        // 20 x 3 output pixels: the odd last source row has no partner and
        // is left out, its row of the destination untouched.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(Pixel(x, y)[0], 2) << format << " " << x << "," << y;
        EXPECT_EQ(mDestination->DescribeLostPoison({0, 0, 20, 3}), "");
    }
}

// Each output pixel of the one-fourth kernels takes the chroma sample at its
// own position.
TEST_F(MatrixToRGB32, OneFourthChromaIsTheSampleAtTheOutputPixel)
{
    int16_t matrix[16] = {};
    matrix[5] = 8192;
    matrix[10] = 8192;
    for (int32_t format : {k420Planar, k420SemiPlanarVU}) {
        ConverterFunction kernel = format == k420Planar ? &VU_Matrix_420Planar_Interleaved32_OneFourth
                                                        : &VU_Matrix_420SemiPlanar_Interleaved32_OneFourth;
        MakeSource(format, 36, 6, Constant(0), [](int x, int y) { return uint8_t(x + 10 * y); },
                   [](int x, int y) { return uint8_t(200 - x - y); });
        ASSERT_EQ(Run(kernel, kBGRA, 18, 3, matrix), kQVStatusDone);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 18; ++x) {
                // Slot 1 is the pair's first byte: Cr for the VU order.
                const int first = format == k420Planar ? x + 10 * y : 200 - x - y;
                const int second = format == k420Planar ? 200 - x - y : x + 10 * y;
                ASSERT_EQ(Pixel(x, y)[1], first) << format << " " << x << "," << y;
                ASSERT_EQ(Pixel(x, y)[2], second) << format << " " << x << "," << y;
            }
    }
}

// A slow source is read through its staging area and gives what a direct
// read gives; the source sits in guard pages, so a read past any plane
// faults.
TEST_F(MatrixToRGB32, SlowSourceThroughTheStagingArea)
{
    struct Case {
        int32_t format;
        ConverterFunction kernel;
        int32_t destWidth, destHeight;
    };
    const Case cases[] = {
        {k444Planar, &VU_Matrix_444Planar_Interleaved32, 0, 0},
        {k420SemiPlanarUV, &VU_Matrix_420SemiPlanar_Interleaved32, 0, 0},
        {k420SemiPlanarVU, &VU_Matrix_420SemiPlanar_Interleaved32_OneFourth, 1, 1},
    };
    for (const Case& c : cases)
        for (auto [width, height] : {std::pair{37, 5}, std::pair{64, 4}, std::pair{1, 1}}) {
            // One fourth leaves out an odd last column and row: of 1 x 1,
            // nothing is converted (or read).
            const int32_t outWidth = c.destWidth ? width / 2 : width;
            const int32_t outHeight = c.destHeight ? height / 2 : height;
            const bool converts = outWidth > 0 && outHeight > 0;
            const CTestMulHighMatrix matrix(kBT709, c.format, kBGRA, 0);
            std::vector<uint8_t> direct;
            for (bool slow : {false, true}) {
                CImageTraits traits = MakeTraits(c.format, width, height, kOpaque | (slow ? kImageFlagSlowMemory : 0));
                CGuardPagedImage source(traits, {-1, 0});
                source.FillRandom(static_cast<uint32_t>(width * 7 + height));
                alignas(16) uint8_t staging[4096];
                std::memset(staging, 0xEE, sizeof staging);
                source.GetSpec().mPlanes[3] = staging;
                CGuardPagedImage destination(MakeTraits(kBGRA, std::max(outWidth, 1), std::max(outHeight, 1)));
                QVKernelContext context;
                context.mSource = &source.GetSpec();
                context.mDest = &destination.GetSpec();
                context.mMatrix = matrix.Get();
                c.kernel(&context);
                ASSERT_EQ(context.mStatus, kQVStatusDone);
                const std::vector<uint8_t> out(destination.GetPlane(0),
                                               destination.GetPlane(0) + destination.GetPlaneSize(0));
                if (!slow) {
                    direct = out;
                    // A source without the slow flag never touches the area.
                    EXPECT_EQ(staging[0], 0xEE);
                } else {
                    EXPECT_EQ(out, direct) << c.format << " " << width << "x" << height;
                    EXPECT_EQ(staging[0] != 0xEE, converts);
                }
            }
        }
}

// Over all 2^24 inputs the kernels' arithmetic lies within 1 of the colour
// model for BT.601 and BT.709, truncating: mean error in [-0.7, 0].
TEST(MatrixToRGB32Sweep, WithinOneOfTheColourModel)
{
    for (auto [spec, code] : {std::pair{kBT601, 6}, std::pair{kBT709, 1}}) {
        const CTestColorModel model(code, false);
        const QVRowMatrix matrix =
            MakeRowMatrix(CTestMulHighMatrix(spec, k444Planar, kRGBA, 0).Get(), 3, 7, 5, 3, 255);
        std::vector<uint8_t> luma(256);
        std::vector<uint8_t> us(256);
        std::vector<uint8_t> vs(256);
        std::vector<uint8_t> out(4 * 256);
        int64_t sum[3] = {};
        int beyondOne = 0;
        for (int y = 0; y < 256; ++y)
            luma[y] = static_cast<uint8_t>(y);
        for (int u = 0; u < 256; ++u)
            for (int v = 0; v < 256; ++v) {
                std::fill(us.begin(), us.end(), uint8_t(u));
                std::fill(vs.begin(), vs.end(), uint8_t(v));
                kMatrixRowsReference.toRGB32[0][0]({luma.data(), us.data(), vs.data(), out.data(), 256, &matrix, false});
                for (int y = 0; y < 256; ++y) {
                    const uint8_t yuv[3] = {uint8_t(y), uint8_t(u), uint8_t(v)};
                    uint8_t rgb[3];
                    model.YUVToRGB8(yuv, rgb);
                    for (int c = 0; c < 3; ++c) {
                        const int difference = out[4 * y + c] - rgb[c];
                        sum[c] += difference;
                        beyondOne += std::abs(difference) > 1;
                    }
                }
            }
        EXPECT_EQ(beyondOne, 0) << "matrix code " << code;
        for (int c = 0; c < 3; ++c) {
            const double mean = static_cast<double>(sum[c]) / (1 << 24);
            EXPECT_LE(mean, 0.0) << "matrix code " << code << " channel " << c;
            EXPECT_GE(mean, -0.7) << "matrix code " << code << " channel " << c;
        }
    }
}

}  // namespace
