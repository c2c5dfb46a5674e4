// The picture store and the neighbour arrays a slice hands a kernel: plane
// geometry and margins, the three views, fresh motion maps and records, and
// the "not available" borders.
#include "portable-core/decoderkernels/h264common/H2MbSummary.h"
#include "tests/support/decoderkernels/h264host/CH2HostDecodeTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostNeighbourArrays.h"
#include "tests/support/decoderkernels/h264host/CH2HostPicture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(H2HostPicture, PlanesHaveAlignedRowsAndMargins)
{
    CH2HostPicture picture(11, 18);
    const H2StructureView& frame = picture.View(0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(frame.mPlaneY) % 16, 0u);
    EXPECT_EQ(frame.mStrideY % 16, 0);
    EXPECT_GE(frame.mStrideY, 16 * 11 + 2 * CH2HostPicture::kLumaMargin);
    EXPECT_EQ(frame.mStrideCb, frame.mStrideY / 2);
    EXPECT_EQ(frame.mStrideCr, frame.mStrideY / 2);
    // Field views: every second row, the bottom field one frame row down.
    const H2StructureView& top = picture.View(1);
    const H2StructureView& bottom = picture.View(2);
    EXPECT_EQ(top.mPlaneY, frame.mPlaneY);
    EXPECT_EQ(bottom.mPlaneY, frame.mPlaneY + frame.mStrideY);
    EXPECT_EQ(bottom.mPlaneCr, frame.mPlaneCr + frame.mStrideCr);
    EXPECT_EQ(top.mStrideY, 2 * frame.mStrideY);
    EXPECT_EQ(bottom.mStrideCb, 2 * frame.mStrideCb);
    EXPECT_EQ(frame.mFieldView, 0);
    EXPECT_EQ(top.mFieldView, 1);
    EXPECT_EQ(bottom.mFieldView, 1);
    // The line above a field's first line (two frame lines up), the column on
    // the left and four samples past the right edge lie in the margin.
    EXPECT_EQ(top.mPlaneY[-top.mStrideY - 1], CH2HostPicture::kMarginPoison);
    EXPECT_EQ(frame.mPlaneY[-frame.mStrideY + 16 * 11 + 3], CH2HostPicture::kMarginPoison);
    EXPECT_EQ(bottom.mPlaneCb[-bottom.mStrideCb - 1], CH2HostPicture::kMarginPoison);
    EXPECT_EQ(frame.mPlaneY[0], 0);
    EXPECT_EQ(picture.FrameBytes().size(), size_t(384 * 11 * 18));
}

TEST(H2HostPicture, MarginsShowAWriteOutsideThePicture)
{
    CH2HostPicture picture(2, 2);
    EXPECT_TRUE(picture.MarginsIntact());
    H2StructureView& frame = picture.View(0);
    frame.mPlaneY[31 * frame.mStrideY + 31] = 7;  // last sample
    frame.mPlaneCr[0] = 9;
    EXPECT_TRUE(picture.MarginsIntact());
    frame.mPlaneY[32] = 1;  // one past the right edge
    EXPECT_FALSE(picture.MarginsIntact());
    picture.Reset();
    EXPECT_TRUE(picture.MarginsIntact());
    EXPECT_EQ(frame.mPlaneY[31 * frame.mStrideY + 31], 0);
    frame.mPlaneCb[16 * frame.mStrideCb] = 1;  // the row below the chroma picture
    EXPECT_FALSE(picture.MarginsIntact());
}

TEST(H2HostPicture, FreshMotionMapsReadNegativeWithZeroVectors)
{
    CH2HostPicture picture(5, 4);
    const int w = picture.MbStride();
    EXPECT_GE(w, 5 + 2);
    for (int view = 0; view < 3; ++view) {
        const int rows = view == 0 ? 4 : 2;
        for (int list = 0; list < 2; ++list) {
            // Borders (left, above, right) and the picture itself.
            for (int y8 = -2; y8 < 2 * rows; ++y8)
                for (int x8 = -2; x8 < 2 * 5 + 2; ++x8)
                    EXPECT_LT(picture.RefWord(view, list, x8, y8), 0) << view << " " << x8 << " " << y8;
            for (int y4 = -4; y4 < 4 * rows; ++y4)
                for (int x4 = -4; x4 < 4 * 5 + 4; ++x4)
                    EXPECT_EQ(picture.Mv(view, list, x4, y4), 0u);
        }
        EXPECT_EQ(picture.View(view).mMotionWidth, view == 0 ? w : 2 * w);
    }
    // A reference word reads unavailable to any slice tag: bits 0-4 all set.
    EXPECT_EQ(kH2RefWordOutside & 0x1F, 0x1F);
}

