// The kernels from 32-bit RGB (fixed BT.601 and colour matrix, planar,
// semi-planar, tiled 64x16, 4:4:4 and 32-bit) and the semi-planar
// deinterlace, called directly.
#include <gtest/gtest.h>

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

// The colour word handed to CTestMulHighMatrix. The sweep below compares its matrix with the
// colour model of code 6, and that of kBT709 with code 1.
constexpr uint32_t kBT601 = 0x02020205;
constexpr uint32_t kBT709 = 0x01010105;

// alignmentBits packs two powers of two: the low half rounds the row length, the upper half the
// row count. The tiled tests pass 6 | (4 << 16) for multiples of 64 pixels and 16 rows.
CImageTraits MakeTraits(int32_t format, int32_t width, int32_t height, uint32_t alignmentBits = 1)
{
    CImageTraits traits;
    traits.mFormat = {format, kComponentOrderNormal};
    traits.mWidth = width;
    traits.mHeight = height;
    traits.mPixelAspectRatio = 1;
    traits.mFlags = 0xFFFFu << kImageFlagAlphaShift;
    traits.mAlignmentBits = alignmentBits;
    return traits;
}

// The byte slots of R, G, B and alpha in each 32-bit order.
struct Order {
    int32_t format;
    int r, g, b, a;
};
// Kept in the same order as kFixedKernels, because tests use one index for both tables. Index 1,
// BGRA, is also used by number in many tests.
constexpr Order kOrders[] = {{kARGB, 1, 2, 3, 0}, {kBGRA, 2, 1, 0, 3}, {kRGBA, 0, 1, 2, 3}};

struct RGB {
    uint8_t r, g, b;
};
using PixelOf = std::function<RGB(int x, int y)>;

// A test calls MakeSource first, then Run; At and Stride then read the destination of the latest
// Run. The source survives, so several kernels can convert the same picture.
class FromRGB32 : public ::testing::Test {
protected:
    void MakeSource(const Order& order, int32_t width, int32_t height, const PixelOf& pixel)
    {
        mSource = std::make_unique<CGuardPagedImage>(MakeTraits(order.format, width, height));
        const CImageBufferSpec& spec = mSource->GetSpec();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Rows are found through the plane's own row length, which can be longer than 4 *
                // width.
                uint8_t* p = spec.mPlanes[0] + y * spec.GetPlaneRowBytes(0) + 4 * x;
                const RGB c = pixel(x, y);
                p[order.r] = c.r;
                p[order.g] = c.g;
                p[order.b] = c.b;
                p[order.a] = static_cast<uint8_t>(x * 37 + y);  // never reaches the result
            }
    }

    // Returns the status instead of asserting it, so that refusals can be tested as well. Each
    // call replaces mDestination by a freshly poisoned image; anything needed from an earlier
    // result must be copied out before.
    int32_t Run(ConverterFunction kernel, const CImageTraits& destination, const int16_t* matrix = nullptr,
                int32_t originX = 0)
    {
        mDestination = std::make_unique<CGuardPagedImage>(destination);
        QVKernelContext context;
        context.mSource = &mSource->GetSpec();
        context.mDest = &mDestination->GetSpec();
        context.mMatrix = matrix;
        context.mDestOriginX = originX;
        kernel(&context);
        return context.mStatus;
    }

    // The offset counts bytes from the start of the plane, so callers add y * Stride(plane)
    // themselves.
    uint8_t At(int plane, int64_t offset) const { return mDestination->GetPlane(plane)[offset]; }
    int64_t Stride(int plane) const { return mDestination->GetSpec().GetPlaneRowBytes(plane); }

    std::unique_ptr<CGuardPagedImage> mSource;
    std::unique_ptr<CGuardPagedImage> mDestination;
};

PixelOf Uniform(RGB c)
{
    // Captured by value, because the returned function outlives the argument.
    return [c](int, int) { return c; };
}

// One semi-planar kernel serves both chroma orders and takes the order from the destination's
// format; the tiled one is run with UV here.
struct FixedKernel {
    int32_t source;
    ConverterFunction planar;
    ConverterFunction semiPlanar;
    ConverterFunction tiled;
};
constexpr FixedKernel kFixedKernels[] = {
    {kARGB, &VU_ARGB_420Planar, &VU_ARGB_420SemiPlanar, &VU_ARGB_420SemiPlanarUVTiled64x16},
    {kBGRA, &VU_BGRA_420Planar, &VU_BGRA_420SemiPlanar, &VU_BGRA_420SemiPlanarUVTiled64x16},
    {kRGBA, &VU_RGBA_420Planar, &VU_RGBA_420SemiPlanar, &VU_RGBA_420SemiPlanarUVTiled64x16},
};

