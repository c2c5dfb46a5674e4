// The 4:2:0 semi-planar to packed 4:2:2 and to 32-bit RGB kernels: every
// variant against the reference, the same bytes as the planar kernels from
// the split chroma, the values of each shape, and slow-memory staging.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "tests/support/imageconversion/KernelLevelTable.h"

namespace {

using KernelLevelTable::Kernel;
using KernelLevelTable::MakeTraits;
using KernelLevelTable::RegionBytes;
using KernelLevelTable::RunKernel;

// Handed to every MakeTraits call of these tests, so no picture here asks for extra padding.
constexpr int32_t kNoPadding[3] = {};
constexpr int32_t kUV = k420SemiPlanarUV;
constexpr int32_t kVU = k420SemiPlanarVU;

// Each semi-planar kernel beside the planar kernel of the same shape and
// output.
struct Pair {
    // Its name labels the traces, and its two half flags set the output size in
    // SameBytesAsThePlanarKernels.
    Kernel semiPlanar;
    // Read only by SameBytesAsThePlanarKernels, which wraps it in a Kernel of its own.
    ConverterFunction planar;
};

// The fields are filled by position, so the arguments must keep the order of Kernel's members. The
// #name text ties a failure trace to the function, and halves goes in twice because a one-fourth
// kernel halves both width and height.
#define SP(name, source, destination, halves)                                                              \
    Kernel { #name, &name, source, destination, halves, halves, kQVStatusDone }

// The UV and the VU kernel of one shape share a planar peer, since the order of the chroma pair is
// gone once the source is split. Both table tests walk this list, so a kernel added here is
// covered by each. An entry must pass true for halves exactly when its output is a quarter of the
// picture.
const Pair kPairs[] = {
    {SP(VU_420SemiPlanarUV_422YUYV, kUV, k422YUYV, false), &VU_420Planar_422YUYV},
    {SP(VU_420SemiPlanarUV_422UYVY, kUV, k422UYVY, false), &VU_420Planar_422UYVY},
    {SP(VU_420SemiPlanarUV_422UYVY_Deint, kUV, k422UYVY, false), &VU_420Planar_422UYVY_Deint},
    {SP(VU_420SemiPlanarUV_422UYVY_OneFourth, kUV, k422UYVY, true), &VU_420Planar_422UYVY_OneFourth},
    {SP(VU_420SemiPlanarVU_422YUYV, kVU, k422YUYV, false), &VU_420Planar_422YUYV},
    {SP(VU_420SemiPlanarVU_422UYVY, kVU, k422UYVY, false), &VU_420Planar_422UYVY},
    {SP(VU_420SemiPlanarVU_422UYVY_Deint, kVU, k422UYVY, false), &VU_420Planar_422UYVY_Deint},
    {SP(VU_420SemiPlanarVU_422UYVY_OneFourth, kVU, k422UYVY, true), &VU_420Planar_422UYVY_OneFourth},
    {SP(VU_420SemiPlanarUV_ARGB, kUV, kARGB, false), &VU_420Planar_ARGB},
    {SP(VU_420SemiPlanarUV_BGRA, kUV, kBGRA, false), &VU_420Planar_BGRA},
    {SP(VU_420SemiPlanarUV_RGBA, kUV, kRGBA, false), &VU_420Planar_RGBA},
    {SP(VU_420SemiPlanarVU_ARGB, kVU, kARGB, false), &VU_420Planar_ARGB},
    {SP(VU_420SemiPlanarVU_BGRA, kVU, kBGRA, false), &VU_420Planar_BGRA},
    {SP(VU_420SemiPlanarVU_RGBA, kVU, kRGBA, false), &VU_420Planar_RGBA},
    {SP(VU_420SemiPlanarUV_ARGB_Deint, kUV, kARGB, false), &VU_420Planar_ARGB_Deint},
    {SP(VU_420SemiPlanarUV_BGRA_Deint, kUV, kBGRA, false), &VU_420Planar_BGRA_Deint},
    {SP(VU_420SemiPlanarUV_RGBA_Deint, kUV, kRGBA, false), &VU_420Planar_RGBA_Deint},
    {SP(VU_420SemiPlanarVU_ARGB_Deint, kVU, kARGB, false), &VU_420Planar_ARGB_Deint},
    {SP(VU_420SemiPlanarVU_BGRA_Deint, kVU, kBGRA, false), &VU_420Planar_BGRA_Deint},
    {SP(VU_420SemiPlanarVU_RGBA_Deint, kVU, kRGBA, false), &VU_420Planar_RGBA_Deint},
    {SP(VU_420SemiPlanarUV_ARGB_OneFourth, kUV, kARGB, true), &VU_420Planar_ARGB_OneFourth},
    {SP(VU_420SemiPlanarUV_BGRA_OneFourth, kUV, kBGRA, true), &VU_420Planar_BGRA_OneFourth},
    {SP(VU_420SemiPlanarUV_RGBA_OneFourth, kUV, kRGBA, true), &VU_420Planar_RGBA_OneFourth},
    {SP(VU_420SemiPlanarVU_ARGB_OneFourth, kVU, kARGB, true), &VU_420Planar_ARGB_OneFourth},
    {SP(VU_420SemiPlanarVU_BGRA_OneFourth, kVU, kBGRA, true), &VU_420Planar_BGRA_OneFourth},
    {SP(VU_420SemiPlanarVU_RGBA_OneFourth, kVU, kRGBA, true), &VU_420Planar_RGBA_OneFourth},
};

#undef SP

TEST(SemiPlanarKernels, EveryVariantEqualsTheReference)
{
    for (const Pair& pair : kPairs)
        KernelLevelTable::CheckEveryVariant(pair.semiPlanar);
}

// The planar 4:2:0 picture with the same samples: Cb and Cr split from the
// pairs in the source's order.
void SplitToPlanar(const CGuardPagedImage& semiPlanar, CGuardPagedImage& planar)
{
    // All sizes are taken from the semi-planar picture, so the caller must create the planar one
    // with the same width and height. The samples are written through the plane pointers of a
    // const spec, which is why planar's own spec never changes.
    const CImageBufferSpec& s = semiPlanar.GetSpec();
    const CImageBufferSpec& p = planar.GetSpec();
    const bool vu = s.mFormat.mPixelFormat == kVU;
    // Rows are copied one at a time and only mWidth bytes each, because the two pictures may have
    // different row sizes.
    for (int32_t y = 0; y < s.mHeight; ++y)
        std::memcpy(p.mPlanes[0] + y * p.GetPlaneRowBytes(0), s.mPlanes[0] + y * s.GetPlaneRowBytes(0), s.mWidth);
    // Asking about kUV serves both orders, as they differ only in which byte of a pair comes
    // first. An element of plane 1 is a whole pair, hence the step of 2 * k bytes below.
    for (int32_t y = 0; y < QVKernelFrame::GetPlaneRows(kUV, 1, s.mHeight); ++y)
        for (int32_t k = 0; k < QVKernelFrame::GetPlaneElements(kUV, 1, s.mWidth); ++k) {
            const uint8_t* pair = s.mPlanes[1] + y * s.GetPlaneRowBytes(1) + 2 * k;
            // Plane 1 takes Cb and plane 2 Cr whatever the source order: a VU pair (200, 60) puts
            // 60 in plane 1 and 200 in plane 2.
            p.mPlanes[1][y * p.GetPlaneRowBytes(1) + k] = pair[vu ? 1 : 0];
            p.mPlanes[2][y * p.GetPlaneRowBytes(2) + k] = pair[vu ? 0 : 1];
        }
}

// Semi-planar and planar sources of the same samples convert to the same
// bytes, over widths around the chunk and block sizes.
TEST(SemiPlanarKernels, SameBytesAsThePlanarKernels)
{
    // Odd widths leave a last column without a partner, odd heights a last row without one, and 2
    // x 1 has no complete row pair at all.
    const struct {
        int32_t width, height;
    } sizes[] = {{16, 2}, {17, 3}, {18, 5}, {1100, 6}, {1031, 7}, {2, 1}};
    for (const Pair& pair : kPairs)
        for (const auto& size : sizes) {
            SCOPED_TRACE(testing::Message() << pair.semiPlanar.name << " " << size.width << "x" << size.height);
            CGuardPagedImage source(MakeTraits(pair.semiPlanar.sourceFormat, size.width, size.height, kNoPadding));
            // The seed depends on the size alone, 17 x 3 giving 17 + 9 = 26, so a failing size can
            // be run again on the same samples.
            source.FillRandom(static_cast<uint32_t>(size.width + 3 * size.height));
            CGuardPagedImage planar(MakeTraits(k420Planar, size.width, size.height, kNoPadding));
            SplitToPlanar(source, planar);
            // Halving rounds up so that an odd last column or row still yields an output pixel: 17
            // x 3 becomes 9 x 2, and 2 x 1 becomes 1 x 1.
            const int32_t outWidth = pair.semiPlanar.halfWidth ? (size.width + 1) / 2 : size.width;
            const int32_t outHeight = pair.semiPlanar.halfHeight ? (size.height + 1) / 2 : size.height;
            const CImageTraits outTraits =
                MakeTraits(pair.semiPlanar.destinationFormat, outWidth, outHeight, kNoPadding);
            CGuardPagedImage fromSemiPlanar(outTraits);
            CGuardPagedImage fromPlanar(outTraits);
            ASSERT_EQ(RunKernel(pair.semiPlanar, source.GetSpec(), fromSemiPlanar.GetSpec()), kQVStatusDone);
            // The half flags stay false even for a one-fourth peer, because outTraits already
            // carries the reduced size and both kernels write to pictures made from it.
            const Kernel planarKernel{"planar", pair.planar, k420Planar, 0, false, false, 0};
            ASSERT_EQ(RunKernel(planarKernel, planar.GetSpec(), fromPlanar.GetSpec()), kQVStatusDone);
            // Comparing inside ASSERT_TRUE keeps a mismatch from printing both byte arrays; the
            // trace above names the kernel and the size.
            ASSERT_TRUE(RegionBytes(fromSemiPlanar, outWidth, outHeight) ==
                        RegionBytes(fromPlanar, outWidth, outHeight));
        }
}

// Fixture for tests that state expected bytes. MakeSource must come first, then Run, and only then
// At or Bytes. Run may be repeated on one source, but each call replaces mOut, so a pointer from
// At is dead after the next Run.
class SemiPlanarValues : public ::testing::Test {
protected:
    // A semi-planar source whose luma comes from luma(x, y) and whose every
    // chroma pair is (first, second) in memory order.
    template <class LumaOf>
    void MakeSource(int32_t format, int32_t width, int32_t height, LumaOf luma, uint8_t first = 128,
                    uint8_t second = 128)
    {
        CImageTraits traits = MakeTraits(format, width, height, kNoPadding);
        // Sets the source's alpha to its full 16-bit value, which the RGB tests expect to see as
        // 255. Run adds no such flag to the output picture, so this is the only place where the
        // fixture sets alpha.
        traits.mFlags = 0xFFFFu << kImageFlagAlphaShift;
        mSource = std::make_unique<CGuardPagedImage>(traits);
        const CImageBufferSpec& s = mSource->GetSpec();
        // The cast keeps the low eight bits, so luma should return 0 to 255 if a test wants the
        // value it wrote.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                s.mPlanes[0][y * s.GetPlaneRowBytes(0) + x] = static_cast<uint8_t>(luma(x, y));
        // Fills the whole chroma plane rather than the visible pairs. Testing i + 1 against the
        // size keeps the second write inside a plane of odd size, and an empty plane cannot wrap
        // the unsigned bound.
        for (size_t i = 0; i + 1 < mSource->GetPlaneSize(1); i += 2) {
            s.mPlanes[1][i] = first;
            s.mPlanes[1][i + 1] = second;
        }
    }

    // Width and height are those of the output, so one-fourth tests pass half of the source's. A
    // failed ASSERT leaves only this method, and the test goes on to its own checks; mOut is set
    // before the conversion, so At still has a picture to read.
    void Run(ConverterFunction function, int32_t format, int32_t width, int32_t height)
    {
        mOut = std::make_unique<CGuardPagedImage>(MakeTraits(format, width, height, kNoPadding));
        const Kernel kernel{"kernel", function, 0, format, false, false, 0};
        ASSERT_EQ(RunKernel(kernel, mSource->GetSpec(), mOut->GetSpec()), kQVStatusDone);
    }

    // Here x counts four-byte units. In RGB that is one pixel; in packed 4:2:2 it is two, so x = 7
    // stands for columns 14 and 15.
    const uint8_t* At(int x, int y) const
    {
        return mOut->GetPlane(0) + y * mOut->GetSpec().GetPlaneRowBytes(0) + 4 * x;
    }
    // Two pointers select the vector's range constructor, giving a copy of the four bytes that
    // stays valid after another Run.
    std::vector<uint8_t> Bytes(int x, int y) const { return {At(x, y), At(x, y) + 4}; }

    std::unique_ptr<CGuardPagedImage> mSource;
    std::unique_ptr<CGuardPagedImage> mOut;
};

TEST_F(SemiPlanarValues, PackedElementsCarryBothRowsChromaInTheirOrder)
{
    MakeSource(kUV, 16, 2, [](int x, int y) { return 10 * y + x; }, 60, 200);
    Run(&VU_420SemiPlanarUV_422UYVY, k422UYVY, 16, 2);
    EXPECT_EQ(Bytes(0, 0), (std::vector<uint8_t>{60, 0, 200, 1}));
    // Unit 7 of row 1 holds columns 14 and 15, so its luma is 10 + 14 = 24 and 25. The chroma is
    // that of row 0, because both rows share one chroma row.
    EXPECT_EQ(Bytes(7, 1), (std::vector<uint8_t>{60, 24, 200, 25}));
    Run(&VU_420SemiPlanarUV_422YUYV, k422YUYV, 16, 2);
    EXPECT_EQ(Bytes(3, 1), (std::vector<uint8_t>{16, 60, 17, 200}));
    // Format 13 holds V first: the output keeps U before V.
    MakeSource(kVU, 16, 2, [](int x, int y) { return 10 * y + x; }, 200, 60);
    Run(&VU_420SemiPlanarVU_422UYVY, k422UYVY, 16, 2);
    EXPECT_EQ(Bytes(0, 0), (std::vector<uint8_t>{60, 0, 200, 1}));
    Run(&VU_420SemiPlanarVU_422UYVY_Deint, k422UYVY, 16, 2);
    // Only the chroma bytes are checked, since this kernel also blends luma between rows.
    EXPECT_EQ(Bytes(0, 0)[0], 60);
    EXPECT_EQ(Bytes(0, 0)[2], 200);
}

// 17 and 18 columns and an odd last row are converted, in both chroma orders;
// so is every pixel of a 20 x 3 RGB picture (its last four columns and its
// last row) and of a picture smaller than one block. Kernels that stopped at
// the last whole block and row pair would leave those pixels as they were
// and still report the conversion done.
TEST_F(SemiPlanarValues, LastColumnsAndOddLastRowAreConverted)
{
    for (int32_t format : {kUV, kVU})
        for (int32_t width : {17, 18}) {
            MakeSource(format, width, 3, [](int x, int y) { return 100 + x + y; }, 70, 80);
            Run(format == kUV ? &VU_420SemiPlanarUV_422UYVY : &VU_420SemiPlanarVU_422UYVY, k422UYVY, width, 3);
            // The rectangle is the area the kernel may write; an empty text means that the poison
            // outside it is intact.
            EXPECT_EQ(mOut->DescribeLostPoison({0, 0, double(width), 3}), "");
            const uint8_t u = format == kUV ? 70 : 80;
            const uint8_t v = format == kUV ? 80 : 70;
            // Unit 8 holds columns 16 and 17, and in row 2 their luma is 100 + 16 + 2 = 118 and
            // 119. At width 17 there is no column 17, so the last real sample is repeated and both
            // are 118.
            EXPECT_EQ(Bytes(8, 2), (std::vector<uint8_t>{u, 118, v, uint8_t(width == 17 ? 118 : 119)}));
        }
    const struct {
        int32_t width, height;
    } sizes[] = {{20, 3}, {4, 1}};
    for (int32_t format : {kUV, kVU})
        for (const auto& size : sizes) {
            MakeSource(format, size.width, size.height, [](int, int) { return 128; });
            Run(format == kUV ? &VU_420SemiPlanarUV_BGRA : &VU_420SemiPlanarVU_BGRA, kBGRA, size.width, size.height);
            // Neutral chroma leaves grey: (128 - 16) * 255 / 219 is about 130.4, hence 130 in all
            // three colours.
            for (int y = 0; y < size.height; ++y)
                for (int x = 0; x < size.width; ++x)
                    ASSERT_EQ(Bytes(x, y), (std::vector<uint8_t>{130, 130, 130, 255})) << x << "," << y;
        }
}

TEST_F(SemiPlanarValues, PackedDeinterlaceAndOneFourth)
{
    // One row of 235 between rows of 16.
    MakeSource(kUV, 32, 6, [](int, int y) { return y == 2 ? 235 : 16; });
    Run(&VU_420SemiPlanarUV_422UYVY_Deint, k422UYVY, 32, 6);
    // The values fit weights of 1, 2, 1 over three rows, rounded: row 2 gives (16 + 2 * 235 + 16)
    // / 4 = 125.5, so 126, and rows 1 and 3 give (16 + 2 * 16 + 235) / 4 = 70.75, so 71. Row 0 has
    // no bright neighbour and stays 16.
    EXPECT_EQ(At(5, 2)[1], 126);
    EXPECT_EQ(At(5, 1)[1], 71);
    EXPECT_EQ(At(5, 3)[3], 71);
    EXPECT_EQ(At(5, 0)[1], 16);
    // One fourth: rows averaged per column, then the columns; chroma pairs of
    // one row averaged.
    MakeSource(kUV, 32, 2, [](int x, int y) { return (x % 2 ? 101 : 100) + (y ? 3 : 0); });
    {
        const CImageBufferSpec& s = mSource->GetSpec();
        // A 32 x 2 picture has one row of 16 pairs. Alternating U between 10 and 11 makes the
        // average of two neighbours visible, while the constant V must come through as 50.
        for (int k = 0; k < 16; ++k) {
            s.mPlanes[1][2 * k] = static_cast<uint8_t>(k % 2 ? 11 : 10);
            s.mPlanes[1][2 * k + 1] = 50;
        }
    }
    Run(&VU_420SemiPlanarUV_422UYVY_OneFourth, k422UYVY, 16, 1);
    // avg(avg(100, 103), avg(101, 104)) = avg(102, 103) = 103; avg(10, 11) = 11.
    EXPECT_EQ(Bytes(0, 0), (std::vector<uint8_t>{11, 103, 50, 103}));
}

TEST_F(SemiPlanarValues, RGBColoursDeinterlaceAndOneFourth)
{
    struct Case {
        uint8_t y, u, v;
        std::vector<uint8_t> bgra;
    };
    // These are the kernel's exact results, not ideal colours: white is 254, not 255. In the last
    // case luma adds nothing and both chroma offsets are 16 - 128 = -112, so blue and red clamp to
    // 0 while green rises to 134.
    const Case cases[] = {
        {16, 128, 128, {0, 0, 0, 255}},   {128, 128, 128, {130, 130, 130, 255}}, {235, 128, 128, {254, 254, 254, 255}},
        {81, 90, 240, {0, 0, 254, 255}},  {145, 54, 34, {0, 255, 0, 255}},      {41, 240, 110, {255, 0, 0, 255}},
        {16, 16, 16, {0, 134, 0, 255}},
    };
    for (const Case& c : cases) {
        MakeSource(kUV, 18, 3, [&](int, int) { return c.y; }, c.u, c.v);
        Run(&VU_420SemiPlanarUV_BGRA, kBGRA, 18, 3);
        EXPECT_EQ(Bytes(17, 2), c.bgra) << int{c.y};
        // V goes first in memory here, so the same expected bytes apply to both orders.
        MakeSource(kVU, 18, 3, [&](int, int) { return c.y; }, c.v, c.u);
        Run(&VU_420SemiPlanarVU_BGRA, kBGRA, 18, 3);
        EXPECT_EQ(Bytes(0, 0), c.bgra) << int{c.y};
    }
    // Even rows hold top and odd rows bottom. Flat grey does not match the plain kernel's result,
    // 128 giving 128 here against 130 there and 235 giving 252 against 254, so the two tables
    // cannot share values.
    const struct {
        int top, bottom;
        uint8_t value;
    } blends[] = {{235, 235, 252}, {128, 128, 128}, {16, 16, 0}, {100, 200, 152}, {16, 235, 124}, {50, 60, 42}};
    for (const auto& b : blends) {
        MakeSource(kUV, 48, 7, [&](int, int y) { return y % 2 ? b.bottom : b.top; });
        Run(&VU_420SemiPlanarUV_RGBA_Deint, kRGBA, 48, 7);
        // Even and odd rows expect one value, so each output row must weigh both lumas alike.
        // Column 47 is the last one.
        for (int y : {0, 1, 5})
            EXPECT_EQ(Bytes(47, y), (std::vector<uint8_t>{b.value, b.value, b.value, 255})) << b.top << "/" << b.bottom;
    }
    MakeSource(kUV, 32, 2, [](int x, int y) { return y ? (x % 2 ? 104 : 102) : (x % 2 ? 101 : 100); });
    Run(&VU_420SemiPlanarUV_ARGB_OneFourth, kARGB, 16, 1);
    EXPECT_EQ(Bytes(15, 0), (std::vector<uint8_t>{255, 100, 100, 100}));
    // Each 2 x 2 block has three samples of 255 and one of 0, a mean of 191.25. Converting that
    // mean gives (191.25 - 16) * 255 / 219, about 204; converting first would clamp each sample
    // and average to about 191. The expected 204 therefore fixes the order: average, then convert.
    MakeSource(kUV, 32, 2, [](int x, int y) { return y || x % 2 ? 255 : 0; });
    Run(&VU_420SemiPlanarUV_ARGB_OneFourth, kARGB, 16, 1);
    EXPECT_EQ(Bytes(3, 0), (std::vector<uint8_t>{255, 204, 204, 204}));
}

// A slow source is read through its scratch area, which sits in guard pages
// sized to what the staging needs: every variant gives the direct reads'
// bytes.
TEST_F(SemiPlanarValues, SlowSourcesAreStagedWithinTheirPlanes)
{
    const ConverterFunction staged[] = {&VU_420SemiPlanarUV_422YUYV, &VU_420SemiPlanarUV_422UYVY,
                                        &VU_420SemiPlanarUV_BGRA};
    const int32_t formats[] = {k422YUYV, k422UYVY, kBGRA};
    for (int32_t width : {13, 100, 1031})
        for (int32_t height : {1, 5})
            for (int i = 0; i < 3; ++i) {
                SCOPED_TRACE(testing::Message() << width << "x" << height << " kernel " << i);
                CGuardPagedImage source(MakeTraits(kUV, width, height, kNoPadding), {-1, 0});
                source.FillRandom(static_cast<uint32_t>(width * height));
                CGuardPagedImage direct(MakeTraits(formats[i], width, height, kNoPadding));
                const Kernel kernel{"staged", staged[i], kUV, formats[i], false, false, 0};
                // The direct result is taken before the source is marked slow, and serves as the
                // reference for every variant below.
                ASSERT_EQ(RunKernel(kernel, source.GetSpec(), direct.GetSpec()), kQVStatusDone);

                const int64_t luma = source.GetSpec().GetPlaneRowBytes(0);
                const int64_t chroma = source.GetSpec().GetPlaneRowBytes(1);
                // Room for two luma rows and one chroma row, each rounded up to 64 bytes. With 100
                // bytes in a row of either plane that is 2 * 128 + 128 = 384.
                const int32_t scratchBytes =
                    static_cast<int32_t>(2 * ((luma + 63) / 64) * 64 + (chroma + 63) / 64 * 64);
                CGuardPagedImage scratch(MakeTraits(19, scratchBytes, 1, kNoPadding));
                // The copied spec points at the same samples, so source must outlive it. Only the
                // flag and the fourth plane pointer, which hands over the scratch area, differ
                // from the direct run.
                CImageBufferSpec slow = source.GetSpec();
                slow.mFlags |= kImageFlagSlowMemory;
                slow.mPlanes[3] = scratch.GetPlane(0);
                for (uint32_t word : KernelLevelTable::VariantWords()) {
                    // A named object lives to the end of this pass and so spans the RunKernel
                    // call; a temporary would be gone before it.
                    const CNoxCpuFeatureOverride features(word);
                    // A new picture for each word, so that no variant can pass on bytes left by
                    // the one before.
                    CGuardPagedImage viaScratch(MakeTraits(formats[i], width, height, kNoPadding));
                    ASSERT_EQ(RunKernel(kernel, slow, viaScratch.GetSpec()), kQVStatusDone);
                    ASSERT_TRUE(RegionBytes(viaScratch, width, height) == RegionBytes(direct, width, height))
                        << "word " << word;
                }
                // Lost poison shows that something wrote to the scratch area. Without this check,
                // kernels that ignored the flag and read the source directly would pass too.
                EXPECT_NE(scratch.DescribeLostPoison(), "") << "the scratch area was not used";
            }
}

}  // namespace
