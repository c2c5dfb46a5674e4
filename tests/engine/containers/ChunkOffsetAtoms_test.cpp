// Composition offsets ('ctts') and chunk offsets ('stco', 'co64'): run-length
// coding, the promotion to 64 bits, and the in-memory reader and in-place
// writer of the chunk-offset table.

#include <gtest/gtest.h>

#include <deque>

#include "engine/containers/CCttsAtom.h"
#include "engine/containers/CStcoAtom.h"
#include "tests/engine/containers/AtomTestBytes.h"

namespace {

// Start times stay 0 because the table that SetChunkOffsetList writes holds file offsets alone.
std::deque<MP4ChunkEntry> Chunks(std::initializer_list<uint64_t> offsets) {
    std::deque<MP4ChunkEntry> chunks;
    for (const uint64_t offset : offsets)
        chunks.push_back({0, offset});
    return chunks;
}

// Exact bytes pin the run-length coding: after a fixed part of 16 bytes, each run takes a 4-byte
// sample count and a 4-byte signed offset.
TEST(ChunkOffsetAtomsTest, CttsRunsOfEqualOffsets) {
    CCttsAtom ctts;
    EXPECT_EQ(Serialized(ctts), Hex("00 00 00 10 'ctts' 00 00 00 00 00 00 00 00"));
    for (const int32_t offset : {1001, 1001, 0, 1001})
        ASSERT_EQ(ctts.AddSample(1, offset).GetCode(), KTAVResult::Ok);
    // Only neighbouring equal offsets merge, since the table is in sample order: 1001, 1001, 0,
    // 1001 gives the runs 2, 1, 1, and the size is 16 + 3 * 8 = 40 (0x28).
    EXPECT_EQ(Serialized(ctts), Hex("00 00 00 28 'ctts' 00 00 00 00 00 00 00 03 "
                                    "00 00 00 02 00 00 03 E9 00 00 00 01 00 00 00 00 00 00 00 01 00 00 03 E9"));

    int32_t minimum = 0;
    int32_t maximum = 0;
    ctts.GetOffsetRange(minimum, maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 1001);
    // The shift is added to the offset of each run and may go below zero: 1001 - 2002 = -1001 (FF
    // FF FC 17) and 0 - 2002 = -2002 (FF FF F8 2E).
    ctts.ShiftOffsets(-2002);
    const Bytes shifted = Serialized(ctts);
    EXPECT_EQ(Slice(shifted, 20, 4), Hex("FF FF FC 17"));
    EXPECT_EQ(Slice(shifted, 28, 4), Hex("FF FF F8 2E"));

    // A run grows by one sample a call; a new run takes the count it is given.
    ctts.AddSample(3, -1001);
    // The sample joins the third run because new offsets are compared with the shifted ones: that
    // run's 1001 has become -1001. Its count goes from 1 to 2, not to 4.
    EXPECT_EQ(Slice(Serialized(ctts), 32, 8), Hex("00 00 00 02 FF FF FC 17"));
    ctts.AddSample(3, 7);
    EXPECT_EQ(Slice(Serialized(ctts), 40, 8), Hex("00 00 00 03 00 00 00 07"));

    ctts.ClearChildren();
    EXPECT_EQ(ctts.GetSize(), 16u);
    // Without runs the range comes back inverted, minimum above maximum, so a caller has to rule
    // out an empty table before using it.
    ctts.GetOffsetRange(minimum, maximum);
    EXPECT_EQ(minimum, 2147483647);
    EXPECT_EQ(maximum, -2147483647 - 1);
}

TEST(ChunkOffsetAtomsTest, StcoTurnsInto64BitsAndBack) {
    CStcoAtom stco(false);
    ASSERT_EQ(stco.AddChunkOffset(48).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(Serialized(stco), Hex("00 00 00 14 'stco' 00 00 00 00 00 00 00 01 00 00 00 30"));
    // 5000000000 is above 4294967295, so the whole table is promoted: the earlier 48 is also
    // written in eight bytes, and the size becomes 16 + 2 * 8 = 32.
    ASSERT_EQ(stco.AddChunkOffset(5000000000ull).GetCode(), KTAVResult::Ok);
    EXPECT_TRUE(stco.Is64Bit());
    EXPECT_EQ(stco.GetSize(), 32u);
    EXPECT_EQ(Serialized(stco), Hex("00 00 00 20 'co64' 00 00 00 00 00 00 00 02 "
                                    "00 00 00 00 00 00 00 30 00 00 00 01 2A 05 F2 00"));
    stco.ClearChildren();
    // The promotion lasts only as long as the entries that needed it; cleared, this atom writes
    // the 'stco' type again.
    EXPECT_FALSE(stco.Is64Bit());
    EXPECT_EQ(Serialized(stco), Hex("00 00 00 10 'stco' 00 00 00 00 00 00 00 00"));

    // Asked for at construction, the wide form holds even for an offset as small as 1.
    CStcoAtom co64(true);
    co64.AddChunkOffset(1);
    EXPECT_EQ(Serialized(co64), Hex("00 00 00 18 'co64' 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 01"));
    EXPECT_EQ(CStcoAtom::GetFixedSize(), 16u);
}

TEST(ChunkOffsetAtomsTest, ReaderTakesTheEntrySizeFromTheType) {
    struct Case {
        const char* name;
        const char* atom;
        std::deque<uint64_t> offsets;
    };
    // The reader gets a bare pointer, so the atom's size field is its only bound. With size 20
    // there is room for (20 - 16) / 4 = 1 entry, whatever the count claims, and the 0x31 behind
    // the atom must not show up.
    const Case cases[] = {
        {"stco", "00 00 00 18 'stco' 00 00 00 00 00 00 00 02 00 00 00 30 FF FF FF FF", {48, 0xFFFFFFFF}},
        {"co64", "00 00 00 20 'co64' 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 30 00 00 00 01 2A 05 F2 00",
         {48, 5000000000ull}},
        {"count cut to the size", "00 00 00 14 'stco' 00 00 00 00 FF FF FF FF 00 00 00 30 00 00 00 31", {48}},
        {"count 0", "00 00 00 14 'stco' 00 00 00 00 00 00 00 00 00 00 00 30", {}},
        {"size below the fixed part", "00 00 00 0F 'stco' 00 00 00 00 00 00 00", {}},
    };
    for (const Case& c : cases) {
        const Bytes atom = Hex(c.atom);
        const auto chunks = CStcoAtom::GetChunkOffsetList(atom.data());
        ASSERT_EQ(chunks.size(), c.offsets.size()) << c.name;
        for (size_t i = 0; i < chunks.size(); ++i) {
            // The table has no times, so the reader marks each start time as unset with -1.
            EXPECT_EQ(chunks[i].fStartTime, -1) << c.name;
            EXPECT_EQ(chunks[i].fFileOffset, c.offsets[i]) << c.name;
        }
    }
    EXPECT_TRUE(CStcoAtom::GetChunkOffsetList(nullptr).empty());
}

// An 'stco' of 16 bytes followed by a 'free' atom of 40 (room 56), written
// with three chunks.
TEST(ChunkOffsetAtomsTest, SetChunkOffsetListFitsTheRoom) {
    const Bytes start = Concat({Hex("00 00 00 10 'stco' 00 00 00 00 00 00 00 00 00 00 00 28 'free'"), Bytes(32, 0xEE)});
    const auto chunks = Chunks({48, 1000, 70000});

    Bytes buffer = start;
    ASSERT_EQ(CStcoAtom::SetChunkOffsetList(buffer.data(), chunks, 56, true).GetCode(), KTAVResult::Ok);
    // A dry run gives the verdict of a real call but leaves the buffer alone.
    EXPECT_EQ(buffer, start);
    ASSERT_EQ(CStcoAtom::SetChunkOffsetList(buffer.data(), chunks, 56, false).GetCode(), KTAVResult::Ok);
    // Three entries need 16 + 3 * 4 = 28 bytes, and the 'free' is rewritten behind them with the
    // rest, 56 - 28 = 28 (0x1C).
    EXPECT_EQ(Slice(buffer, 0, 36), Hex("00 00 00 1C 'stco' 00 00 00 00 00 00 00 03 00 00 00 30 00 00 03 E8 "
                                        "00 01 11 70 00 00 00 1C 'free'"));
    // Only the eight header bytes of the new 'free' are written; its payload keeps the old
    // contents.
    EXPECT_EQ(Slice(buffer, 36, 20), Bytes(20, 0xEE));

    // Too little room: nothing is written, dry run or not.
    for (const bool dryRun : {true, false}) {
        Bytes small = start;
        const KTAVResult result = CStcoAtom::SetChunkOffsetList(small.data(), chunks, 20, dryRun);
        EXPECT_EQ(result.GetCode(), KTAVResult::ErrInsufficientMemory);
        EXPECT_EQ(result.GetMessage(), "Not enough space for atom 'stco'. Required/available 28/20");
        EXPECT_EQ(small, start);
    }

    // A 'co64' takes eight bytes an entry.
    Bytes wide = Concat({Hex("00 00 00 10 'co64' 00 00 00 00 00 00 00 00"), Bytes(24, 0xEE)});
    // The entry width follows the type already in the buffer. One entry makes 16 + 8 = 24 bytes,
    // which leaves 40 - 24 = 16 for the 'free'.
    ASSERT_EQ(CStcoAtom::SetChunkOffsetList(wide.data(), Chunks({5000000000ull}), 40, false).GetCode(),
              KTAVResult::Ok);
    EXPECT_EQ(wide, Concat({Hex("00 00 00 18 'co64' 00 00 00 00 00 00 00 01 00 00 00 01 2A 05 F2 00"),
                            Hex("00 00 00 10 'free'"), Bytes(8, 0xEE)}));

    // An offset an 'stco' cannot hold is refused rather than cut.
    Bytes narrow = start;
    EXPECT_EQ(CStcoAtom::SetChunkOffsetList(narrow.data(), Chunks({48, 5000000000ull}), 56, false).GetCode(),
              KTAVResult::ErrInvalidParameter);
    // The first offset, 48, would have fitted, so an unchanged buffer shows that the offsets are
    // checked before the first byte is written.
    EXPECT_EQ(narrow, start);
    EXPECT_EQ(CStcoAtom::SetChunkOffsetList(nullptr, chunks, 56, false).GetCode(), KTAVResult::ErrNullPointer);
}

}  // namespace