// The fixed BT.601 values in every source order and every 4:2:0 layout (VU
// writes Cr first); the alpha byte has no effect.
TEST_F(FromRGB32, FixedBT601Values)
{
    struct Case {
        RGB rgb;
        int y, cb, cr;
    };
    // Greys give chroma 127 rather than 128, except black: the chroma coefficients cancel out, but
    // the arithmetic truncates downwards, so the result falls just short of 128.
    const Case cases[] = {{{0, 0, 0}, 16, 128, 128},      {{255, 255, 255}, 235, 127, 127},
                          {{128, 128, 128}, 125, 127, 127}, {{255, 0, 0}, 81, 90, 239},
                          {{0, 255, 0}, 144, 53, 34},      {{0, 0, 255}, 40, 239, 109}};
    for (int o = 0; o < 3; ++o)
        for (const Case& c : cases)
            for (int32_t layout : {k420Planar, k420SemiPlanarUV, k420SemiPlanarVU}) {
                // 35 x 5 is odd both ways, so the last chroma column and row come from blocks that
                // are only partly inside the picture. As the colour is uniform, those must have
                // the same value as full blocks.
                MakeSource(kOrders[o], 35, 5, Uniform(c.rgb));
                const FixedKernel& k = kFixedKernels[o];
                ASSERT_EQ(Run(layout == k420Planar ? k.planar : k.semiPlanar, MakeTraits(layout, 35, 5)), kQVStatusDone);
                for (int y = 0; y < 5; ++y)
                    for (int x = 0; x < 35; ++x)
                        ASSERT_EQ(At(0, y * Stride(0) + x), c.y) << layout << " " << x << "," << y;
                // The chroma extents round up: (35 + 1) / 2 = 18 columns and (5 + 1) / 2 = 3 rows.
                for (int y = 0; y < 3; ++y)
                    for (int x = 0; x < 18; ++x) {
                        int cb, cr;
                        if (layout == k420Planar) {
                            cb = At(1, y * Stride(1) + x);
                            cr = At(2, y * Stride(2) + x);
                        } else {
                            const int first = At(1, y * Stride(1) + 2 * x);
                            const int second = At(1, y * Stride(1) + 2 * x + 1);
                            cb = layout == k420SemiPlanarUV ? first : second;
                            cr = layout == k420SemiPlanarUV ? second : first;
                        }
                        ASSERT_EQ(cb, c.cb) << layout << " " << x << "," << y;
                        ASSERT_EQ(cr, c.cr) << layout << " " << x << "," << y;
                    }
                // Given a region, the check allows writes inside it and reports poison lost
                // elsewhere; an empty text means none was. Called without a region, as after a
                // refusal, it covers the whole image.
                EXPECT_EQ(mDestination->DescribeLostPoison({0, 0, 35, 5}), "");
            }
}

// Chroma averages each row's pair first, rounding up: R 0, 1 over 0, 0
// averages to 1, as a block of R 1 does.
TEST_F(FromRGB32, BlockAverageRoundsUp)
{
    // With 1 on top: avg(0, 1) = 1, then avg(1, 0) = 1, and R 1 pulls Cb just under 128, which
    // truncates to 127. Averaging all four at once, (1 + 2) / 4 = 0, would leave 128. The black
    // block is the control.
    for (auto [top, expected] : {std::pair{uint8_t(1), 127}, std::pair{uint8_t(0), 128}}) {
        MakeSource(kOrders[1], 2, 2, [&](int x, int y) { return RGB{uint8_t(y == 0 && x == 1 ? top : 0), 0, 0}; });
        ASSERT_EQ(Run(&VU_BGRA_420Planar, MakeTraits(k420Planar, 2, 2)), kQVStatusDone);
        EXPECT_EQ(At(1, 0), expected);
    }
}

// Tiled destinations (64 x 16 tiles, 64-pixel row lengths, 16-row counts).
class ToTiled : public FromRGB32 {
protected:
    // Row lengths of 0 are derived from the width; others are in pixels and set luma and chroma
    // apart, so a kernel that reuses the luma stride for chroma is caught.
    static CImageTraits Tiled(int32_t width, int32_t height, int32_t lumaRow = 0, int32_t chromaRow = 0)
    {
        CImageTraits traits = MakeTraits(k420SemiPlanarUVTiled64x16, width, height, 6 | (4 << 16));
        traits.mPlaneAllocWidth[0] = lumaRow;
        traits.mPlaneAllocWidth[1] = chromaRow;
        return traits;
    }
    // Whole tile rows first, then 1024-byte tiles, then 64-byte lines inside the tile. With stride
    // 128, x 70 and y 20 give 1 * 16 * 128 + 1 * 1024 + 4 * 64 + 6 = 3334. For chroma, x counts
    // bytes, two to a pair, and the stride must be a multiple of 64.
    static int64_t Tile(int x, int y, int64_t stride)
    {
        return (y / 16) * 16 * stride + (x / 64) * 1024 + (y % 16) * 64 + (x % 64);
    }

