// The tiled layouts: 64x32 swizzled to planar, and into 64x16, checked
// against the layouts written out from their address formulas.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "tests/support/imageconversion/KernelLevelTable.h"
#include "tests/support/imageconversion/TiledLayoutReference.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint8_t Avg(uint8_t a, uint8_t b) { return static_cast<uint8_t>((a + b + 1) >> 1); }

CImageTraits Traits(int32_t format, int32_t width, int32_t height, int32_t allocWidth, int32_t allocRows)
{
    CImageTraits traits;
    traits.mFormat = {format, kComponentOrderNormal};
    traits.mWidth = width;
    traits.mHeight = height;
    traits.mPixelAspectRatio = 1;
    traits.mGeometry.mForcedAllocWidth = allocWidth;
    traits.mGeometry.mForcedAllocHeight = allocRows;
    return traits;
}

// A linear plane of random bytes, rows x bytes.
struct Linear {
    int64_t bytes, rows;
    Bytes data;
    Linear(int64_t b, int64_t r, uint32_t seed) : bytes(b), rows(r), data(b * r)
    {
        std::mt19937 random(seed);
        for (uint8_t& byte : data)
            byte = static_cast<uint8_t>(random());
    }
    uint8_t At(int64_t x, int64_t y) const { return data[y * bytes + x]; }
};

// A tiled 64x32 source: luma and chroma planes (chroma plane allocated for
// its own tile rows) generated from linear planes. Row counts of 0 leave the
// planes' rows to the traits' derivation.
struct SwizzledSource {
    CGuardPagedImage image;
    Linear luma, chroma;
    SwizzledSource(int32_t width, int32_t height, int32_t allocWidth, int32_t allocRows, int32_t chromaAllocRows)
        : image(MakeTraits(width, height, allocWidth, allocRows, chromaAllocRows)),
          luma(allocWidth, image.GetSpec().GetPlaneAllocHeight(0), 1),
          chroma(allocWidth, image.GetSpec().GetPlaneRowCount(1), 2)
    {
        const int64_t tileRows = luma.rows / 32;
        for (int64_t y = 0; y < luma.rows; ++y)
            TiledLayoutReference::PutSwizzledRow(image.GetPlane(0), allocWidth, tileRows, y, &luma.data[y * allocWidth],
                                                 allocWidth);
        for (int64_t y = 0; y < chroma.rows; ++y)
            TiledLayoutReference::PutSwizzledRow(image.GetPlane(1), allocWidth, (tileRows + 1) / 2, y,
                                                 &chroma.data[y * allocWidth], allocWidth);
    }
    static CImageTraits MakeTraits(int32_t width, int32_t height, int32_t allocWidth, int32_t allocRows,
                                   int32_t chromaAllocRows)
    {
        CImageTraits traits = Traits(k420SemiPlanarUVTiled64x32Swizzled, width, height, allocWidth, 0);
        traits.mPlaneAllocHeight[0] = allocRows;
        traits.mPlaneAllocHeight[1] = chromaAllocRows;
        return traits;
    }
};

int32_t RunTiled(ConverterFunction function, const CImageBufferSpec& source, CGuardPagedImage& destination)
{
    return KernelLevelTable::RunKernel({"", function, 0, 0, false, false, 0}, source, destination.GetSpec());
}

uint8_t At(const CGuardPagedImage& image, int plane, int64_t x, int64_t y)
{
    return image.GetPlane(plane)[y * image.GetSpec().GetPlaneRowBytes(plane) + x];
}

// Planar destination bytes against an expectation, rows x bytes per plane;
// everything else keeps its poison.
void ExpectPlanar(const CGuardPagedImage& out, int64_t lumaBytes, int64_t lumaRows, int64_t chromaBytes,
                  int64_t chromaRows, uint8_t (*expected)(int plane, int64_t x, int64_t y, const void* data),
                  const void* data)
{
    for (int p = 0; p < 3; ++p) {
        const int64_t bytes = p ? chromaBytes : lumaBytes;
        const int64_t rows = p ? chromaRows : lumaRows;
        for (int64_t y = 0; y < rows; ++y)
            for (int64_t x = 0; x < bytes; ++x)
                ASSERT_EQ(At(out, p, x, y), expected(p, x, y, data)) << "plane " << p << " " << x << "," << y;
    }
    ASSERT_EQ(out.DescribeLostPoison({0, 0, static_cast<double>(lumaBytes), static_cast<double>(lumaRows)}), "");
}

