// The sample-table atoms 'stts', 'stsc', 'stsz' and 'stss': their objects,
// their readers over atoms in memory (kept inside the size field), the
// expanded chunk map, and the in-place writers with their room.

#include <gtest/gtest.h>

#include <deque>

#include "engine/containers/CStscAtom.h"
#include "engine/containers/CStssAtom.h"
#include "engine/containers/CStszAtom.h"
#include "engine/containers/CSttsAtom.h"
#include "tests/engine/containers/AtomTestBytes.h"

namespace {

// Reduces a chunk map to its sample counts for easy comparison. On the way it checks that entry i
// describes chunk i + 1, so each caller also tests that the map has one entry per chunk without
// gaps.
std::deque<uint32_t> SamplesPerChunk(const std::deque<MP4StscEntry>& map) {
    std::deque<uint32_t> samples;
    for (size_t i = 0; i < map.size(); ++i) {
        EXPECT_EQ(map[i].fFirstChunk, i + 1);
        samples.push_back(map[i].fSamplesPerChunk);
    }
    return samples;
}

// Builds the atom through CStscAtom itself, which stores entries as given. That lets the tests
// hand the readers maps that start at chunk 2 or whose first chunk does not grow.
Bytes StscAtom(std::initializer_list<MP4StscEntry> entries) {
    CStscAtom stsc;
    for (const MP4StscEntry& e : entries)
        stsc.AddEntry(e.fFirstChunk, e.fSamplesPerChunk, e.fSampleDescriptionIndex);
    return Serialized(stsc);
}

TEST(SampleTableAtomsTest, EmptyAndFilledObjects) {
    struct Case {
        const char* name;
        CQtAtom* atom;
        const char* bytes;
    };
    CSttsAtom stts;
    CStscAtom stsc;
    CStszAtom stsz;
    CStssAtom stss;
    CSttsAtom sttsFilled;
    // AddEntry takes the count first and the delta second: 500 = 0x1F4, then 1001 = 0x3E9.
    // MP4SttsEntry, used by the writers further down, lists them the other way round.
    sttsFilled.AddEntry(500, 1001);
    CStscAtom stscFilled;
    stscFilled.AddEntry(1, 30, 1);
    CStszAtom stszFilled;
    stszFilled.AddEntry(1234);
    stszFilled.AddEntry(56);
    CStssAtom stssFilled;
    stssFilled.AddEntry(1);
    const Case cases[] = {
        {"stts", &stts, "00 00 00 10 'stts' 00 00 00 00 00 00 00 00"},
        {"stsc", &stsc, "00 00 00 10 'stsc' 00 00 00 00 00 00 00 00"},
        {"stsz", &stsz, "00 00 00 14 'stsz' 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"stss", &stss, "00 00 00 10 'stss' 00 00 00 00 00 00 00 00"},
        {"stts entry", &sttsFilled, "00 00 00 18 'stts' 00 00 00 00 00 00 00 01 00 00 01 F4 00 00 03 E9"},
        {"stsc entry", &stscFilled, "00 00 00 1C 'stsc' 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 1E 00 00 00 01"},
        {"stsz entries", &stszFilled,
         "00 00 00 1C 'stsz' 00 00 00 00 00 00 00 00 00 00 00 02 00 00 04 D2 00 00 00 38"},
        {"stss entry", &stssFilled, "00 00 00 14 'stss' 00 00 00 00 00 00 00 01 00 00 00 01"},
    };
    // Each size is the empty size plus whole entries: 16 + 8 for 'stts', 16 + 12 for 'stsc', 20 +
    // 2 × 4 for 'stsz' and 16 + 4 for 'stss'.
    for (const Case& c : cases)
        EXPECT_EQ(Serialized(*c.atom), Hex(c.bytes)) << c.name;

    EXPECT_EQ(CSttsAtom::GetEmptySize(), 16u);
    EXPECT_EQ(CStscAtom::GetEmptySize(), 16u);
    // Four bytes more than the others, because the constant sample size stands before the count.
    EXPECT_EQ(CStszAtom::GetEmptySize(), 20u);
    EXPECT_EQ(CStssAtom::GetEmptySize(), 16u);

    // Here clearing drops the entries from the size as well as from the count, so the atom is byte
    // for byte the empty one again.
    stszFilled.ClearChildren();
    EXPECT_EQ(Serialized(stszFilled), Hex("00 00 00 14 'stsz' 00 00 00 00 00 00 00 00 00 00 00 00"));
}

TEST(SampleTableAtomsTest, ReadersStayInsideTheSizeField) {
    const Bytes stts = Hex("00 00 00 20 'stts' 00 00 00 00 00 00 00 02 00 00 01 F4 00 00 03 E9 00 00 00 01 00 00 03 E8");
    const auto entries = CSttsAtom::ReadEntries(stts.data());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].fSampleCount, 500u);
    EXPECT_EQ(entries[0].fSampleDelta, 1001u);
    EXPECT_EQ(entries[1].fSampleDelta, 1000u);
    EXPECT_EQ(CSttsAtom::GetSampleDelta(stts.data(), 1), 1000);
    // The index counts from 0, so 2 is the first one past the end; -1 marks an index out of range
    // or a null atom.
    EXPECT_EQ(CSttsAtom::GetSampleDelta(stts.data(), 2), -1);
    EXPECT_EQ(CSttsAtom::GetSampleDelta(nullptr, 0), -1);