    // Converts to semi-planar and to tiled and checks every byte of the
    // picture lies where the layout puts it, and nothing else was written.
    void ExpectTiledEqualsSemiPlanar(ConverterFunction semiPlanar, ConverterFunction tiled, int32_t width,
                                     int32_t height, const CImageTraits& traits, const int16_t* matrix = nullptr)
    {
        // The semi-planar result serves as the reference. It is copied into tight arrays because
        // the second Run replaces mDestination.
        ASSERT_EQ(Run(semiPlanar, MakeTraits(k420SemiPlanarUV, width, height), matrix), kQVStatusDone);
        std::vector<uint8_t> luma(static_cast<size_t>(width) * height);
        std::vector<uint8_t> chroma(static_cast<size_t>((width + 1) / 2) * 2 * ((height + 1) / 2));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                luma[y * width + x] = At(0, y * Stride(0) + x);
        // An odd width still fills its last pair: 77 pixels give 39 pairs, so 78 bytes a row.
        const int pairs = (width + 1) / 2;
        for (int y = 0; y < (height + 1) / 2; ++y)
            for (int x = 0; x < 2 * pairs; ++x)
                chroma[y * 2 * pairs + x] = At(1, y * Stride(1) + x);

        // ASSERT_EQ leaves just this helper when it fails; the calling test goes on with its next
        // case.
        ASSERT_EQ(Run(tiled, traits, matrix), kQVStatusDone);
        CGuardPagedImage& image = *mDestination;
        // Marks the bytes that belong to the picture. Whatever stays unmarked, such as columns
        // right of the width or the rest of the last tile row, must still hold the poison.
        std::vector<std::vector<bool>> written(2);
        for (int plane = 0; plane < 2; ++plane)
            written[plane].assign(image.GetPlaneSize(plane), false);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int64_t at = Tile(x, y, Stride(0));
                ASSERT_EQ(At(0, at), luma[y * width + x]) << x << "," << y;
                written[0][at] = true;
            }
        for (int y = 0; y < (height + 1) / 2; ++y)
            for (int x = 0; x < 2 * pairs; ++x) {
                const int64_t at = Tile(x, y, Stride(1));
                ASSERT_EQ(At(1, at), chroma[y * 2 * pairs + x]) << x << "," << y;
                written[1][at] = true;
            }
        int stray = 0;
        for (int plane = 0; plane < 2; ++plane)
            for (size_t i = 0; i < written[plane].size(); ++i)
                stray += !written[plane][i] && image.GetPlane(plane)[i] != CGuardPagedImage::kPoison;
        EXPECT_EQ(stray, 0);
    }
};

PixelOf Noise()
{
    // A hash of the coordinates, so each call paints the same picture. The products are unsigned
    // and wrap without undefined behaviour.
    return [](int x, int y) {
        const uint32_t h = static_cast<uint32_t>(x * 2654435761u) ^ static_cast<uint32_t>(y * 40503u);
        return RGB{uint8_t(h >> 3), uint8_t(h >> 11), uint8_t(h >> 19)};
    };
}

TEST_F(ToTiled, BytesLieWhereTheLayoutPutsThem)
{
    struct Case {
        const char* what;
        int32_t width, height, lumaRow, chromaRow;
    };
    // The zeros let the strides follow from the width: 96 rounds up to 128, and 40 to 64. The odd
    // size needs 32 luma rows for its 19, and fills 10 chroma rows of 39 pairs.
    const Case cases[] = {
        {"128 x 64, stride 128: luma tiles 0-7 and chroma tiles 0-3 full", 128, 64, 0, 0},
        {"width 96: columns 32-63 of the second tile column unwritten", 96, 32, 0, 0},
        {"width 40", 40, 32, 0, 0},
        {"height 20: rows 16-19 of luma tile row 1, chroma rows 0-9", 128, 20, 0, 0},
        {"unequal strides: luma 128, chroma 192 pixels", 128, 64, 128, 192},
        {"odd size", 77, 19, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int o = 0; o < 3; ++o) {
            MakeSource(kOrders[o], c.width, c.height, Noise());
            ExpectTiledEqualsSemiPlanar(kFixedKernels[o].semiPlanar, kFixedKernels[o].tiled, c.width, c.height,
                                        Tiled(c.width, c.height, c.lumaRow, c.chromaRow));
            // Built for UV order and shared by the linear and the tiled kernel, so that a
            // difference between them can come from the layout alone.
            const CTestMulHighMatrix matrix(0, kOrders[o].format, k420SemiPlanarUV, kBT709);
            ExpectTiledEqualsSemiPlanar(&VU_Matrix_Interleaved32_420SemiPlanar,
                                        &VU_Matrix_Interleaved32_420SemiPlanarTiled64x16, c.width, c.height,
                                        Tiled(c.width, c.height, c.lumaRow, c.chromaRow), matrix.Get());
        }
    }
    // Chroma tile row 1 of the unequal strides starts at 16 x 192.
    MakeSource(kOrders[1], 128, 64, Uniform({0, 0, 0}));
    ASSERT_EQ(Run(&VU_BGRA_420SemiPlanarUVTiled64x16, Tiled(128, 64, 128, 192)), kQVStatusDone);
    // Black has chroma 128. With three tile columns in the chroma stride, a 128-pixel picture
    // fills two; the byte before the second tile row is the end of the unused third tile and keeps
    // its poison.
    EXPECT_EQ(At(1, 16 * 192), 128);
    EXPECT_EQ(At(1, 16 * 192 - 1), CGuardPagedImage::kPoison);
}

