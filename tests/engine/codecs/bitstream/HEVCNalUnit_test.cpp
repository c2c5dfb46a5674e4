// HEVC NAL units: headers, type groups, start codes, the containment tests
// and emulation prevention.

#include <gtest/gtest.h>

#include "engine/codecs/bitstream/HEVCEmulationPrevention.h"
#include "engine/codecs/bitstream/HEVCNalUnit.h"
#include "engine/codecs/bitstream/HEVCResult.h"
#include "portable-core/base/NoxSyncFrame.h"
#include "engine/codecs/bitstream/H264StreamQueries.h"
#include "tests/engine/codecs/bitstream/HEVCTestStreams.h"

namespace {

using namespace hevctest;

// Feeds small hand-made byte arrays and built NAL units to the HEVC unit-level helpers and
// compares fields, return codes and output bytes. The header is read both from raw bytes and
// through a bit reader, and both must agree. Table-driven cases then cover type groups, start
// codes and emulation prevention, where inserted bytes are removed again to prove the round trip.
// The containment cases run over whole streams with start codes. They also replace the sync-frame
// test that IsSyncFrame consults, which is state that outlives a single call.
TEST(HEVCNalUnitTest, HeaderFields) {
    // forbidden 1, type 33, layer 0b100001 (bit 5 in byte 0), temporal id + 1 = 5.
    const uint8_t bytes[] = {0x80 | 33 << 1 | 1, 0x08 | 5};
    HEVCNalUnitHeader header;
    ASSERT_EQ(HEVCParseNalUnitHeader(&header, bytes, 2), 0);
    EXPECT_EQ(header.forbidden_zero_bit, 1);
    EXPECT_EQ(header.nal_unit_type, 33);
    EXPECT_EQ(header.nuh_layer_id, 33);
    EXPECT_EQ(header.nuh_temporal_id_plus1, 5);

    // The same two bytes go through the bit reader. 0xC3 0x0D splits into 1 bit, 6 bits of type
    // (33), 6 bits of layer id (100001, so 33) and 3 bits of temporal id plus 1 (5).
    HEVCNalUnitHeader read;
    CBitBuffer bits(bytes, 2);
    ASSERT_EQ(HEVCReadNalUnitHeader(&read, &bits), 0);
    EXPECT_EQ(read.nal_unit_type, 33);
    EXPECT_EQ(read.nuh_layer_id, 33);
    EXPECT_EQ(read.nuh_temporal_id_plus1, 5);

    // The header needs both bytes, so a length of 1 is refused as a bad parameter, just like a
    // null pointer.
    EXPECT_EQ(HEVCParseNalUnitHeader(&header, bytes, 1), kHEVCErrInvalidParameter);
    EXPECT_EQ(HEVCParseNalUnitHeader(nullptr, bytes, 2), kHEVCErrInvalidParameter);
    EXPECT_EQ(HEVCReadNalUnitHeader(&read, nullptr), kHEVCErrInvalidParameter);
    // This shortcut returns the type itself, so its failure value is -1 and not one of the
    // kHEVCErr codes.
    EXPECT_EQ(HEVCGetNalUnitType(bytes, 2), 33);
    EXPECT_EQ(HEVCGetNalUnitType(bytes, 0), -1);
    EXPECT_EQ(HEVCGetNalUnitType(nullptr, 2), -1);
}

// The rows sit on the edges of the groups: 14 and 15 differ in being sub-layer references, 23 is
// the last IRAP type, 24 is VCL but not IRAP, and 63 is the largest type six bits can hold.
TEST(HEVCNalUnitTest, TypeGroupsAndCategories) {
    struct Case {
        int type;
        bool vcl, irap, bla, idr, cra, nonRef, ref, sei, metadata;
        // VCL types share category 0. From 32 to 39 the category is the type minus 31, as in 35
        // giving 4, and both SEI types, 39 and 40, give 8.
        int category;
    };
    const Case cases[] = {
        {0, true, false, false, false, false, true, false, false, false, 0},
        {1, true, false, false, false, false, false, true, false, false, 0},
        {14, true, false, false, false, false, true, false, false, false, 0},
        {15, true, false, false, false, false, false, true, false, false, 0},
        {16, true, true, true, false, false, false, true, false, false, 0},
        {18, true, true, true, false, false, false, true, false, false, 0},
        {19, true, true, false, true, false, false, true, false, false, 0},
        {20, true, true, false, true, false, false, true, false, false, 0},
        {21, true, true, false, false, true, false, true, false, false, 0},
        {23, true, true, false, false, false, false, true, false, false, 0},
        {24, true, false, false, false, false, false, true, false, false, 0},
        {32, false, false, false, false, false, false, false, false, true, 1},
        {35, false, false, false, false, false, false, false, false, true, 4},
        {36, false, false, false, false, false, false, false, false, false, 5},
        {38, false, false, false, false, false, false, false, false, false, 7},
        {39, false, false, false, false, false, false, false, true, true, 8},
        {40, false, false, false, false, false, false, false, true, true, 8},
        {41, false, false, false, false, false, false, false, false, false, 9},
        {63, false, false, false, false, false, false, false, false, false, 10},
        {64, false, false, false, false, false, false, false, false, false, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(HEVCIsVclNalType(c.type), c.vcl);
        EXPECT_EQ(HEVCIsIrapNalType(c.type), c.irap);
        EXPECT_EQ(HEVCIsBlaNalType(c.type), c.bla);
        EXPECT_EQ(HEVCIsIdrNalType(c.type), c.idr);
        EXPECT_EQ(HEVCIsCraNalType(c.type), c.cra);
        EXPECT_EQ(HEVCIsSubLayerNonReferenceNalType(c.type), c.nonRef);
        EXPECT_EQ(HEVCIsSubLayerReferenceNalType(c.type), c.ref);
        EXPECT_EQ(HEVCIsSeiNalType(c.type), c.sei);
        EXPECT_EQ(HEVCIsMetadataNalType(c.type), c.metadata);
        EXPECT_EQ(HEVCGetNalUnitCategory(c.type), c.category);
    }
    // A negative type yields -1, while 64, which is too large, yields category 11 in the table
    // above.
    EXPECT_EQ(HEVCGetNalUnitCategory(-1), -1);
}

TEST(HEVCNalUnitTest, FirstSliceSegmentAndSeiPayloadType) {
    // The third byte starts the slice header, and its top bit is first_slice_segment_in_pic_flag:
    // 0x80 sets it, 0x40 leaves it clear.
    const uint8_t first[] = {1 << 1, 1, 0x80};
    const uint8_t later[] = {1 << 1, 1, 0x40};
    const uint8_t sps[] = {33 << 1, 1, 0x80};
    int flag = -1;
    // The result is a state and not a truth value: 0 for a first segment, 1 for a later one, 2
    // when the question has no answer. The last covers a unit that is no slice and one that ends
    // before the flag.
    EXPECT_EQ(HEVCIsFirstSliceSegment(first, 3), 0);
    EXPECT_EQ(HEVCIsFirstSliceSegment(later, 3), 1);
    EXPECT_EQ(HEVCIsFirstSliceSegment(sps, 3), 2);
    EXPECT_EQ(HEVCIsFirstSliceSegment(first, 2), 2);
    // Here the return value is a status and the flag comes back through the pointer, so 1 means
    // first, the reverse of the state above.
    EXPECT_EQ(HEVCGetFirstSliceSegmentFlag(first, 3, &flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(HEVCGetFirstSliceSegmentFlag(sps, 3, &flag), kHEVCErrNotVcl);
    EXPECT_EQ(HEVCGetFirstSliceSegmentFlag(nullptr, 3, &flag), kHEVCErrInvalidParameter);

    const uint8_t sei[] = {39 << 1, 1, 0xFF, 0xFF, 0x02, 0x05};
    // Payload types are coded as a run of 0xFF bytes plus a last byte: 255 + 255 + 2 = 512. The
    // 0x05 behind it is the size and must not be added.
    EXPECT_EQ(HEVCGetSeiPayloadType(sei, 6), 512);
    EXPECT_EQ(HEVCGetSeiPayloadType(sei, 4), -1);  // ends inside the type
    EXPECT_EQ(HEVCGetSeiPayloadType(sei, 2), -1);
    const uint8_t small[] = {39 << 1, 1, 137, 24};
    EXPECT_EQ(HEVCGetSeiPayloadType(small, 4), 137);
}

TEST(HEVCNalUnitTest, StartCodes) {
    int32_t offset = -1;
    const uint8_t three[] = {0x12, 0x00, 0x00, 0x01, 0x40};
    // The result is the length of the start code, and offset is where it begins. With four bytes
    // the leading zero counts as part of the code, so offset stays 1 and the length becomes 4.
    EXPECT_EQ(HEVCFindNextStartCode(three, 5, &offset), 3);
    EXPECT_EQ(offset, 1);
    const uint8_t four[] = {0x12, 0x00, 0x00, 0x00, 0x01, 0x40};
    EXPECT_EQ(HEVCFindNextStartCode(four, 6, &offset), 4);
    EXPECT_EQ(offset, 1);
    const uint8_t atStart[] = {0x00, 0x00, 0x01, 0x40};
    EXPECT_EQ(HEVCFindNextStartCode(atStart, 4, &offset), 3);
    EXPECT_EQ(offset, 0);
    const uint8_t none[] = {0x00, 0x00, 0x02, 0x01, 0x00, 0x01};
    // Without a start code the result is 0 and offset is the buffer length, so a caller can treat
    // it as the end of the current unit.
    EXPECT_EQ(HEVCFindNextStartCode(none, 6, &offset), 0);
    EXPECT_EQ(offset, 6);
    int32_t length = -1;
    EXPECT_EQ(HEVCFindNextStartCodeChecked(four, 6, &offset, &length), 0);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(HEVCFindNextStartCodeChecked(nullptr, 6, &offset, &length), kHEVCErrInvalidParameter);
}

TEST(HEVCNalUnitTest, ContainmentTestsAndSyncFrames) {
    const Bytes sets = ParameterSets();
    const Bytes idr = SliceNal({.type = 19, .sliceType = 2});
    const Bytes cra = SliceNal({.type = 21, .sliceType = 2});
    const Bytes trail = SliceNal({.type = 1});
    // An IDR type in layer 1 must not count, since the containment tests look at the base layer.
    const Bytes layerOne = Nal(19, [](CBitBuffer& b) { return Finish(b); }, 1);
    EXPECT_TRUE(HEVCContainsIrap(idr.data(), static_cast<int32_t>(idr.size())));
    EXPECT_TRUE(HEVCContainsIrap(cra.data(), static_cast<int32_t>(cra.size())));
    EXPECT_FALSE(HEVCContainsIrap(trail.data(), static_cast<int32_t>(trail.size())));
    EXPECT_FALSE(HEVCContainsIrap(layerOne.data(), static_cast<int32_t>(layerOne.size())));
    EXPECT_FALSE(HEVCContainsIrap(nullptr, 10));
    // Bytes before the first start code are no NAL unit.
    const Bytes noStartCode(idr.begin() + 4, idr.end());
    EXPECT_FALSE(HEVCContainsIrap(noStartCode.data(), static_cast<int32_t>(noStartCode.size())));

    const Bytes key = Concat({sets, idr});
    EXPECT_TRUE(HEVCContainsParameterSetsAndIrap(key.data(), static_cast<int32_t>(key.size())));
    const Bytes noVps = Concat({SpsNal(), PpsNal(), idr});
    EXPECT_FALSE(HEVCContainsParameterSetsAndIrap(noVps.data(), static_cast<int32_t>(noVps.size())));
    // All three kinds of set are present, but the VPS belongs to layer 1, so the base layer lacks
    // one.
    const Bytes otherLayer = Concat({VpsNal({.layer = 1}), SpsNal(), PpsNal(), idr});
    EXPECT_FALSE(HEVCContainsParameterSetsAndIrap(otherLayer.data(), static_cast<int32_t>(otherLayer.size())));

    // The portable core's IsSyncFrame answers through the installed test.
    InstallBitstreamSyncFrameTests();
    EXPECT_TRUE(IsSyncFrame(kNoxCodecTypeHEVC, key.data(), key.size()));
    EXPECT_FALSE(IsSyncFrame(kNoxCodecTypeHEVC, trail.data(), trail.size()));
    // With a null test installed, IsSyncFrame answers false even for a stream that passed above.
    // The reinstall at the end keeps this setting from leaking into later tests in the same
    // process.
    NoxSetSyncFrameTest(kNoxCodecTypeHEVC, nullptr);
    EXPECT_FALSE(IsSyncFrame(kNoxCodecTypeHEVC, key.data(), key.size()));
    InstallBitstreamSyncFrameTests();
}

TEST(HEVCEmulationPreventionTest, Removal) {
    struct Case {
        Bytes in;
        int32_t result;
        Bytes out;
    };
    // Refused rows hold 00 00 followed by 00 or 02, or by 03 and a byte above 03, none of which
    // may occur in an escaped unit. A 03 at the very end is dropped. In the seven-byte row the
    // zero count starts afresh after each removal, so two bytes go and five remain.
    const Case cases[] = {
        {{0x00, 0x00, 0x03, 0x01}, 3, {0x00, 0x00, 0x01}},
        {{0x00, 0x00, 0x03, 0x04}, -1, {}},
        {{0x00, 0x00, 0x02}, -1, {}},
        {{0x00, 0x00, 0x00}, -1, {}},
        {{0x25, 0x00, 0x00, 0x03}, 3, {0x25, 0x00, 0x00}},
        {{0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x00}, 5, {0x00, 0x00, 0x00, 0x00, 0x00}},
        {{0x00, 0x03, 0x00, 0x03}, 4, {0x00, 0x03, 0x00, 0x03}},
        {{0x00, 0x00}, 2, {0x00, 0x00}},
    };
    for (const Case& c : cases) {
        Bytes out(c.in.size());
        const int32_t n = HEVCRemoveEmulationPrevention(out.data(), c.in.data(), static_cast<int32_t>(c.in.size()));
        EXPECT_EQ(n, c.result);
        // The count must match the bytes removed, such as 7 - 5 = 2, and must be -1 for the same
        // inputs that removal refuses.
        EXPECT_EQ(HEVCCountEmulationPrevention(c.in.data(), static_cast<int32_t>(c.in.size())),
                  c.result < 0 ? -1 : static_cast<int32_t>(c.in.size()) - c.result);
        if (n >= 0) {
            out.resize(static_cast<size_t>(n));
            EXPECT_EQ(out, c.out);
        }
    }
    uint8_t byte = 0;
    EXPECT_EQ(HEVCRemoveEmulationPrevention(nullptr, &byte, 1), -1);
    EXPECT_EQ(HEVCRemoveEmulationPrevention(&byte, &byte, -1), -1);

    // In place.
    Bytes inPlace = {0x11, 0x00, 0x00, 0x03, 0x02, 0x22};
    // Source and destination may be the same buffer: bytes are dropped and none added, so writing
    // does not overtake reading.
    ASSERT_EQ(HEVCRemoveEmulationPrevention(inPlace.data(), inPlace.data(), 6), 5);
    inPlace.resize(5);
    EXPECT_EQ(inPlace, (Bytes{0x11, 0x00, 0x00, 0x02, 0x22}));

    // Stripping drops the same bytes without judging what follows.
    const Bytes lying = {0x00, 0x00, 0x03, 0x04, 0x00, 0x00, 0x03};
    Bytes stripped(lying.size());
    // The source comes first here, while HEVCRemoveEmulationPrevention takes the destination
    // first. Seven bytes shrink to five even though 00 00 03 04 would make removal return -1.
    stripped.resize(static_cast<size_t>(HEVCStripEmulationPrevention(lying.data(), stripped.data(), 7)));
    EXPECT_EQ(stripped, (Bytes{0x00, 0x00, 0x04, 0x00, 0x00}));
}

TEST(HEVCEmulationPreventionTest, Insertion) {
    struct Case {
        Bytes in;
        Bytes out;
    };
    // A 03 goes in when two zeros are followed by a byte of 03 or less. Five zeros therefore need
    // two insertions and grow to seven bytes, 04 needs none, and two zeros at the end stay as they
    // are.
    const Case cases[] = {
        {{0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x03, 0x00, 0x00}},
        {{0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x00}},
        {{0x00, 0x00, 0x01, 0x04}, {0x00, 0x00, 0x03, 0x01, 0x04}},
        {{0x00, 0x00, 0x04}, {0x00, 0x00, 0x04}},
        {{0x40, 0x01, 0x00, 0x00}, {0x40, 0x01, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        // Twice the input is ample room, as at most one byte is added for two bytes of input.
        Bytes out(c.in.size() * 2);
        out.resize(static_cast<size_t>(
            HEVCInsertEmulationPrevention(c.in.data(), out.data(), static_cast<int32_t>(c.in.size()))));
        EXPECT_EQ(out, c.out);
        // And back.
        Bytes back(out.size());
        back.resize(static_cast<size_t>(
            HEVCRemoveEmulationPrevention(back.data(), out.data(), static_cast<int32_t>(out.size()))));
        EXPECT_EQ(back, c.in);
    }
}

}  // namespace
