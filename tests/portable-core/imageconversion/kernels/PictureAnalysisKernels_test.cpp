// The picture checksum and histogram kernels.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "tests/support/imageconversion/KernelLevelTable.h"

namespace {

using KernelLevelTable::kNoPadding;
using KernelLevelTable::MakeTraits;

// Checks the picture checksum and histogram kernels through two small wrappers that fill a
// QVKernelContext and call the entry at index 3 of the kernel table. The margins passed to them
// are columns and rows left out at the right and the bottom. The checksum comes back in the
// context's status field, while a histogram is added into the caller's arrays and the status tells
// success. Tests must therefore clear those arrays themselves when they want fresh counts.
// Expected values are either worked by hand or counted by a plain loop over the picture bytes.
uint32_t Checksum(const CImageBufferSpec& spec, int32_t right = 0, int32_t bottom = 0)
{
    QVKernelContext context;
    context.mSource = &spec;
    context.mStatus = 0;
    context.mMarginRight = right;
    context.mMarginBottom = bottom;
    kQVChecksumKernels[3](&context);
    return static_cast<uint32_t>(context.mStatus);
}

using Histograms = uint64_t[4][256];

// The kernel gets the address of the caller's four tables of 256 counters and adds to what they
// hold.
int32_t Histogram(const CImageBufferSpec& spec, Histograms& h, int32_t right = 0, int32_t bottom = 0)
{
    QVKernelContext context;
    context.mSource = &spec;
    context.mWorkArea = &h;
    context.mMarginRight = right;
    context.mMarginBottom = bottom;
    kQVHistogramKernels[3](&context);
    return context.mStatus;
}

TEST(PictureChecksum, BlocksOfSixteenBytesAndRotations)
{
    CGuardPagedImage sixteen(MakeTraits(kLuma8, 16, 1, kNoPadding));
    std::memset(sixteen.GetPlane(0), 1, 16);
    // Sixteen bytes of 1 add up to 16, and a rotation left by 2 makes that 64.
    EXPECT_EQ(Checksum(sixteen.GetSpec()), 64u);
    // 17 bytes: (16 rotated by 2, plus 1) rotated by 2.
    const int32_t padding[3] = {1, 0, 0};
    CGuardPagedImage seventeen(MakeTraits(kLuma8, 17, 1, padding));
    std::memset(seventeen.GetPlane(0), 1, 17);
    // This is 260. No bit reaches the top of the word, so a plain shift equals the rotation.
    EXPECT_EQ(Checksum(seventeen.GetSpec()), (64u + 1) << 2);
    // Leaving out every column or every row gives 1; so does a picture of 0s.
    EXPECT_EQ(Checksum(sixteen.GetSpec(), 16, 0), 1u);
    // All sixteen bytes are still 1 here, so the result comes from the empty area and not from the
    // data.
    EXPECT_EQ(Checksum(sixteen.GetSpec(), 0, 1), 1u);
    std::memset(sixteen.GetPlane(0), 0, 16);
    EXPECT_EQ(Checksum(sixteen.GetSpec()), 1u);
}

// Over pictures with margins (a crop) and left-out columns and rows in every
// variant: any one picture byte changes the checksum, no byte outside it does.
TEST(PictureChecksum, ChangesWithEveryPictureByteAndNoOther)
{
    for (int32_t format : {k420Planar, k420SemiPlanarUV, k422UYVY, kBGRA}) {
        // The offset of 3 moves the planes off their alignment, so the variants also meet
        // unaligned rows.
        CGuardPagedImage image(MakeTraits(format, 40, 12, kNoPadding), {3, 0});
        image.FillRandom(static_cast<uint32_t>(format));
        CImageBufferSpec& spec = image.GetSpec();
        // The crop has to be set before the frame is taken, because the frame's plane pointers and
        // size are derived from it.
        spec.mGeometry.mOverscan = {4, 2, 2, 1};
        const QVKernelFrame frame = QVKernelFrame::ForSource(spec);
        const int32_t right = 6, bottom = 2;
        std::vector<uint32_t> sums;
        for (uint32_t word : KernelLevelTable::VariantWords()) {
            // The override lasts for one pass of the loop, so each sum is taken with its own set
            // of CPU features. The byte checks further down run after the last override has ended.
            const CNoxCpuFeatureOverride features(word);
            sums.push_back(Checksum(spec, right, bottom));
        }
        // Agreement between all variants lets sums[0] stand as the one baseline for the byte
        // checks below.
        for (uint32_t sum : sums)
            ASSERT_EQ(sum, sums[0]) << format;
        for (int p = 0; p < GetPlaneCount(format); ++p) {
            const int64_t stride = spec.GetPlaneRowBytes(p);
            // Distance from the start of the plane to the first byte inside the crop.
            const int64_t origin = frame.mPlanes[p] - spec.mPlanes[p];
            // The left-out columns come off the pixel width before it is turned into plane
            // elements, so subsampled planes get their own rounding.
            const int64_t bytes = int64_t{QVKernelFrame::GetPlaneElements(format, p, frame.mWidth - right)} *
                                  GetBytesPerElement(format, p);
            const int64_t rows = QVKernelFrame::GetPlaneRows(format, p, frame.mHeight - bottom);
            for (size_t i = 0; i < image.GetPlaneSize(p); ++i) {
                const int64_t at = static_cast<int64_t>(i) - origin;
                // The test for at >= 0 is needed: division truncates toward zero, so at = -1 would
                // give row 0 and remainder -1 and pass the other two tests.
                const bool inside = at >= 0 && at / stride < rows && at % stride < bytes;
                // One bit is flipped and then flipped back, so every step starts from the same
                // picture and differs from the baseline in a single byte.
                image.GetPlane(p)[i] ^= 0x10;
                const uint32_t changed = Checksum(spec, right, bottom);
                image.GetPlane(p)[i] ^= 0x10;
                ASSERT_EQ(changed != sums[0], inside) << "format " << format << " plane " << p << " byte " << i;
            }
        }
    }
}

// Counts of one table row written out: a plain count of the bytes the table
// names for the format, against the kernel.
TEST(PictureHistogram, EveryFormatCountsAsItsTableSays)
{
    for (int32_t format = 1; format <= 19; ++format) {
        CGuardPagedImage image(MakeTraits(format, 18, 5, kNoPadding), {5, 0});
        image.FillRandom(static_cast<uint32_t>(100 + format));
        const CImageBufferSpec& spec = image.GetSpec();
        // Static arrays keep 8 KB each off the stack but hold their counts between formats, hence
        // the clearing on each pass.
        static Histograms expected, counted;
        std::memset(expected, 0, sizeof expected);
        std::memset(counted, 0, sizeof counted);
        for (int p = 0; p < GetPlaneCount(format); ++p) {
            const int64_t bytes = int64_t{QVKernelFrame::GetPlaneElements(format, p, 18)} * GetBytesPerElement(format, p);
            for (int y = 0; y < QVKernelFrame::GetPlaneRows(format, p, 5); ++y) {
                const uint8_t* row = spec.mPlanes[p] + y * spec.GetPlaneRowBytes(p);
                for (int64_t x = 0; x < bytes; ++x) {
                    const uint8_t b = row[x];
                    const int64_t e = x % 4;
                    switch (format) {
                    case k422UYVY:
                        // Byte 0 of an element goes to table 1, byte 2 to table 2, and the luma
                        // bytes 1 and 3 to table 0.
                        ++expected[e == 0 ? 1 : e == 2 ? 2 : 0][b];
                        break;
                    case k422YUYV:
                        ++expected[e == 1 ? 1 : e == 3 ? 2 : 0][b];
                        break;
                    case kARGB:
                    case kBGRA:
                    case kRGBA:
                        // The table follows the byte's place in memory, not its colour, so one
                        // rule serves all three orders.
                        ++expected[e][b];
                        break;
                    case kRGB565:
                        // The pixel is read once, at its even byte, low byte first. Each part is
                        // shifted up to an 8-bit scale, so the largest values are 248, 252 and
                        // 248.
                        if (x % 2 == 0) {
                            const unsigned v = b | (row[x + 1] << 8);
                            ++expected[0][(v >> 11) << 3];
                            ++expected[1][((v >> 5) & 63) << 2];
                            ++expected[2][(v & 31) << 3];
                        }
                        break;
                    case k420SemiPlanarUV:
                    case k420SemiPlanarUVTiled64x32Swizzled:
                    case k420SemiPlanarUVTiled64x16:
                        ++expected[p == 0 ? 0 : 1 + x % 2][b];
                        break;
                    case k420SemiPlanarVU:
                        ++expected[p == 0 ? 0 : 2 - x % 2][b];
                        break;
                    case k420SemiPlanarUV16:
                        // Only the odd byte, the high half of a little-endian sample, is counted.
                        // In plane 1, bytes 1 and 3 of each four go to tables 1 and 2.
                        if (p == 0 && x % 2 == 1)
                            ++expected[0][b];
                        if (p == 1 && x % 2 == 1)
                            ++expected[1 + (x % 4) / 2][b];
                        break;
                    case kRGBA64:
                        // High bytes 1, 3, 5 and 7 of a pixel go to tables 0 to 3.
                        if (x % 2 == 1)
                            ++expected[(x % 8) / 2][b];
                        break;
                    default:
                        // The remaining formats count each byte in the table numbered as its
                        // plane.
                        ++expected[p][b];
                    }
                }
            }
        }
        ASSERT_EQ(Histogram(spec, counted), kQVStatusDone) << format;
        ASSERT_EQ(std::memcmp(expected, counted, sizeof expected), 0) << "format " << format;
        // Counts already held are kept and the new ones added.
        ASSERT_EQ(Histogram(spec, counted), kQVStatusDone);
        for (int t = 0; t < 4; ++t)
            for (int v = 0; v < 256; ++v)
                ASSERT_EQ(counted[t][v], 2 * expected[t][v]);
    }
}

TEST(PictureHistogram, PartValuesAndRefusals)
{
    static Histograms h;
    std::memset(h, 0, sizeof h);
    CGuardPagedImage pixel(MakeTraits(kRGB565, 2, 1, kNoPadding));
    std::memset(pixel.GetPlane(0), 0xFF, 4);
    // Both pixels are 0xFFFF but one column is left out, so each count must be 1 and not 2.
    ASSERT_EQ(Histogram(pixel.GetSpec(), h, 1, 0), kQVStatusDone);
    EXPECT_EQ(h[0][248], 1u);
    EXPECT_EQ(h[1][252], 1u);
    EXPECT_EQ(h[2][248], 1u);
    // Format 13 counts the first byte of each chroma pair in table 2.
    std::memset(h, 0, sizeof h);
    CGuardPagedImage vu(MakeTraits(k420SemiPlanarVU, 2, 2, kNoPadding));
    std::memset(vu.GetPlane(0), 0, vu.GetPlaneSize(0));
    vu.GetPlane(1)[0] = 7;
    vu.GetPlane(1)[1] = 9;
    ASSERT_EQ(Histogram(vu.GetSpec(), h), kQVStatusDone);
    EXPECT_EQ(h[2][7], 1u);
    EXPECT_EQ(h[1][9], 1u);
    // A missing plane or histogram array is refused.
    CImageBufferSpec missing = vu.GetSpec();
    missing.mPlanes[1] = nullptr;
    EXPECT_EQ(Histogram(missing, h), kQVStatusFailed);
    QVKernelContext context;
    context.mSource = &vu.GetSpec();
    // The kernel is called directly because the Histogram wrapper would set the work area, which
    // this context leaves unset.
    PictureHistogram(&context);
    EXPECT_EQ(context.mStatus, kQVStatusFailed);
}

}  // namespace