// A moved origin, a row length off the 64 grid or a row count off the 16
// grid is refused, and nothing is written.
TEST_F(ToTiled, DestinationsOffTheTileGridAreRefused)
{
    MakeSource(kOrders[1], 64, 32, Uniform({1, 2, 3}));
    // The matrix is valid and is passed to both kernels, so that a missing one cannot be the cause
    // of a refusal.
    const CTestMulHighMatrix matrix(0, kBGRA, k420SemiPlanarUV, kBT601);
    for (ConverterFunction kernel : {&VU_BGRA_420SemiPlanarUVTiled64x16, &VU_Matrix_Interleaved32_420SemiPlanarTiled64x16}) {
        // An origin of 64 is refused although it falls on a tile boundary.
        EXPECT_EQ(Run(kernel, Tiled(128, 32), matrix.Get(), 64), kQVStatusFailed);
        EXPECT_EQ(mDestination->DescribeLostPoison(), "");
        // Without the low alignment field the row length stays 96, which is one and a half tiles.
        EXPECT_EQ(Run(kernel, MakeTraits(k420SemiPlanarUVTiled64x16, 96, 32, 4 << 16), matrix.Get()), kQVStatusFailed);
        EXPECT_EQ(mDestination->DescribeLostPoison(), "");
        // Without the upper field the 20 rows stay 20, so the second tile row would be incomplete.
        EXPECT_EQ(Run(kernel, MakeTraits(k420SemiPlanarUVTiled64x16, 64, 20, 6), matrix.Get()), kQVStatusFailed);
        EXPECT_EQ(mDestination->DescribeLostPoison(), "");
        // 48 rows: three luma tile rows, but the chroma plane's 25 rows
        // (with the spare ones) hold only part of its second tile row.
        MakeSource(kOrders[1], 64, 48, Uniform({1, 2, 3}));
        EXPECT_EQ(Run(kernel, Tiled(64, 48), matrix.Get()), kQVStatusFailed);
        EXPECT_EQ(mDestination->DescribeLostPoison(), "");
        MakeSource(kOrders[1], 64, 32, Uniform({1, 2, 3}));
        // A tile row too short for the region.
        EXPECT_EQ(Run(kernel, Tiled(64, 32, 0, 0), matrix.Get()), kQVStatusDone);
        MakeSource(kOrders[1], 100, 32, Uniform({1, 2, 3}));
        // 100 source pixels do not fit a row of 64, although the row itself is on the grid.
        EXPECT_EQ(Run(kernel, Tiled(64, 32, 64, 64), matrix.Get()), kQVStatusFailed);
        EXPECT_EQ(mDestination->DescribeLostPoison(), "");
        // Restores the 64 x 32 source for the next kernel of the loop.
        MakeSource(kOrders[1], 64, 32, Uniform({1, 2, 3}));
    }
}