uint8_t PlainExpected(int p, int64_t x, int64_t y, const void* data)
{
    const auto* s = static_cast<const SwizzledSource*>(data);
    return p == 0 ? s->luma.At(x, y) : s->chroma.At(2 * x + (p - 1), y);
}

// Linear to 64x32 by the generator and back by each variant: 1920 x 1088
// (34 tile rows in 17 pairs, chroma's 17th tile row linear) and 1056 rows
// (33 tile rows, the last linear) into 1058 allocated rows, all 1056 of
// them; nothing is written past the destination's rows.
TEST(Tiled64x32Kernels, EveryVariantReproducesThePicture)
{
    struct Case {
        int32_t height, allocRows, chromaAllocRows, destRows;
    };
    for (const Case& c : {Case{1088, 1088, 1088, 1088}, Case{1056, 1056, 1088, 1058}}) {
        SwizzledSource source(1920, c.height, 1920, c.allocRows, c.chromaAllocRows);
        for (uint32_t word : KernelLevelTable::VariantWords()) {
            CGuardPagedImage out(Traits(k420Planar, 1920, c.height, 0, c.destRows));
            const CNoxCpuFeatureOverride features(word);
            ASSERT_EQ(RunTiled(&VU_420SemiPlanarUVTiled64x32Swizzled_420Planar, source.image.GetSpec(), out), kQVStatusDone);
            ExpectPlanar(out, 1920, c.height, 960, c.height / 2, &PlainExpected, &source);
        }
    }
}

TEST(Tiled64x32Kernels, SourcesOffTheTileGridAreRefused)
{
    struct Case {
        const char* what;
        int32_t allocWidth, allocRows, chromaAllocRows;
    };
    const Case cases[] = {
        {"width 1000", 1000, 1088, 1088},
        {"odd tile-column count", 1984, 1088, 1088},
        {"rows off the grid", 1920, 1080, 1088},
        {"chroma plane short of its last tile row", 1920, 1056, 1056},
    };
    for (const Case& c : cases) {
        CGuardPagedImage source(SwizzledSource::MakeTraits(1000, 1056, c.allocWidth, c.allocRows, c.chromaAllocRows));
        for (ConverterFunction function :
             {&VU_420SemiPlanarUVTiled64x32Swizzled_420Planar, &VU_420SemiPlanarUVTiled64x32Swizzled_420Planar_Deinterlace,
              &VU_420SemiPlanarUVTiled64x32Swizzled_420Planar_OneFourth}) {
            CGuardPagedImage out(Traits(k420Planar, 1000, 1056, 1024, 1088));
            out.Poison();
            EXPECT_EQ(RunTiled(function, source.GetSpec(), out), kQVStatusFailed) << c.what;
            EXPECT_EQ(out.DescribeLostPoison(), "") << c.what;
        }
    }
}

// A source that gives no row count gets the derived one, two spare rows
// below the picture included, and that is the count the tile grid is checked
// against: 62 picture rows make 64 rows (two tile rows) and convert, 64
// picture rows make 66 and are refused with nothing written.
TEST(Tiled64x32Kernels, ADerivedAllocationCountsItsTwoSpareRows)
{
    SwizzledSource source(128, 62, 128, 0, 0);
    CGuardPagedImage out(Traits(k420Planar, 128, 62, 128, 62));
    ASSERT_EQ(RunTiled(&VU_420SemiPlanarUVTiled64x32Swizzled_420Planar, source.image.GetSpec(), out), kQVStatusDone);
    ExpectPlanar(out, 128, 62, 64, 31, &PlainExpected, &source);

    CGuardPagedImage whole(SwizzledSource::MakeTraits(128, 64, 128, 0, 0));
    CGuardPagedImage refused(Traits(k420Planar, 128, 64, 128, 64));
    refused.Poison();
    EXPECT_EQ(RunTiled(&VU_420SemiPlanarUVTiled64x32Swizzled_420Planar, whole.GetSpec(), refused), kQVStatusFailed);
    EXPECT_EQ(refused.DescribeLostPoison(), "");
}

struct Filtered {
    const SwizzledSource* source;
    int64_t lumaRows, chromaRows;
};

uint8_t DeinterlaceExpected(int p, int64_t x, int64_t y, const void* data)
{
    const auto* f = static_cast<const Filtered*>(data);
    const int64_t rows = p ? f->chromaRows : f->lumaRows;
    auto s = [&](int64_t row) {
        row = std::clamp<int64_t>(row, 0, rows - 1);
        return p == 0 ? f->source->luma.At(x, row) : f->source->chroma.At(2 * x + (p - 1), row);
    };
    return Avg(s(y), Avg(s(y - 1), s(y + 1)));
}

