// The unit's tables record as the slice core reads it: the inverse-DCT
// operands the kernels' front takes from QVMpeg1Tables are exactly the
// constants under which the core's inverse DCT meets the IEEE Std 1180
// limits (its own test), rounder set included; and the other tables reach
// the core unchanged.
#include "portable-core/decoderkernels/mpeg1video/QVMpeg1SliceFront.h"
#include "tests/support/decoderkernels/mpeg1video/CQVMpeg1SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpegvideohost/MpegVideoLookupTables.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(QVMpeg1Tables, TheFrontHandsTheCoreTheIeee1180Constants)
{
    const QVMpeg1Tables& tables = CQVMpeg1SliceKernelAdapter::Tables();
    const MpegIdctConstantValues reference = MpegVideoLookupTables::IdctConstants();
    const int32_t rounders[8] = {65536, 5120, 4096, 3072, 2048, 1024, 1024, 1024};

    QVMpeg1VlcTable modes{9, nullptr};
    QVMpeg1PictureParams picture{};
    picture.tables = &tables;
    picture.mbTypeTable = &modes;
    picture.flags = QVMPEG1_FRAME_PICTURE;
    picture.mbHeight = 1;
    QVMpeg1BitReader reader{nullptr, 0};
    alignas(16) static QVMpeg1BlockBuffer buffer;
    QVMpeg1SliceJob job{&picture, &reader, nullptr, &buffer, 1, 2, 0, 0};
    MpegSliceView view{};
    ASSERT_TRUE(QVMpeg1PrepareSliceView(&picture, &reader, &job, view));

    const MpegIdctOperands& o = view.tables.idct;
    for (int r = 0; r < 8; ++r)
        for (int lane = 0; lane < 4; ++lane) {
            EXPECT_EQ(o.rowRounders[r][lane], reference.rowRounders[r][lane]) << r;
            EXPECT_EQ(o.rowRounders[r][lane], rounders[r]) << r;
        }
    const int16_t* columns[4] = {reference.tan1, reference.tan2, reference.tan3MinusOne, reference.cos4MinusOne};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(std::memcmp(o.columnConstants[k], columns[k], 16), 0) << k;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(std::memcmp(o.rowTables[i][j], reference.rowTables[i][j], 16), 0) << i << " " << j;
    EXPECT_EQ(tables.idctRowTables[0][0], 16384);
    EXPECT_EQ(tables.idctRowTables[0][1], 21407);

    EXPECT_EQ(view.tables.scanTables, tables.scanOrders);
    EXPECT_EQ(view.tables.coefficientTables[1], tables.coefficientTables[1]);
    EXPECT_EQ(view.tables.dcSizeTables[2].codeWidth, 10);
    EXPECT_EQ(view.tables.lumaOverflowThreshold, tables.lumaMapThreshold);
    // The core's copy of the flags word never carries the working bit.
    picture.flags |= QVMPEG1_OUTPUT_ROW_ABOVE | 0x80 | 0x400;
    ASSERT_TRUE(QVMpeg1PrepareSliceView(&picture, &reader, &job, view));
    EXPECT_EQ(view.flags, QVMPEG1_FRAME_PICTURE);
}

}  // namespace