// The matrix kernels from 32-bit RGB: the arithmetic's values (the constant
// slot is 1.0 whatever the alpha byte), layouts and extents.
TEST_F(FromRGB32, MatrixValues)
{
    // Puts the values into R alone, one per column, repeating when the picture is wider.
    const auto row = [](std::vector<uint8_t> values) {
        return [values](int x, int) { return RGB{values[x % values.size()], 0, 0}; };
    };
    // BGRA: R is slot 2. Only M[8] = 16384: luma = R / 2.
    int16_t half[16] = {};
    // Entries are indexed as 4 * source slot + output, so 8 takes slot 2 to output 0. For plane
    // output 2^15 stands for 1.0, which makes 16384 a half: 201 gives 100 and 255 gives 127, both
    // truncated.
    half[8] = 16384;
    MakeSource(kOrders[1], 4, 1, row({200, 201, 255, 1}));
    ASSERT_EQ(Run(&VU_Matrix_Interleaved32_444Planar, MakeTraits(k444Planar, 4, 1), half), kQVStatusDone);
    EXPECT_EQ((std::vector<int>{At(0, 0), At(0, 1), At(0, 2), At(0, 3)}), (std::vector<int>{100, 100, 127, 0}));

    // RGBA: R is slot 0. Only M[0] = 32767, the 2^15 form of 1.0.
    int16_t one[16] = {};
    // 32767 / 32768 falls just short of 1.0, so truncation takes one off each nonzero value: 1
    // becomes 0 and 255 becomes 254.
    one[0] = 32767;
    MakeSource(kOrders[2], 5, 1, row({0, 1, 2, 100, 255}));
    ASSERT_EQ(Run(&VU_Matrix_Interleaved32_444Planar, MakeTraits(k444Planar, 5, 1), one), kQVStatusDone);
    EXPECT_EQ((std::vector<int>{At(0, 0), At(0, 1), At(0, 2), At(0, 3), At(0, 4)}),
              (std::vector<int>{0, 0, 1, 99, 254}));

    // The constant slot into slot 1 at 128/255: 127 whatever the alpha byte.
    int16_t offset[16] = {};
    // Slot 3 to output 1. The constant slot counts as 255, so 255 * 16448 / 32768 = 127.998,
    // truncated to 127. The three pixels have alpha bytes 0, 37 and 74, so a kernel that read them
    // would give differing results.
    offset[13] = 16448;
    MakeSource(kOrders[1], 3, 1, Uniform({0, 0, 0}));
    ASSERT_EQ(Run(&VU_Matrix_Interleaved32_444Planar, MakeTraits(k444Planar, 3, 1), offset), kQVStatusDone);
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(At(1, x), 127);
}

TEST_F(FromRGB32, MatrixBetween32BitOrders)
{
    // Identity in the 2^14 form: colour bytes pass unchanged, the constant
    // slot gives 255.
    int16_t identity[16] = {};
    // Between 32-bit orders 16384 stands for 1.0, where the plane kernel took it for a half; a
    // matrix made for one cannot be handed to the other.
    identity[0] = identity[5] = identity[10] = identity[15] = 16384;
    // Gives each of R, G and B all four test values, in differing orders, so that exchanged
    // channels are noticed.
    MakeSource(kOrders[2], 4, 1, [](int x, int) {
        const uint8_t v[4] = {0, 1, 100, 255};
        return RGB{v[x], v[3 - x], v[(x + 1) % 4]};
    });
    ASSERT_EQ(Run(&VU_Matrix_Interleaved32_Interleaved32, MakeTraits(kRGBA, 4, 1), identity), kQVStatusDone);
    const uint8_t* source = mSource->GetPlane(0);
    // The alpha byte of the source varies by column, yet the output has 255 throughout, since the
    // constant slot replaces it.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(At(0, i), i % 4 == 3 ? 255 : source[i]) << i;

    // ARGB A 255, R 10, G 20, B 30 into BGRA.
    int16_t swap[16] = {};
    // ARGB has its alpha, and so the constant, in slot 0. Entry 3 takes it to output 3, 6 takes R
    // to output 2, 9 takes G to output 1 and 12 takes B to output 0.
    swap[3] = swap[6] = swap[9] = swap[12] = 16384;
    MakeSource(kOrders[0], 19, 2, Uniform({10, 20, 30}));
    ASSERT_EQ(Run(&VU_Matrix_Interleaved32_Interleaved32, MakeTraits(kBGRA, 19, 2), swap), kQVStatusDone);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 19; ++x) {
            const int64_t p = y * Stride(0) + 4 * x;
            ASSERT_EQ((std::vector<int>{At(0, p), At(0, p + 1), At(0, p + 2), At(0, p + 3)}),
                      (std::vector<int>{30, 20, 10, 255}));
        }
    // The front end's own matrix between two orders does the same.
    const CTestMulHighMatrix frontEnd(0, kARGB, kBGRA, 0);
    ASSERT_EQ(Run(&VU_Matrix_Interleaved32_Interleaved32, MakeTraits(kBGRA, 19, 2), frontEnd.Get()), kQVStatusDone);
    EXPECT_EQ((std::vector<int>{At(0, 0), At(0, 1), At(0, 2), At(0, 3)}), (std::vector<int>{30, 20, 10, 255}));
}