uint8_t OneFourthExpected(int p, int64_t x, int64_t y, const void* data)
{
    const auto* f = static_cast<const Filtered*>(data);
    auto s = [&](int64_t column, int64_t row) {
        return p == 0 ? f->source->luma.At(column, row) : f->source->chroma.At(2 * column + (p - 1), row);
    };
    return Avg(Avg(s(2 * x, 2 * y), s(2 * x, 2 * y + 1)), Avg(s(2 * x + 1, 2 * y), s(2 * x + 1, 2 * y + 1)));
}

// Deinterlacing blends across tiles, pairs and the linear last tile row, the
// edges standing in for missing rows; one fourth averages rows, then columns.
// A picture narrower than its allocation converts its own columns only (its
// last 104 columns start halfway through a group of four tile columns,
// which lie apart in the lower tile rows).
TEST(Tiled64x32Kernels, DeinterlaceAndOneFourthFollowTheirFormulas)
{
    SwizzledSource source(1000, 1056, 1024, 1056, 1088);
    for (uint32_t word : KernelLevelTable::VariantWords()) {
        const CNoxCpuFeatureOverride features(word);
        CGuardPagedImage plain(Traits(k420Planar, 1000, 1056, 1024, 1058));
        ASSERT_EQ(RunTiled(&VU_420SemiPlanarUVTiled64x32Swizzled_420Planar, source.image.GetSpec(), plain),
                  kQVStatusDone);
        ExpectPlanar(plain, 1000, 1056, 500, 528, &PlainExpected, &source);
        CGuardPagedImage deinterlaced(Traits(k420Planar, 1000, 1056, 1024, 1058));
        ASSERT_EQ(RunTiled(&VU_420SemiPlanarUVTiled64x32Swizzled_420Planar_Deinterlace, source.image.GetSpec(), deinterlaced),
                  kQVStatusDone);
        const Filtered full{&source, 1056, 528};
        ExpectPlanar(deinterlaced, 1000, 1056, 500, 528, &DeinterlaceExpected, &full);
        CGuardPagedImage quarter(Traits(k420Planar, 500, 528, 512, 528));
        ASSERT_EQ(RunTiled(&VU_420SemiPlanarUVTiled64x32Swizzled_420Planar_OneFourth, source.image.GetSpec(), quarter),
                  kQVStatusDone);
        ExpectPlanar(quarter, 500, 528, 250, 264, &OneFourthExpected, &full);
    }
}

TEST(Tiled64x32Kernels, DeinterlacingEqualRowsLeavesThemUnchanged)
{
    SwizzledSource source(128, 64, 128, 64, 64);
    for (int64_t y = 0; y < 64; ++y)
        for (int64_t x = 0; x < 128; ++x) {
            source.image.GetPlane(0)[TiledLayoutReference::Swizzled(x, y, 128, 2)] = static_cast<uint8_t>(x);
            if (y < 32)
                source.image.GetPlane(1)[TiledLayoutReference::Swizzled(x, y, 128, 1)] = static_cast<uint8_t>(x + 7);
        }
    CGuardPagedImage out(Traits(k420Planar, 128, 64, 128, 64));
    ASSERT_EQ(RunTiled(&VU_420SemiPlanarUVTiled64x32Swizzled_420Planar_Deinterlace, source.image.GetSpec(), out),
              kQVStatusDone);
    for (int64_t y = 0; y < 64; ++y)
        ASSERT_EQ(At(out, 0, 100, y), 100);
    EXPECT_EQ(At(out, 1, 3, 31), 13);
    EXPECT_EQ(At(out, 2, 3, 0), 14);
}

// --- Into 64x16 -------------------------------------------------------------

struct Tiled64x16Kernel {
    const char* name;
    ConverterFunction function;
    int32_t sourceFormat;
};

const Tiled64x16Kernel k64x16Kernels[] = {
    {"VU_Planar_Tiled64x16", &VU_Planar_Tiled64x16, k420SemiPlanarUV},
    {"VU_422UYVY_420SemiPlanarUVTiled64x16", &VU_422UYVY_420SemiPlanarUVTiled64x16, k422UYVY},
    {"VU_422YUYV_420SemiPlanarUVTiled64x16", &VU_422YUYV_420SemiPlanarUVTiled64x16, k422YUYV},
    {"VU_420Planar_420SemiPlanarUVTiled64x16", &VU_420Planar_420SemiPlanarUVTiled64x16, k420Planar},
};

