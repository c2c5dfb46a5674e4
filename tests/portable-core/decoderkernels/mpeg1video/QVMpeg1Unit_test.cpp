// The unit's interface: the layout signature, and that every entry
// function stores its kernel's result and nothing else (a row beyond the
// picture reads and writes nothing in every kernel and answers that nothing
// was decoded).
#include "portable-core/decoderkernels/mpeg1video/QV_MPEG1.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The function gets a pointer one byte past an 8-byte boundary, so it can't rely on int32_t
// alignment for its stores. The sentinel bytes on both sides show that it writes exactly nine
// values.
TEST(QVMpeg1Unit, LayoutSignatureIsTheCountAndEightValuesAtAnyAlignment)
{
    // One sentinel byte, nine int32_t values at bytes 1 to 36, and four more sentinels at bytes 37
    // to 40: 41 bytes in all.
    alignas(8) uint8_t bytes[1 + 10 * 4];
    std::memset(bytes, 0xA5, sizeof(bytes));
    VU_QVMpeg1_GetLayoutSignature(reinterpret_cast<int32_t*>(bytes + 1));
    // The leading 8 counts the values after it; a change of any listed layout has to be matched
    // here in the same position.
    const int32_t expected[9] = {8, 4, 4, 144, 216, 48, 2280, 576, 864};
    int32_t got[9];
    // The values are copied out because reading them through an int32_t pointer at this odd
    // address would be undefined.
    std::memcpy(got, bytes + 1, sizeof(got));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(got[i], expected[i]) << i;
    EXPECT_EQ(bytes[0], 0xA5);
    for (size_t i = 1 + 9 * 4; i < sizeof(bytes); ++i)
        EXPECT_EQ(bytes[i], 0xA5) << "written past the ninth value";
}

// The name only labels failures, since one loop runs all the entries.
struct EntryCase {
    const char* name;
    QVMpeg1Entry entry;
};

// The test below covers just the entries listed here, so a new entry function needs its own line.
const EntryCase kEntries[] = {
    {"DecodeISlice", VU_QVMpeg1_DecodeISliceEntry},
    {"DecodePSlice", VU_QVMpeg1_DecodePSliceEntry},
    {"DecodeBSlice", VU_QVMpeg1_DecodeBSliceEntry},
    {"DecodeISliceMap", VU_QVMpeg1_DecodeISliceMapEntry},
    {"DecodeISlice_Packed422", VU_QVMpeg1_DecodeISlice_Packed422Entry},
    {"DecodePSlice_Packed422", VU_QVMpeg1_DecodePSlice_Packed422Entry},
    {"DecodeBSlice_Packed422", VU_QVMpeg1_DecodeBSlice_Packed422Entry},
    {"DecodeISliceMap_Packed422", VU_QVMpeg1_DecodeISliceMap_Packed422Entry},
    {"DecodeISlice_Packed422Adaptive", VU_QVMpeg1_DecodeISlice_Packed422AdaptiveEntry},
    {"DecodePSlice_Packed422Adaptive", VU_QVMpeg1_DecodePSlice_Packed422AdaptiveEntry},
    {"DecodeBSlice_Packed422Adaptive", VU_QVMpeg1_DecodeBSlice_Packed422AdaptiveEntry},
    {"DecodeISliceMap_Packed422Adaptive", VU_QVMpeg1_DecodeISliceMap_Packed422AdaptiveEntry},
    {"DecodeISlice_Packed422Half", VU_QVMpeg1_DecodeISlice_Packed422HalfEntry},
    {"DecodePSlice_Packed422Half", VU_QVMpeg1_DecodePSlice_Packed422HalfEntry},
    {"DecodeBSlice_Packed422Half", VU_QVMpeg1_DecodeBSlice_Packed422HalfEntry},
    {"DecodeISliceMap_Packed422Half", VU_QVMpeg1_DecodeISliceMap_Packed422HalfEntry},
    {"DecodeISlice_Planar420", VU_QVMpeg1_DecodeISlice_Planar420Entry},
    {"DecodePSlice_Planar420", VU_QVMpeg1_DecodePSlice_Planar420Entry},
    {"DecodeBSlice_Planar420", VU_QVMpeg1_DecodeBSlice_Planar420Entry},
    {"DecodeISliceMap_Planar420", VU_QVMpeg1_DecodeISliceMap_Planar420Entry},
    {"DecodeISlice_Planar420Filtered", VU_QVMpeg1_DecodeISlice_Planar420FilteredEntry},
    {"DecodePSlice_Planar420Filtered", VU_QVMpeg1_DecodePSlice_Planar420FilteredEntry},
    {"DecodeBSlice_Planar420Filtered", VU_QVMpeg1_DecodeBSlice_Planar420FilteredEntry},
    {"DecodeISliceMap_Planar420Filtered", VU_QVMpeg1_DecodeISliceMap_Planar420FilteredEntry},
    {"DecodeISlice_Planar420Half", VU_QVMpeg1_DecodeISlice_Planar420HalfEntry},
    {"DecodePSlice_Planar420Half", VU_QVMpeg1_DecodePSlice_Planar420HalfEntry},
    {"DecodeBSlice_Planar420Half", VU_QVMpeg1_DecodeBSlice_Planar420HalfEntry},
    {"DecodeISliceMap_Planar420Half", VU_QVMpeg1_DecodeISliceMap_Planar420HalfEntry},
    {"DecodeISlice_Mpeg2", VU_QVMpeg1_DecodeISlice_Mpeg2Entry},
};