    // A count larger than the atom: only the entries inside its size.
    Bytes lying = stts;
    CQtAtom::WriteUInt32(lying.data() + 12, 0xFFFFFFFF);
    // 0x1F is 31 bytes: after the 16-byte head 15 remain, which is one whole entry of 8 and a
    // partial one that must not be read.
    CQtAtom::WriteUInt32(lying.data(), 0x1F);
    EXPECT_EQ(CSttsAtom::ReadEntries(lying.data()).size(), 1u);
    EXPECT_EQ(CSttsAtom::GetSampleDelta(lying.data(), 1), -1);
    // With 15 bytes not even the count is complete, so the result is empty rather than a
    // wrapped-around number of entries.
    CQtAtom::WriteUInt32(lying.data(), 0x0F);
    EXPECT_TRUE(CSttsAtom::ReadEntries(lying.data()).empty());

    // The count says 3, but 28 - 20 leaves room for two sizes of 4 bytes.
    const Bytes stsz = Hex("00 00 00 1C 'stsz' 00 00 00 00 00 00 00 00 00 00 00 03 00 00 04 D2 00 00 00 38");
    EXPECT_EQ(CStszAtom::ReadEntries(stsz.data()), (std::deque<uint32_t>{1234, 56}));
    EXPECT_EQ(CStszAtom::GetConstantSampleSize(stsz.data()), 0u);
    // A constant size of 0x100 = 256 for 100 samples has no table behind it, so ReadEntries gives
    // nothing. The list is made by MakeConstantSizes from a count and a size, and a size of 0
    // gives an empty list.
    const Bytes constant = Hex("00 00 00 14 'stsz' 00 00 00 00 00 00 01 00 00 00 00 64");
    EXPECT_EQ(CStszAtom::GetConstantSampleSize(constant.data()), 256u);
    EXPECT_TRUE(CStszAtom::ReadEntries(constant.data()).empty());
    EXPECT_EQ(CStszAtom::MakeConstantSizes(3, 256), (std::deque<uint32_t>{256, 256, 256}));
    EXPECT_TRUE(CStszAtom::MakeConstantSizes(100, 0).empty());

    const Bytes stss = Hex("00 00 00 18 'stss' 00 00 00 00 00 00 00 02 00 00 00 01 00 00 00 05");
    EXPECT_EQ(CStssAtom::ReadEntries(stss.data()), (std::deque<uint32_t>{1, 5}));
    EXPECT_TRUE(CStssAtom::ReadEntries(nullptr).empty());
    EXPECT_TRUE(CStszAtom::ReadEntries(nullptr).empty());
    EXPECT_EQ(CStszAtom::GetConstantSampleSize(nullptr), 0u);

    const Bytes stsc = StscAtom({{1, 30, 1}, {4, 10, 2}});
    const auto stored = CStscAtom::ReadEntries(stsc.data());
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].fFirstChunk, 4u);
    EXPECT_EQ(stored[1].fSampleDescriptionIndex, 2u);
}