// The linear semi-planar picture a source stands for: luma, and chroma pairs
// (for packed sources the rounded mean of each row pair; an odd last row
// stands alone).
void ExpectedSemiPlanar(const CImageBufferSpec& s, Bytes& luma, Bytes& chroma)
{
    const int32_t w = s.mWidth, h = s.mHeight, cw = 2 * ((w + 1) / 2), ch = (h + 1) / 2;
    luma.assign(size_t(w) * h, 0);
    chroma.assign(size_t(cw) * ch, 0);
    const int32_t format = s.mFormat.mPixelFormat;
    auto row = [&](int p, int y) { return s.mPlanes[p] + y * s.GetPlaneRowBytes(p); };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int packedLuma = format == k422YUYV ? 0 : 1;
            luma[size_t(y) * w + x] = format == k422UYVY || format == k422YUYV
                                          ? row(0, y)[4 * (x / 2) + packedLuma + 2 * (x & 1)]
                                          : row(0, y)[x];
        }
    for (int y = 0; y < ch; ++y)
        for (int k = 0; k < cw / 2; ++k)
            for (int c = 0; c < 2; ++c) {
                uint8_t value;
                if (format == k420SemiPlanarUV) {
                    value = row(1, y)[2 * k + c];
                } else if (format == k420Planar) {
                    value = row(1 + c, y)[k];
                } else {
                    const int at = 4 * k + (format == k422YUYV ? 1 + 2 * c : 2 * c);
                    value = Avg(row(0, 2 * y)[at], row(0, std::min(2 * y + 1, h - 1))[at]);
                }
                chroma[size_t(y) * cw + 2 * k + c] = value;
            }
}

// Linear to 64x16 by each kernel and variant and back by the de-tiler:
// 1920 x 1080 into a 1920 x 1088 allocation (68 luma bands, the last of 8
// rows; 34 chroma bands, the last of 12), 1000 columns into 1024 (the last
// 40 columns through tile column 15), 37 odd rows, a destination that is
// not 16-byte aligned, and a picture large enough for non-temporal stores
// (2560 x 1640, the last luma band of 8 rows and chroma band of 4).
TEST(Tiled64x16Kernels, EveryKernelAndVariantReproducesThePicture)
{
    struct Case {
        int32_t width, height, allocWidth, allocRows, destOffset;
    };
    const Case cases[] = {{1920, 1080, 1920, 1088, 0},
                          {1000, 37, 1024, 64, 0},
                          {130, 20, 192, 32, 8},
                          {2560, 1640, 2560, 1664, 0}};
    for (const Tiled64x16Kernel& kernel : k64x16Kernels)
        for (const Case& c : cases) {
            SCOPED_TRACE(kernel.name);
            CGuardPagedImage source(KernelLevelTable::MakeTraits(kernel.sourceFormat, c.width, c.height,
                                                                 KernelLevelTable::kNoPadding),
                                    {3, 0});
            source.FillRandom(static_cast<uint32_t>(c.width + c.height));
            Bytes luma, chroma;
            ExpectedSemiPlanar(source.GetSpec(), luma, chroma);
            const int32_t cw = 2 * ((c.width + 1) / 2);
            for (uint32_t word : KernelLevelTable::VariantWords()) {
                const CNoxCpuFeatureOverride features(word);
                CGuardPagedImage out(Traits(k420SemiPlanarUVTiled64x16, c.width, c.height, c.allocWidth, c.allocRows),
                                     {c.destOffset, 0});
                out.Poison();
                ASSERT_EQ(RunTiled(kernel.function, source.GetSpec(), out), kQVStatusDone);
                Bytes row(c.allocWidth);
                for (int y = 0; y < c.height; ++y) {
                    TiledLayoutReference::GetTiled64x16Row(out.GetPlane(0), c.allocWidth, y, row.data(), c.width);
                    ASSERT_TRUE(std::equal(row.begin(), row.begin() + c.width, luma.begin() + size_t(y) * c.width))
                        << "luma row " << y << " word " << word << " width " << c.width;
                }
                for (int y = 0; y < (c.height + 1) / 2; ++y) {
                    TiledLayoutReference::GetTiled64x16Row(out.GetPlane(1), c.allocWidth, y, row.data(), cw);
                    ASSERT_TRUE(std::equal(row.begin(), row.begin() + cw, chroma.begin() + size_t(y) * cw))
                        << "chroma row " << y << " word " << word << " width " << c.width;
                }
                // Nothing but the region's bytes is written.
                size_t written = 0;
                for (int p = 0; p < 2; ++p)
                    for (size_t i = 0; i < out.GetPlaneSize(p) + out.GetSlackSize(p); ++i)
                        written += out.GetPlane(p)[i] != CGuardPagedImage::kPoison;
                const size_t region = size_t(c.width) * c.height + size_t(cw) * ((c.height + 1) / 2);
                ASSERT_LE(written, region);
            }
        }
}