// Whole regions: 40 x 3 and 7 wide into 4:4:4, 40 x 5 into 4:2:0 with a
// chroma plane of its own row length, VU written in the matrix's slot order.
TEST_F(FromRGB32, MatrixLayoutsAndExtents)
{
    const CTestMulHighMatrix to444(0, kBGRA, k444Planar, kBT709);
    // One width of several vectors and one below eight pixels, to reach both the wide loop and the
    // end of a row.
    for (int width : {40, 7}) {
        MakeSource(kOrders[1], width, 3, Uniform({255, 255, 255}));
        ASSERT_EQ(Run(&VU_Matrix_Interleaved32_444Planar, MakeTraits(k444Planar, width, 3), to444.Get()), kQVStatusDone);
        // Video white, within the matrix's truncation of 235 and 128.
        EXPECT_NEAR(At(0, 0), 235, 1);
        EXPECT_NEAR(At(1, 0), 128, 1);
        EXPECT_NEAR(At(2, 0), 128, 1);
        // The source is uniform, so comparing with the first byte of the plane is enough to find a
        // pixel that was converted wrongly or left out.
        for (int plane = 0; plane < 3; ++plane)
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(At(plane, y * Stride(plane) + x), At(plane, 0)) << plane << " " << x;
        // The region holds doubles, and a braced list does not accept a variable int without the
        // cast.
        EXPECT_EQ(mDestination->DescribeLostPoison({0, 0, double(width), 3}), "");
    }

    const CTestMulHighMatrix to420(0, kBGRA, k420Planar, kBT709);
    MakeSource(kOrders[1], 40, 5, Uniform({255, 0, 0}));
    CImageTraits planar = MakeTraits(k420Planar, 40, 5);
    // Row lengths count luma pixels: 96 and 64 make chroma strides of 48 and 32 bytes, both longer
    // than the 20 bytes used and different from each other.
    planar.mPlaneAllocWidth[1] = 96;
    planar.mPlaneAllocWidth[2] = 64;
    ASSERT_EQ(Run(&VU_Matrix_Interleaved32_420Planar, planar, to420.Get()), kQVStatusDone);
    EXPECT_EQ(Stride(1), 48);
    // Kept as numbers, because the semi-planar loop below compares with them after further runs
    // have replaced the destination.
    const int cb = At(1, 0);
    const int cr = At(2, 0);
    // Three chroma rows for 5 luma rows; the strides are written out as 48 and 32.
    for (int k = 0; k < 3; ++k)
        for (int x = 0; x < 20; ++x) {
            ASSERT_EQ(At(1, k * 48 + x), cb);
            ASSERT_EQ(At(2, k * 32 + x), cr);
        }
    EXPECT_EQ(mDestination->DescribeLostPoison({0, 0, 40, 5}), "");

    for (int32_t layout : {k420SemiPlanarUV, k420SemiPlanarVU}) {
        // The chroma order is part of the matrix: it is built for the layout, and the expected
        // bytes swap with it. A matrix built for UV and used with a VU destination would leave Cb
        // first.
        const CTestMulHighMatrix matrix(0, kBGRA, layout, kBT709);
        ASSERT_EQ(Run(&VU_Matrix_Interleaved32_420SemiPlanar, MakeTraits(layout, 40, 5), matrix.Get()), kQVStatusDone);
        EXPECT_EQ(At(1, 0), layout == k420SemiPlanarUV ? cb : cr);
        EXPECT_EQ(At(1, 1), layout == k420SemiPlanarUV ? cr : cb);
    }
    // A missing matrix is reported as unavailable, not as failed, which is the status for images
    // the kernel refuses.
    EXPECT_EQ(Run(&VU_Matrix_Interleaved32_420SemiPlanar, MakeTraits(k420SemiPlanarUV, 40, 5)), kQVStatusUnavailable);
}

// A source that is not 32-bit RGB is refused and nothing is written: read
// 4 bytes a pixel, its rows would run into the guard page.
TEST_F(FromRGB32, SourcesThatAreNot32BitRGBAreRefused)
{
    // Set directly, as MakeSource writes 4 bytes a pixel and would itself run past these 16-byte
    // rows.
    mSource = std::make_unique<CGuardPagedImage>(MakeTraits(k444Planar, 16, 2));
    const CTestMulHighMatrix matrix(0, kBGRA, k420Planar, kBT709);
    for (ConverterFunction kernel : {&VU_BGRA_420Planar, &VU_Matrix_Interleaved32_420Planar}) {
        EXPECT_EQ(Run(kernel, MakeTraits(k420Planar, 16, 2), matrix.Get()), kQVStatusFailed);
        EXPECT_EQ(mDestination->DescribeLostPoison(), "");
    }
}