// Rows count from 1, so row 4 of a picture 3 macroblocks high is the first one outside it. The
// picture's tables and the reader's data stay null, so a kernel that went on to decode would have
// nothing valid to read.
TEST(QVMpeg1Unit, EveryEntryStoresTheResultAndTouchesNothingForARowBeyondThePicture)
{
    for (const EntryCase& c : kEntries) {
        QVMpeg1PictureParams picture{};
        picture.flags = QVMPEG1_FRAME_PICTURE;
        picture.mbWidth = 4;
        picture.mbHeight = 3;
        picture.mbLimit = 12;
        picture.decodedMbCount = 77;
        QVMpeg1BitReader reader{nullptr, 1234};
        // The buffer is static and shared by all passes of the loop, which is why it is refilled
        // with the pattern before each call.
        alignas(16) static QVMpeg1BlockBuffer buffer;
        std::memset(&buffer, 0x5A, sizeof(buffer));
        uint8_t map[2] = {0x11, 0x22};
        // The result starts as 0xDEADBEEF so that an entry that stores nothing is told apart from
        // one that answers; the other fields hold distinct values that must come back unchanged.
        QVMpeg1SliceJob job{&picture, &reader, map, &buffer, 4, 8, -3, 0xDEADBEEF};
        c.entry(&job);
        EXPECT_EQ(job.result, QVMPEG1_RESULT_NOTHING_DECODED) << c.name;
        EXPECT_EQ(job.picture, &picture) << c.name;
        EXPECT_EQ(job.reader, &reader) << c.name;
        EXPECT_EQ(job.lumaMap, map) << c.name;
        EXPECT_EQ(job.blockBuffer, &buffer) << c.name;
        EXPECT_EQ(job.sliceRow, 4) << c.name;
        EXPECT_EQ(job.quantiserScale, 8) << c.name;
        EXPECT_EQ(job.firstMbAddress, -3) << c.name;
        EXPECT_EQ(reader.bitPosition, 1234) << c.name;
        EXPECT_EQ(picture.decodedMbCount, 77) << c.name;
        EXPECT_EQ(map[0], 0x11) << c.name;
        // The buffer is checked byte by byte over its whole size. The ASSERT leaves the test at
        // the first changed byte, so the entries after a failing one are not run.
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(&buffer);
        for (size_t i = 0; i < sizeof(buffer); ++i)
            ASSERT_EQ(raw[i], 0x5A) << c.name << " wrote its block buffer at " << i;
    }
}

}  // namespace