TEST(Tiled64x16Kernels, DestinationsOffTheTileGridAreRefused)
{
    struct Case {
        const char* what;
        int32_t allocWidth, allocRows;
    };
    const Case cases[] = {{"1080 rows", 1920, 1080}, {"width 1000", 1000, 1088}, {"too few rows", 1920, 1072}};
    for (const Tiled64x16Kernel& kernel : k64x16Kernels)
        for (const Case& c : cases) {
            CGuardPagedImage source(KernelLevelTable::MakeTraits(kernel.sourceFormat, 1000, 1080,
                                                                 KernelLevelTable::kNoPadding));
            CGuardPagedImage out(Traits(k420SemiPlanarUVTiled64x16, 1000, 1080, c.allocWidth, c.allocRows));
            out.Poison();
            EXPECT_EQ(RunTiled(kernel.function, source.GetSpec(), out), kQVStatusFailed) << kernel.name << " " << c.what;
            EXPECT_EQ(out.DescribeLostPoison(), "") << kernel.name << " " << c.what;
        }
}

// A destination that gives no row count is checked with the derived one,
// its two spare rows included: a 30-row picture's 32 rows are whole bands, a
// 32-row picture's 34 are not and it is refused with nothing written.
TEST(Tiled64x16Kernels, ADerivedAllocationCountsItsTwoSpareRows)
{
    for (const Tiled64x16Kernel& kernel : k64x16Kernels) {
        SCOPED_TRACE(kernel.name);
        CGuardPagedImage source(
            KernelLevelTable::MakeTraits(kernel.sourceFormat, 64, 30, KernelLevelTable::kNoPadding));
        source.FillRandom(5);
        Bytes luma, chroma;
        ExpectedSemiPlanar(source.GetSpec(), luma, chroma);
        CGuardPagedImage out(Traits(k420SemiPlanarUVTiled64x16, 64, 30, 64, 0));
        ASSERT_EQ(RunTiled(kernel.function, source.GetSpec(), out), kQVStatusDone);
        Bytes row(64);
        TiledLayoutReference::GetTiled64x16Row(out.GetPlane(0), 64, 29, row.data(), 64);
        EXPECT_TRUE(std::equal(row.begin(), row.end(), luma.begin() + 29 * 64));

        CGuardPagedImage taller(
            KernelLevelTable::MakeTraits(kernel.sourceFormat, 64, 32, KernelLevelTable::kNoPadding));
        CGuardPagedImage refused(Traits(k420SemiPlanarUVTiled64x16, 64, 32, 64, 0));
        refused.Poison();
        EXPECT_EQ(RunTiled(kernel.function, taller.GetSpec(), refused), kQVStatusFailed);
        EXPECT_EQ(refused.DescribeLostPoison(), "");
    }
}

// UYVY rows whose U is 10 and 13 give chroma U 12; luma band 1 (rows 16 to
// 31) writes rows 8 to 15 of the first chroma band.
TEST(Tiled64x16Kernels, PackedChromaIsTheMeanOfTwoRows)
{
    CGuardPagedImage source(KernelLevelTable::MakeTraits(k422UYVY, 64, 32, KernelLevelTable::kNoPadding));
    for (int y = 0; y < 32; ++y)
        for (int k = 0; k < 32; ++k) {
            uint8_t* element = source.GetPlane(0) + y * 128 + 4 * k;
            element[0] = static_cast<uint8_t>(y % 2 ? 13 : 10);
            element[2] = static_cast<uint8_t>(y);
        }
    CGuardPagedImage out(Traits(k420SemiPlanarUVTiled64x16, 64, 32, 64, 32));
    ASSERT_EQ(RunTiled(&VU_422UYVY_420SemiPlanarUVTiled64x16, source.GetSpec(), out), kQVStatusDone);
    EXPECT_EQ(out.GetPlane(1)[0], 12);
    EXPECT_EQ(out.GetPlane(1)[64 * 8 + 1], Avg(16, 17));
}

}  // namespace