// Over all 2^24 RGB inputs the fixed and the matrix arithmetic lie within 1
// of the colour model, truncating: mean error in [-0.7, 0].
TEST(FromRGB32Sweep, WithinOneOfTheColourModel)
{
    struct Case {
        const char* what;
        int code;
        QVRowMatrix matrix;
    };
    // The fixed kernels' matrix, as a BGRA kernel builds it.
    int16_t fixed[16] = {3203, 14391, -2336, 0, 16530, -9534, -12055, 0, 8420, -4857, 14391, 0, 0, 0, 0, 0};
    // The entries are grouped by source slot, B, G, R, constant, and each group holds luma, Cb, Cr
    // and a zero. Over 32768 they are fractions: R 255 gives 255 * 8420 / 32768 = 65.5, and with
    // the offset of 16 the 81 of FixedBT601Values.
    QVRowMatrix fixedRows = MakeRowMatrix(fixed, 3, 6, 6, -1, 0);
    // The constant group of the matrix is zero, so the offsets are set here. 512 and 4096 stand in
    // the ratio of 16 to 128, the luma and chroma of black.
    fixedRows.mK[0] = 512;
    fixedRows.mK[1] = 4096;
    fixedRows.mK[2] = 4096;
    const Case cases[] = {
        {"fixed", 6, fixedRows},
        {"BT.601 matrix", 6, MakeRowMatrix(CTestMulHighMatrix(0, kBGRA, k444Planar, kBT601).Get(), 3, 6, 6, -1, 0)},
        {"BT.709 matrix", 1, MakeRowMatrix(CTestMulHighMatrix(0, kBGRA, k444Planar, kBT709).Get(), 3, 6, 6, -1, 0)},
    };
    std::vector<uint8_t> pixels(4 * 256);
    // Three runs of 256 bytes, one for each output component.
    std::vector<uint8_t> out(3 * 256);
    for (const Case& c : cases) {
        const CTestColorModel model(c.code, false);
        // Needs 64 bits: 2^24 differences of up to 255 could exceed the range of an int.
        int64_t sum[3] = {};
        int beyondOne = 0;
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b) {
                // Red varies along the row, so one call converts 256 inputs. The alpha byte
                // changes with it and must have no influence.
                for (int r = 0; r < 256; ++r) {
                    pixels[4 * r] = uint8_t(b);
                    pixels[4 * r + 1] = uint8_t(g);
                    pixels[4 * r + 2] = uint8_t(r);
                    pixels[4 * r + 3] = uint8_t(r * 3);
                }
                // Each call computes one component; slot picks the matrix output and the part of
                // the buffer it goes to.
                for (int slot = 0; slot < 3; ++slot)
                    kMatrixRowsReference.toPlane({pixels.data(), out.data() + 256 * slot, 256, slot, &c.matrix, false});
                for (int r = 0; r < 256; ++r) {
                    const uint8_t rgb[3] = {uint8_t(r), uint8_t(g), uint8_t(b)};
                    uint8_t yuv[3];
                    model.RGBToYUV8(rgb, yuv);
                    for (int k = 0; k < 3; ++k) {
                        // Signed, negative where the kernel lies below the model, so the sum shows
                        // a bias that the count of larger errors would miss.
                        const int difference = out[256 * k + r] - yuv[k];
                        sum[k] += difference;
                        beyondOne += std::abs(difference) > 1;
                    }
                }
            }
        // Counted rather than asserted per pixel, which gives one message per matrix instead of up
        // to millions.
        EXPECT_EQ(beyondOne, 0) << c.what;
        for (int k = 0; k < 3; ++k) {
            // 1 << 24 is 256 * 256 * 256, the number of inputs summed for each component.
            const double mean = static_cast<double>(sum[k]) / (1 << 24);
            // Truncation may pull the mean below the model but not above it; a positive mean would
            // tell of a rounding step that was added.
            EXPECT_LE(mean, 0.0) << c.what << " component " << k;
            EXPECT_GE(mean, -0.7) << c.what << " component " << k;
        }
    }
}

// The semi-planar deinterlace to planar.
class SemiPlanarDeinterlace : public ::testing::Test {
protected:
    // Fills all chroma pairs with the same two bytes, in memory order; whether the first is Cb or
    // Cr depends on the format. The status and the surroundings of the picture are checked here,
    // so callers look at pixels alone. The function must be void for ASSERT_EQ.
    void Run(int32_t format, int32_t width, int32_t height, const std::function<uint8_t(int, int)>& luma,
             uint8_t first, uint8_t second)
    {
        mSource = std::make_unique<CGuardPagedImage>(MakeTraits(format, width, height));
        const CImageBufferSpec& spec = mSource->GetSpec();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                spec.mPlanes[0][y * spec.GetPlaneRowBytes(0) + x] = luma(x, y);
        for (int y = 0; y < (height + 1) / 2; ++y)
            for (int x = 0; x < (width + 1) / 2; ++x) {
                spec.mPlanes[1][y * spec.GetPlaneRowBytes(1) + 2 * x] = first;
                spec.mPlanes[1][y * spec.GetPlaneRowBytes(1) + 2 * x + 1] = second;
            }
        mDestination = std::make_unique<CGuardPagedImage>(MakeTraits(k420Planar, width, height));
        QVKernelContext context;
        context.mSource = &spec;
        context.mDest = &mDestination->GetSpec();
        VU_SemiPlanar_Planar_Deint(&context);
        ASSERT_EQ(context.mStatus, kQVStatusDone);
        EXPECT_EQ(mDestination->DescribeLostPoison({0, 0, double(width), double(height)}), "");
    }
    // Takes a column and a row and applies the stride itself, unlike the At of FromRGB32.
    uint8_t At(int plane, int x, int y) const
    {
        return mDestination->GetPlane(plane)[y * mDestination->GetSpec().GetPlaneRowBytes(plane) + x];
    }

