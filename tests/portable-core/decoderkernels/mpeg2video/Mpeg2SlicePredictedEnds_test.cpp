// The ends of the slice table that only the P, B and window kernels meet,
// on writer-made slices through the host: an invalid coded_block_pattern, a
// skipped macroblock right after an intra one in a B slice (and one two
// places after it, accepted), a field picture given to the frame-only groups
// 4 and 7 (its first address, nothing written), and a vector plan mask
// above bit 15 that ends the slices of the four-predictor kernels.
#include "portable-core/decoderkernels/mpeg2video/QV_MPEG2.h"
#include "tests/support/decoderkernels/mpeg2video/CMpeg2SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpeg2video/CMpeg2TestStream.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

constexpr uint32_t kEnded = ResultEndedAtStartCode;
constexpr int kMbWidth = 4, kRows = 3;

MpegSyntheticSequence Sequence(bool progressive = true)
{
    MpegSyntheticSequence s;
    s.width = 16 * kMbWidth;
    s.height = progressive ? 16 * kRows : 32 * kRows;
    s.progressiveSequence = progressive;
    return s;
}

MpegSyntheticPicture Picture(MpegPictureCodingType type, int temporalReference, int structure = 3)
{
    MpegSyntheticPicture p;
    p.type = type;
    p.temporalReference = temporalReference;
    p.pictureStructure = structure;
    if (type != MpegPictureCodingType::I)
        p.fCode[0][0] = p.fCode[0][1] = 1;
    if (type == MpegPictureCodingType::B)
        p.fCode[1][0] = p.fCode[1][1] = 1;
    return p;
}

void IntraRows(CMpeg2TestStream& s, int rows)
{
    for (int row = 1; row <= rows; ++row) {
        s.Slice(row, 4);
        for (int m = 0; m < kMbWidth; ++m)
            s.Macroblock(s.Intra(1, m == 0 ? 3 : 0));
    }
}

MpegSyntheticMacroblock Forward(int increment)
{
    MpegSyntheticMacroblock mb;
    mb.increment = increment;
    mb.type = kMpegMbForward;
    return mb;
}

// An I and a P frame, then (for B) a B frame whose first slice the case writes.
std::vector<Mpeg2SliceRecord> Decode(MpegPictureCodingType lastType, const std::function<void(CMpeg2TestStream&)>& lastSlice,
           CMpeg2SliceKernelAdapter::Adjust adjust = {})
{
    CMpeg2TestStream s(Sequence(), Picture(MpegPictureCodingType::I, 0));
    IntraRows(s, kRows);
    if (lastType == MpegPictureCodingType::B) {
        s.Picture(Picture(MpegPictureCodingType::P, 2));
        IntraRows(s, kRows);
    }
    s.Picture(Picture(lastType, 1));
    s.Slice(1, 4);
    lastSlice(s);
    CMpeg2SliceKernelAdapter kernel;
    kernel.SetAdjust(std::move(adjust));
    CMpegVideoHost host(kernel);
    host.Decode(s.Bytes());
    EXPECT_EQ(kernel.MalformedResults(), 0);
    return kernel.Records();
}

TEST(Mpeg2SlicePredictedEnds, InvalidCodedBlockPatternEndsAtItsMacroblock)
{
    const auto records = Decode(MpegPictureCodingType::P, [](CMpeg2TestStream& s) {
        s.Macroblock(Forward(1));
        s.Bits(0b1111, 4);  // increment 1, macroblock_type MC coded, two zero components
        s.Invalid(MpegSyntheticInvalidCode::CodedBlockPattern);
    });
    const Mpeg2SliceRecord& r = records.back();
    EXPECT_EQ(r.kind, MpegSliceKernelKind::A);
    EXPECT_EQ(r.result, 1u);
    EXPECT_EQ(r.bitOffsetAfter, r.bitOffsetBefore);
    EXPECT_EQ(r.macroblocks, 1);
}

