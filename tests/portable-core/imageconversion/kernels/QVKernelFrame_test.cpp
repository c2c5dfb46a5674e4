/*
 * Checks how QVKernelFrame turns an image's traits or buffer spec into what a row kernel walks:
 * region size, region origin, byte strides and plane pointers. The first test feeds a table of
 * traits, without pixel memory, through ForSource and compares the numbers. The second gives real
 * plane buffers, so that the origin must show up as pointer offsets, and contrasts ForSource with
 * ForDestination. The last one calls the static helpers with odd sizes, where a chroma element or
 * row covers just part of its pixels.
 */
#include "portable-core/imageconversion/kernels/QVKernelFrame.h"

#include <gtest/gtest.h>

namespace {

// The cases are initialised by position, so a field added or moved here shifts the literals of the
// whole table. The members down to chromaAllocWidth are input, the rest expected output.
struct FrameCase {
    const char* name;
    int32_t format;
    int32_t width, height;
    // Left, top, right, bottom in pixels: {20, 18, 6, 3} on 64 x 40 leaves 64 - 26 = 38 by 40 - 21
    // = 19 with the origin at 20, 18.
    CImageRect overscan;
    uint32_t flags;
    uint32_t alignmentBits;
    uint8_t geometryMode;
    int32_t forcedAllocWidth;
    int32_t chromaAllocWidth;  // plane 1's own row length, 0 = derived
    // Expected region and strides.
    int32_t regionWidth, regionHeight, originX, originY;
    // In bytes, so 64 pixels of packed 4:2:2 give 128. Formats without a second plane expect 0 for
    // chroma.
    int64_t lumaStride, chromaStride;
};

TEST(QVKernelFrame, SourceRegionOriginAndStrides)
{
    // Lowering an origin to a chroma boundary does not widen the region: a left inset of 21 and a
    // right one of 6 give 64 - 27 = 37 columns, though the origin becomes 20. Geometry modes halve
    // the insets with the picture: 16 rows with insets 4 and 2 become 8 rows with 2 and 1, which
    // leaves 5.
    const FrameCase cases[] = {
        {"whole picture", k420Planar, 64, 8, {}, 0, 0, 0, 0, 0, 64, 8, 0, 0, 64, 32},
        {"insets without decoder overscan", k420Planar, 64, 8, {16, 2, 16, 2}, 0, 0, 0, 0, 0, 32, 4, 16, 2, 64, 32},
        // mx = min(20 & -16, 6 & -16) = 0 and my = min(18 & -16, 3 & -16) = 0.
        {"decoder overscan whose bottom margin lowers to 0", k420Planar, 64, 40, {20, 18, 6, 3},
         kImageFlagDecoderOverscan, 0, 0, 0, 0, 38, 19, 20, 18, 64, 32},
        // The origin is lowered to the chroma pair only.
        {"odd left inset", k420Planar, 64, 40, {21, 0, 6, 0}, 0, 0, 0, 0, 0, 37, 40, 20, 0, 64, 32},
        {"odd left inset, 4:4:4 keeps it", k444Planar, 64, 4, {21, 0, 6, 0}, 0, 0, 0, 0, 0, 37, 4, 21, 0, 64, 64},
        {"packed 4:2:2 lowers to the pixel pair", k422UYVY, 64, 4, {5, 1, 0, 0}, 0, 0, 0, 0, 0, 59, 3, 4, 1, 128, 0},
        // Decoder margins of 16 on both sides are trimmed from the allocation.
        {"trimmed decoder margins", k420Planar, 96, 64, {16, 16, 16, 16}, kImageFlagDecoderOverscan, 0, 0, 0, 0, 64,
         32, 0, 0, 64, 32},
        {"alignment bits round the row up", k420Planar, 40, 8, {}, 0, 6, 0, 0, 0, 40, 8, 0, 0, 64, 32},
        {"align-to-64 rounds the row up", k420Planar, 40, 8, {}, kImageFlagAlignTo64, 0, 0, 0, 0, 40, 8, 0, 0, 64, 32},
        {"forced row length beats the planes'", k420Planar, 64, 8, {}, 0, 0, 0, 80, 100, 64, 8, 0, 0, 80, 40},
        {"each plane has its own row length", k420Planar, 64, 8, {}, 0, 0, 0, 0, 100, 64, 8, 0, 0, 64, 50},
        {"half-width geometry halves width and insets", k420Planar, 64, 8, {8, 0, 8, 0}, 0, 0, kHalfWidth, 0, 0, 24,
         8, 4, 0, 32, 16},
        {"drop-field geometry halves the height", k420Planar, 64, 16, {0, 4, 0, 2}, 0, 0, kDropTopField, 0, 0, 64, 5,
         0, 2, 64, 32},
        // Interleaved chroma: one chroma row as long as a luma row; the
        // margins of 8 stay in the allocation.
        {"semi-planar with decoder margins of 8", k420SemiPlanarUV, 64, 8, {8, 0, 8, 0}, kImageFlagDecoderOverscan, 0,
         0, 0, 0, 48, 8, 8, 0, 64, 64},
        {"fractional insets truncate", kBGRA, 20, 10, {1.5, 0.5, 0.25, 0.75}, 0, 0, 0, 0, 0, 18, 8, 1, 0, 80, 0},
    };
    for (const FrameCase& c : cases) {
        // Names the case in each failure message; the checks are EXPECTs, so one wrong number does
        // not hide the others.
        SCOPED_TRACE(c.name);
        CImageTraits traits;
        traits.mFormat = {c.format, kComponentOrderNormal};
        traits.mWidth = c.width;
        traits.mHeight = c.height;
        traits.mGeometry.mOverscan = c.overscan;
        traits.mGeometry.mGeometryMode = c.geometryMode;
        traits.mGeometry.mForcedAllocWidth = c.forcedAllocWidth;
        traits.mFlags = c.flags;
        traits.mAlignmentBits = c.alignmentBits;
        traits.mPlaneAllocWidth[1] = c.chromaAllocWidth;
        const QVKernelFrame frame = QVKernelFrame::ForSource(traits);
        EXPECT_EQ(frame.mWidth, c.regionWidth);
        EXPECT_EQ(frame.mHeight, c.regionHeight);
        EXPECT_EQ(frame.mOriginX, c.originX);
        EXPECT_EQ(frame.mOriginY, c.originY);
        EXPECT_EQ(frame.mStrides[0], c.lumaStride);
        EXPECT_EQ(frame.mStrides[1], c.chromaStride);
    }
}

TEST(QVKernelFrame, PlanesMoveToTheRegionOriginByTheirOwnStrides)
{
    // Left unfilled, since just the addresses are compared. The chroma arrays have room for rows
    // of 64 bytes, which Cr uses below.
    uint8_t luma[64 * 8];
    uint8_t cb[64 * 4];
    uint8_t cr[64 * 4];
    CImageBufferSpec spec;
    spec.mFormat = {k420Planar, kComponentOrderNormal};
    spec.mWidth = 64;
    spec.mHeight = 8;
    spec.mGeometry.mOverscan = {16, 2, 16, 2};
    // A plane's row length is given in luma pixels, so 128 becomes 64 bytes for the half-width Cr
    // plane, while Cb keeps the derived 32.
    spec.mPlaneAllocWidth[2] = 128;  // Cr rows of 64 bytes
    spec.mPlanes[0] = luma;
    spec.mPlanes[1] = cb;
    spec.mPlanes[2] = cr;
    const QVKernelFrame frame = QVKernelFrame::ForSource(spec);
    // Luma row 2, column 16; chroma row 1, column 8.
    EXPECT_EQ(frame.mPlanes[0], luma + 2 * 64 + 16);
    EXPECT_EQ(frame.mPlanes[1], cb + 1 * 32 + 8);
    EXPECT_EQ(frame.mPlanes[2], cr + 1 * 64 + 8);
    EXPECT_EQ(frame.mPlanes[3], nullptr);
    EXPECT_EQ(frame.mStrides[2], 64);

    // A missing plane must stay null. Adding its origin offset, 1 * 32 + 8 = 40, would give a
    // pointer that no longer compares equal to null.
    spec.mPlanes[1] = nullptr;
    EXPECT_EQ(QVKernelFrame::ForSource(spec).mPlanes[1], nullptr);

    // The destination frame starts at the plane itself and ignores the overscan still set in the
    // spec; its strides follow the same row lengths as the source's.
    const QVKernelFrame destination = QVKernelFrame::ForDestination(spec);
    EXPECT_EQ(destination.mPlanes[0], luma);
    EXPECT_EQ(destination.mStrides[0], 64);
    EXPECT_EQ(destination.mStrides[2], 64);
}

TEST(QVKernelFrame, PlaneExtentsCountPartialElements)
{
    // Partial elements round up: 33 luma columns need 17 chroma bytes, and 7 rows need 4 chroma
    // rows in 4:2:0 but all 7 in 4:2:2.
    EXPECT_EQ(QVKernelFrame::GetPlaneElements(k420Planar, 0, 33), 33);
    EXPECT_EQ(QVKernelFrame::GetPlaneElements(k420Planar, 1, 33), 17);
    EXPECT_EQ(QVKernelFrame::GetPlaneRows(k420Planar, 2, 7), 4);
    EXPECT_EQ(QVKernelFrame::GetPlaneRows(k422Planar, 1, 7), 7);
    // A packed 4:2:2 element is a pair of pixels, so 5 pixels take 3 elements.
    EXPECT_EQ(QVKernelFrame::GetPlaneElements(k422UYVY, 0, 5), 3);
    // Row 7 lies in chroma row 3, and column 20 is pair 10 at two bytes a pair, so byte 20.
    EXPECT_EQ(QVKernelFrame::GetPlaneOffset(k420SemiPlanarUV, 1, 20, 7, 64), 3 * 64 + 20);
}

}  // namespace