    std::unique_ptr<CGuardPagedImage> mSource;
    std::unique_ptr<CGuardPagedImage> mDestination;
};

TEST_F(SemiPlanarDeinterlace, ChromaOrderAndLumaBlend)
{
    const uint8_t column[3] = {10, 20, 30};
    for (int32_t format : {k420SemiPlanarVU, k420SemiPlanarUV}) {
        Run(format, 40, 3, [&](int, int y) { return column[y]; }, 200, 50);
        // The format names the order of the two bytes: UV puts Cb first, VU puts Cr first. Uniform
        // chroma is unchanged by the blend, so this checks the order alone.
        const int cb = format == k420SemiPlanarUV ? 200 : 50;
        const int cr = format == k420SemiPlanarUV ? 50 : 200;
        // Every column, the ones after the last block of 32 included.
        for (int x = 0; x < 40; ++x) {
            // Each row is avg(avg(above, below), itself), rounding up, and an edge row stands in
            // for its missing neighbour. Row 0: avg(avg(10, 20), 10) = avg(15, 10) = 13. Row 1:
            // avg(avg(10, 30), 20) = 20. Row 2: avg(avg(20, 30), 30) = avg(25, 30) = 28.
            ASSERT_EQ((std::vector<int>{At(0, x, 0), At(0, x, 1), At(0, x, 2)}), (std::vector<int>{13, 20, 28})) << x;
            for (int k = 0; k < 2; ++k)
                if (x < 20) {
                    ASSERT_EQ(At(1, x, k), cb) << format << " " << x;
                    ASSERT_EQ(At(2, x, k), cr) << format << " " << x;
                }
        }
    }
}

TEST_F(SemiPlanarDeinterlace, OneRowIsCopiedAndChromaRowsBlend)
{
    // A single row is its own neighbour on both sides, so the blend returns it unchanged. The
    // largest value is 34 * 7 = 238, which still fits a byte.
    Run(k420SemiPlanarUV, 35, 1, [](int x, int) { return uint8_t(x * 7); }, 9, 250);
    for (int x = 0; x < 35; ++x)
        ASSERT_EQ(At(0, x, 0), uint8_t(x * 7));
    // Pair 17 is the last of the 18 that 35 columns need; just its first column lies in the
    // picture.
    EXPECT_EQ(At(1, 17, 0), 9);
    EXPECT_EQ(At(2, 17, 0), 250);
    // Width 1, and a picture whose chroma rows differ (blended among
    // themselves).
    Run(k420SemiPlanarUV, 1, 1, [](int, int) { return uint8_t(5); }, 1, 2);
    // The smallest picture, one pixel with one chroma pair, where no full block exists.
    EXPECT_EQ(At(0, 0, 0), 5);
    EXPECT_EQ(At(1, 0, 0), 1);
    EXPECT_EQ(At(2, 0, 0), 2);
}

// Formats the kernel does not serve are refused and nothing is written: a
// planar source's chroma rows are half as long as pairs, and a semi-planar
// destination has no third plane.
TEST_F(SemiPlanarDeinterlace, OtherFormatsAreRefused)
{
    struct Case {
        int32_t source, destination;
    };
    // Each case has one wrong side: a planar source with a fitting destination, then a fitting
    // source with a semi-planar destination.
    for (const Case c : {Case{k420Planar, k420Planar}, Case{k420SemiPlanarUV, k420SemiPlanarVU}}) {
        // Local images instead of the fixture's Run, which always makes a planar destination and
        // expects success.
        CGuardPagedImage source(MakeTraits(c.source, 40, 4));
        CGuardPagedImage destination(MakeTraits(c.destination, 40, 4));
        QVKernelContext context;
        context.mSource = &source.GetSpec();
        context.mDest = &destination.GetSpec();
        VU_SemiPlanar_Planar_Deint(&context);
        EXPECT_EQ(context.mStatus, kQVStatusFailed) << c.source << " to " << c.destination;
        EXPECT_EQ(destination.DescribeLostPoison(), "");
    }
}

}  // namespace