TEST(SampleTableAtomsTest, ChunkMapExpansion) {
    struct Case {
        const char* name;
        // An initializer_list does not own its elements; the arrays behind the braces live as long
        // as the table they initialise, so the loop can still read them.
        std::initializer_list<MP4StscEntry> entries;
        uint32_t chunkCount;
        std::deque<uint32_t> samplesPerChunk;
    };
    const Case cases[] = {
        {"runs expand to one entry per chunk", {{1, 30, 1}, {4, 10, 1}}, 6, {30, 30, 30, 10}},
        {"a first entry not at chunk 1", {{2, 30, 1}}, 6, {}},
        {"a first chunk that does not grow ends it", {{1, 5, 1}, {3, 6, 1}, {3, 7, 1}}, 6, {5, 5, 6}},
        {"never past the chunk count", {{1, 30, 1}, {4, 10, 1}}, 2, {30, 30}},
        {"a lying first chunk stays bounded", {{1, 30, 1}, {0xFFFFFFFF, 10, 1}}, 5, {30, 30, 30, 30, 30}},
        {"chunk count 0", {{1, 30, 1}}, 0, {}},
    };
    for (const Case& c : cases) {
        const Bytes atom = StscAtom(c.entries);
        // An entry is repeated up to the chunk before the next one's first chunk: {1, 30} followed
        // by {4, 10} gives chunks 1 to 3. The last entry yields a single chunk, so the map has
        // four entries, not six. A huge first chunk is held to the chunk count.
        EXPECT_EQ(SamplesPerChunk(CStscAtom::ReadChunkMap(atom.data(), c.chunkCount)), c.samplesPerChunk) << c.name;
    }
    EXPECT_TRUE(CStscAtom::ReadChunkMap(nullptr, 10).empty());

    const Bytes atom = StscAtom({{1, 30, 1}, {4, 10, 1}});
    auto map = CStscAtom::ReadChunkMap(atom.data(), 6);
    // ExtendChunkMap repeats the last entry up to the chunk count, which ReadChunkMap leaves
    // undone: chunks 5 and 6 get 10 samples each, and the sum is 3 × 30 + 3 × 10 = 120. A map
    // already at full length is accepted as well.
    EXPECT_TRUE(CStscAtom::ExtendChunkMap(map, 6));
    EXPECT_EQ(SamplesPerChunk(map), (std::deque<uint32_t>{30, 30, 30, 10, 10, 10}));
    EXPECT_EQ(CStscAtom::CountSamples(map), 120u);
    EXPECT_TRUE(CStscAtom::ExtendChunkMap(map, 6));

    // Refused maps stay as they are.
    auto four = CStscAtom::ReadChunkMap(atom.data(), 6);
    // Extending does not shorten: four entries do not fit a count of 3, so the call fails and the
    // map keeps its length.
    EXPECT_FALSE(CStscAtom::ExtendChunkMap(four, 3));
    EXPECT_EQ(four.size(), 4u);
    std::deque<MP4StscEntry> empty;
    EXPECT_FALSE(CStscAtom::ExtendChunkMap(empty, 3));
    // Chunk 2 has no entry, so the map is still in runs. Repeating its last entry would give wrong
    // chunk numbers, hence the refusal.
    std::deque<MP4StscEntry> notPerChunk = {{1, 5, 1}, {3, 6, 1}};
    EXPECT_FALSE(CStscAtom::ExtendChunkMap(notPerChunk, 5));
    EXPECT_EQ(notPerChunk.size(), 2u);
}