TEST(H2HostPicture, FieldViewsInterleaveTheFrameMaps)
{
    CH2HostPicture picture(3, 4);
    H2StructureView& frame = picture.View(0);
    // Macroblock (mbX, mbY): top-left word 2 (mbX + 1) + 4W (mbY + 1), vector 4 (mbX + 1) + 16W (mbY + 1).
    const auto word = [](H2StructureView& v, int mbX, int mbY, int row) {
        return &v.mRefWords[0][2 * (mbX + 1) + 4 * v.mMotionWidth * (mbY + 1) + row * 2 * v.mMotionWidth];
    };
    const auto vector = [](H2StructureView& v, int mbX, int mbY, int row) {
        return &v.mMvs[1][4 * (mbX + 1) + 16 * v.mMotionWidth * (mbY + 1) + row * 4 * v.mMotionWidth];
    };
    // Top-field macroblock row r covers the even rows of frame rows 2r and
    // 2r + 1, the bottom field the odd ones.
    EXPECT_EQ(word(picture.View(1), 2, 1, 0), word(frame, 2, 2, 0));
    EXPECT_EQ(word(picture.View(1), 2, 1, 1), word(frame, 2, 3, 0));
    EXPECT_EQ(word(picture.View(2), 0, 0, 0), word(frame, 0, 0, 1));
    EXPECT_EQ(vector(picture.View(1), 1, 0, 2), vector(frame, 1, 1, 0));
    EXPECT_EQ(vector(picture.View(2), 1, 1, 3), vector(frame, 1, 3, 3));
}

TEST(H2HostPicture, MbInfoEntriesHaveABorderAndFieldsTheirOwnRows)
{
    CH2HostPicture picture(4, 6);
    const int s = picture.MbStride();
    H2Picture& frame = picture.Record(0);
    EXPECT_EQ(&picture.MbInfo(0, 2, 3), &frame.mMbInfo[4 * s + 3]);
    EXPECT_EQ(frame.mStructures, picture.Views());
    // The bottom field's entries follow the top field's three rows and border.
    EXPECT_EQ(picture.Record(1).mMbInfo, frame.mMbInfo);
    EXPECT_EQ(picture.Record(2).mMbInfo, frame.mMbInfo + 4 * s);
    EXPECT_GT(&picture.MbInfo(2, 0, 0), &picture.MbInfo(1, 3, 2));
    picture.MbInfo(2, 1, 1).mQpAndFlags = 33;
    picture.Record(1).mMbCount = 5;
    picture.Reset();
    EXPECT_EQ(picture.MbInfo(2, 1, 1).mQpAndFlags, 0);
    EXPECT_EQ(picture.Record(1).mMbCount, 0);
}

TEST(H2HostNeighbourArrays, EveryEntryReadsNotAvailableBeforeASlice)
{
    CH2HostNeighbourArrays arrays(7, 10);
    for (bool cabac : {false, true}) {
        arrays.TopSummaries()[3] = 0x1234;
        arrays.TopCoeffCounts()[5] = 1;
        arrays.TopAbsMvd()[2] = 9;
        arrays.MbWork()->mLeftIntraModes[1] = 2;
        arrays.ResetForSlice(cabac);
        EXPECT_TRUE(std::all_of(arrays.TopSummaries(), arrays.TopSummaries() + arrays.SummaryCount(),
                                [](uint16_t v) { return v == 4; }));
        EXPECT_TRUE(std::all_of(arrays.TopIntraModes(), arrays.TopIntraModes() + arrays.IntraModeBytes(),
                                [](uint8_t v) { return v == 0x40; }));
        const uint8_t counts = cabac ? 0x44 : 0x40;
        EXPECT_TRUE(std::all_of(arrays.TopCoeffCounts(), arrays.TopCoeffCounts() + arrays.CoeffCountBytes(),
                                [&](uint8_t v) { return v == counts; }));
        EXPECT_TRUE(std::all_of(arrays.TopAbsMvd(), arrays.TopAbsMvd() + arrays.AbsMvdBytes(),
                                [](uint8_t v) { return v == 0; }));
        const H2MbWork& work = *arrays.MbWork();
        EXPECT_TRUE(std::all_of(std::begin(work.mLeftCoeffCounts), std::end(work.mLeftCoeffCounts),
                                [&](uint8_t v) { return v == counts; }));
        EXPECT_TRUE(std::all_of(std::begin(work.mLeftIntraModes), std::end(work.mLeftIntraModes),
                                [](uint8_t v) { return v == 0x40; }));
        EXPECT_TRUE(std::all_of(std::begin(work.mOnes), std::end(work.mOnes), [](int16_t v) { return v == 1; }));
        // The temporal scaling vector for a factor f: 2 for every horizontal
        // component, f for every vertical one.
        const CH2HostDecodeTables tables;
        for (int lane = 0; lane < 8; ++lane)
            EXPECT_EQ(lane & 1 ? 2 : 4, work.mTemporalXFactor[lane] | (tables.Tables().mTemporalYMask[lane] & 4))
                << lane;
    }
    // Two rows: summaries and intra modes a stride apart, the others a width apart.
    EXPECT_EQ(arrays.SummaryCount(), 20u);
    EXPECT_EQ(arrays.IntraModeBytes(), 80u);
    EXPECT_EQ(arrays.CoeffCountBytes(), 2u * 7 * 8);
    EXPECT_EQ(arrays.AbsMvdBytes(), 2u * 7 * 16);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(arrays.Scratch()) % 16, 0u);
    EXPECT_EQ(CH2HostNeighbourArrays::kScratchBytes, 2048u);
    EXPECT_THROW(CH2HostNeighbourArrays(7, 8), std::invalid_argument);
}

}  // namespace