TEST(Mpeg2SlicePredictedEnds, BSlicesRefuseASkipRightAfterAnIntraMacroblockOnly)
{
    MpegSyntheticMacroblock intra;
    intra.type = kMpegMbIntra;
    intra.blocks.resize(6);
    const auto refused = Decode(MpegPictureCodingType::B, [&](CMpeg2TestStream& s) {
        s.Macroblock(intra);
        s.Macroblock(Forward(2));
    });
    const Mpeg2SliceRecord& r = refused.back();
    EXPECT_EQ(r.kind, MpegSliceKernelKind::B);
    EXPECT_EQ(r.result, 1u);
    EXPECT_EQ(r.bitOffsetAfter, r.bitOffsetBefore);
    EXPECT_EQ(r.macroblocks, 1);

    const auto accepted = Decode(MpegPictureCodingType::B, [&](CMpeg2TestStream& s) {
        s.Macroblock(intra);
        s.Macroblock(Forward(1));
        s.Macroblock(Forward(2));
    });
    EXPECT_EQ(accepted.back().result, kEnded | 4u);
    EXPECT_EQ(accepted.back().macroblocks, 4);
}

TEST(Mpeg2SlicePredictedEnds, PlanMaskAboveBit15EndsTheSlicesOfFourPredictorKernels)
{
    for (const MpegPictureCodingType type : {MpegPictureCodingType::I, MpegPictureCodingType::P}) {
        CMpeg2TestStream s(Sequence(), Picture(MpegPictureCodingType::I, 0));
        IntraRows(s, kRows);
        s.Picture(Picture(MpegPictureCodingType::P, 1));
        IntraRows(s, 1);
        CMpeg2SliceKernelAdapter kernel;
        kernel.SetAdjust([](Mpeg2SliceParams&, Mpeg2PictureContext& context) { context.vectorPlanMask = 0xFFFF0000u; });
        CMpegVideoHost host(kernel);
        host.Decode(s.Bytes());
        for (const Mpeg2SliceRecord& r : kernel.Records()) {
            if ((type == MpegPictureCodingType::I) != (r.kind == MpegSliceKernelKind::S))
                continue;
            // The first macroblock fails: its address, nothing counted, the cursor where it was.
            EXPECT_EQ(r.result, uint32_t((r.sliceVerticalPosition - 1) * kMbWidth));
            EXPECT_EQ(r.macroblocks, 0);
            EXPECT_EQ(r.bitOffsetAfter, r.bitOffsetBefore);
        }
    }
}

TEST(Mpeg2SlicePredictedEnds, FrameOnlyGroupsEndFieldPicturesAtTheirFirstMacroblock)
{
    for (const int group : {4, 7}) {
        // A frame as two intra fields, then a P frame as two P fields.
        CMpeg2TestStream s(Sequence(false), Picture(MpegPictureCodingType::I, 0, 1));
        IntraRows(s, kRows);
        s.Picture(Picture(MpegPictureCodingType::I, 0, 2));
        IntraRows(s, kRows);
        for (const int structure : {1, 2}) {
            s.Picture(Picture(MpegPictureCodingType::P, 1, structure));
            s.Slice(2, 4);
            s.Macroblock(Forward(3));
        }
        for (const bool lumaMap : {false, true}) {
            CMpeg2SliceKernelAdapter kernel(group, lumaMap);
            CMpegVideoHost host(kernel);
            host.Decode(s.Bytes());
            kernel.FinishPicture();
            EXPECT_EQ(kernel.MalformedResults(), 0);
            ASSERT_EQ(kernel.Records().size(), size_t(2 * kRows + 2));
            for (const Mpeg2SliceRecord& r : kernel.Records()) {
                const int32_t first = (r.sliceVerticalPosition - 1) * kMbWidth + (r.kind == MpegSliceKernelKind::A ? 2 : 0);
                EXPECT_EQ(r.result, uint32_t(first)) << "group " << group;
                EXPECT_EQ(r.firstMacroblockAddress, first);
                EXPECT_EQ(r.macroblocks, 0);
                EXPECT_EQ(r.bitOffsetAfter, r.bitOffsetBefore);
            }
            for (int plane = 0; plane < 3; ++plane)
                for (const std::vector<uint8_t>& window : kernel.WindowsByPicture(plane))
                    EXPECT_EQ(window, std::vector<uint8_t>(window.size(), 0)) << "group " << group;
            // Nothing reached the pictures either: the frames keep the buffers' first content.
            for (const MpegDecodedFrame& f : host.Frames())
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(f.planes[c], std::vector<uint8_t>(f.planes[c].size(), f.planes[c][0]));
        }
    }
}

}  // namespace