// Each writer into an empty table atom followed by a 'free' atom of 1016
// bytes (room 1032): the bytes it leaves.
TEST(SampleTableAtomsTest, WritersFillTheirRoom) {
    const Bytes deltasAtom = Concat({Hex("00 00 00 10 'stts' 00 00 00 00 00 00 00 00 00 00 03 F8 'free'"),
                                     Bytes(1008, 0xEE)});
    Bytes buffer = deltasAtom;
    // The entry is delta first, count second, while the atom stores the count first: the bytes
    // read 500, then 1001.
    const std::deque<MP4SttsEntry> deltas = {{1001, 500}};
    ASSERT_EQ(CSttsAtom::SetDeltaList(buffer.data(), deltas, 1032, false).GetCode(), KTAVResult::Ok);
    // The table grows by 8 bytes to 24 and the 'free' atom shrinks from 1016 to 1008 = 0x3F0, so
    // both together still fill the 1032 bytes.
    EXPECT_EQ(Slice(buffer, 0, 32), Hex("00 00 00 18 'stts' 00 00 00 00 00 00 00 01 00 00 01 F4 00 00 03 E9 "
                                        "00 00 03 F0 'free'"));

    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. The signature
        // evens out the writers, whose list types differ, so one loop can drive them.
        KTAVResult (*write)(uint8_t* atom, uint32_t room, bool sizeOnly);
        const char* empty;
        const char* written;
    };
    const Case cases[] = {
        {"stsc, one entry per chunk",
         [](uint8_t* a, uint32_t room, bool only) {
             return CStscAtom::SetItemList(a, {{1, 30, 1}, {2, 30, 1}}, room, only);
         },
         "00 00 00 10 'stsc' 00 00 00 00 00 00 00 00",
         "00 00 00 28 'stsc' 00 00 00 00 00 00 00 02 00 00 00 01 00 00 00 1E 00 00 00 01 00 00 00 02 00 00 00 1E "
         "00 00 00 01"},
        {"stsz clears its constant size",
         [](uint8_t* a, uint32_t room, bool only) { return CStszAtom::SetSampleSizeList(a, {1234, 56}, room, only); },
         "00 00 00 14 'stsz' 00 00 00 00 00 00 01 00 00 00 00 09",
         "00 00 00 1C 'stsz' 00 00 00 00 00 00 00 00 00 00 00 02 00 00 04 D2 00 00 00 38"},
        {"stss",
         [](uint8_t* a, uint32_t room, bool only) { return CStssAtom::SetSyncSampleList(a, {1, 16, 31}, room, only); },
         "00 00 00 10 'stss' 00 00 00 00 00 00 00 00",
         "00 00 00 1C 'stss' 00 00 00 00 00 00 00 03 00 00 00 01 00 00 00 10 00 00 00 1F"},
    };
    for (const Case& c : cases) {
        const Bytes empty = Hex(c.empty);
        const Bytes written = Hex(c.written);
        const Bytes start = Concat({empty, Hex("00 00 00 40 'free'"), Bytes(56, 0xEE)});
        // The room is the table atom plus the whole 64-byte 'free' atom behind it (8 + 56).
        const uint32_t room = static_cast<uint32_t>(empty.size() + 64);

        // With sizeOnly the writer reports whether the list would fit and must leave all bytes as
        // they were.
        Bytes dry = start;
        EXPECT_EQ(c.write(dry.data(), room, true).GetCode(), KTAVResult::Ok) << c.name;
        EXPECT_EQ(dry, start) << c.name;

        Bytes real = start;
        ASSERT_EQ(c.write(real.data(), room, false).GetCode(), KTAVResult::Ok) << c.name;
        const uint32_t rest = room - static_cast<uint32_t>(written.size());
        // Starting from a copy of the original means the 0xEE filler beyond the new 'free' header
        // must survive. For 'stsc' the room is 80 and the table 40, so the header at offset 40
        // announces 40 bytes.
        Bytes expected = start;
        std::copy(written.begin(), written.end(), expected.begin());
        CQtAtom::WriteFreeAtomHeader(expected.data() + written.size(), rest);
        EXPECT_EQ(real, expected) << c.name;

        // Too small a room: nothing written, with or without sizeOnly.
        for (const bool only : {true, false}) {
            Bytes small = start;
            // One byte less than the finished table is the largest room that must be refused; the
            // table may not be partly written before the check.
            EXPECT_EQ(c.write(small.data(), static_cast<uint32_t>(written.size() - 1), only).GetCode(),
                      KTAVResult::ErrInsufficientMemory)
                << c.name;
            EXPECT_EQ(small, start) << c.name;
        }
        EXPECT_EQ(c.write(nullptr, room, false).GetCode(), KTAVResult::ErrNullPointer) << c.name;
    }

    // Without a limit the size field in place is not consulted: memory not
    // yet holding an atom takes the table and its size.
    Bytes blank(24, 0);
    // A room of 0 means no limit. The writer sets the size, the count and the entry, leaves the
    // type bytes at zero and adds no 'free' atom: the buffer ends exactly where the 24-byte table
    // does.
    ASSERT_EQ(CSttsAtom::SetDeltaList(blank.data(), deltas, 0, false).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(blank, Hex("00 00 00 18 00 00 00 00 00 00 00 00 00 00 00 01 00 00 01 F4 00 00 03 E9"));
}

TEST(SampleTableAtomsTest, WrittenTablesReadBack) {
    Bytes buffer(256, 0);
    const Bytes header = Hex("00 00 00 10 'stts'");
    std::copy(header.begin(), header.end(), buffer.begin());
    // The last delta has its top bit set, so the round trip also shows that deltas stay unsigned
    // 32-bit values.
    const std::deque<MP4SttsEntry> deltas = {{1001, 3}, {2002, 1}, {0xFFFFFFFBu, 7}};
    ASSERT_EQ(CSttsAtom::SetDeltaList(buffer.data(), deltas, 256, false).GetCode(), KTAVResult::Ok);
    const auto back = CSttsAtom::ReadEntries(buffer.data());
    ASSERT_EQ(back.size(), deltas.size());
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].fSampleDelta, deltas[i].fSampleDelta);
        EXPECT_EQ(back[i].fSampleCount, deltas[i].fSampleCount);
    }

    // An expanded map written and read back is the same map.
    const Bytes stsc = StscAtom({{1, 30, 1}, {4, 10, 1}});
    auto map = CStscAtom::ReadChunkMap(stsc.data(), 6);
    ASSERT_TRUE(CStscAtom::ExtendChunkMap(map, 6));
    // Exactly 16 + 12 × 6 = 88 bytes, so the table fills the room with nothing left over for a
    // 'free' atom.
    Bytes room(16 + 12 * 6, 0);
    std::copy(stsc.begin(), stsc.begin() + 8, room.begin());
    ASSERT_EQ(CStscAtom::SetItemList(room.data(), map, static_cast<uint32_t>(room.size()), false).GetCode(),
              KTAVResult::Ok);
    // Six entries with consecutive first chunks need no extension after reading, unlike the
    // two-run map above.
    EXPECT_EQ(SamplesPerChunk(CStscAtom::ReadChunkMap(room.data(), 6)), SamplesPerChunk(map));
}

}  // namespace
