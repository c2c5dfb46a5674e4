// The scanners against a plain byte loop, in both forms (scalar reference and
// SSSE3), on hand-made buffers that end at a PROT_NONE page and on the fixture
// streams.
#include "portable-core/decoderkernels/syncsearch/UFASTSYNCSEARCH.h"

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/decoderkernels/syncsearch/SyncSearchKernels.h"
#include "tests/support/decoderkernels/CKernelGuardedBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using Flush = CKernelGuardedBuffer::Flush;

enum Scanner { StartCode, StartCodeOrEscape, Escapable, Pattern3, Pattern4, ScannerCount };

const char* const kScannerNames[] = {"StartCode", "StartCodeOrEscape", "Escapable", "Pattern3", "Pattern4"};
const SyncSearchKernel kEntries[] = {SyncSearchStartCode, SyncSearchStartCodeOrEscape, SyncSearchEscapable,
                                     SyncSearchPattern3, SyncSearchPattern4};

// The oracle: compares the bytes at every start position.
bool MatchesAt(Scanner scanner, const uint8_t* p, uint32_t pattern)
{
    switch (scanner) {
    case StartCode: return p[0] == 0 && p[1] == 0 && p[2] == 1;
    case StartCodeOrEscape: return p[0] == 0 && p[1] == 0 && (p[2] == 1 || p[2] == 3);
    case Escapable: return p[0] == 0 && p[1] == 0 && p[2] <= 3;
    case Pattern3: return p[0] == uint8_t(pattern >> 16) && p[1] == uint8_t(pattern >> 8) && p[2] == uint8_t(pattern);
    default:
        return p[0] == uint8_t(pattern >> 24) && p[1] == uint8_t(pattern >> 16) && p[2] == uint8_t(pattern >> 8) &&
               p[3] == uint8_t(pattern);
    }
}

const uint8_t* ByteLoop(Scanner scanner, const uint8_t* buffer, int32_t blocks, uint32_t pattern)
{
    for (int64_t p = 0; p < int64_t(blocks) * 32; ++p)
        if (MatchesAt(scanner, buffer + p, pattern))
            return buffer + p;
    return nullptr;
}

int WindowBytes(Scanner scanner) { return scanner == Pattern4 ? 4 : 3; }

// Runs body once per form, with the feature word forcing that form through
// the entry points. The SSSE3 form is left out on a processor without SSSE3.
template <typename Body>
void ForEachForm(Body body)
{
    const uint32_t flags = NoxCpuInfo.featureFlags;
    {
        CNoxCpuFeatureOverride scalar(flags & ~uint32_t(NoxCpuSSSE3));
        SCOPED_TRACE("scalar form");
        body();
    }
    if ((flags & NoxCpuSSSE3) != 0) {
        CNoxCpuFeatureOverride ssse3(flags);
        SCOPED_TRACE("SSSE3 form");
        body();
    }
}

TEST(SyncSearchDispatch, EachCallTakesTheFormTheFeatureWordNames)
{
    {
        CNoxCpuFeatureOverride none(0);
        EXPECT_EQ(&SyncSearchSelectKernels(), &kSyncSearchScalar);
    }
    if ((NoxCpuInfo.featureFlags & NoxCpuSSSE3) == 0)
        GTEST_SKIP() << "no SSSE3 on this processor";
    CNoxCpuFeatureOverride ssse3(NoxCpuSSSE3);
    EXPECT_EQ(&SyncSearchSelectKernels(), &kSyncSearchSSSE3);
}

// A buffer of n blocks and the 16 bytes after them, filled with a byte that
// is part of no match, with some bytes placed; the first byte past it is the
// start of a PROT_NONE page.
struct BufferCase {
    const char* name;
    int32_t blocks;
    std::vector<std::pair<int, std::vector<uint8_t>>> bytes;  // offset, bytes
    uint32_t pattern3;
    uint32_t pattern4;
    int expected[ScannerCount];  // offset of the first match, -1 for none
    uint8_t filler = 0xFF;
};

const BufferCase kBufferCases[] = {
    {"00 00 00 01 at 40", 4, {{40, {0, 0, 0, 1}}}, 0x000001, 0x00000001, {41, 41, 40, 41, 40}},
    {"00 00 03 00 at 70", 4, {{70, {0, 0, 3, 0}}}, 0x000003, 0x00000300, {-1, 70, 70, 70, 70}},
    {"00 00 02 at 5", 1, {{5, {0, 0, 2}}}, 0x000002, 0x000002FF, {-1, -1, 5, 5, 5}},
    {"00 00 04 at 20", 2, {{20, {0, 0, 4}}}, 0x000004, 0x000004FF, {-1, -1, -1, 20, 20}},
    {"00 00 01 at 0", 1, {{0, {0, 0, 1}}}, 0x000001, 0x000001FF, {0, 0, 0, 0, 0}},
    {"across the halves of a block", 2, {{46, {0, 0, 1}}}, 0x000001, 0x000001FF, {46, 46, 46, 46, 46}},
    {"at byte 30 of the last block", 3, {{94, {0, 0, 1}}}, 0x000001, 0x000001FF, {94, 94, 94, 94, 94}},
    {"at byte 31 of the last block", 3, {{95, {0, 0, 1}}}, 0x000001, 0x000001FF, {95, 95, 95, 95, 95}},
    {"at byte 32n, after the last block", 3, {{96, {0, 0, 1, 0, 0, 1}}}, 0x000001, 0x00000100,
     {-1, -1, -1, -1, -1}},
    {"a run of zeros ending in 01", 2, {{42, {0, 0, 0, 0, 0, 0, 0, 0, 1}}}, 0x000000, 0x00000001,
     {48, 48, 42, 42, 47}},
    {"three equal bytes inside a longer run", 2, {{33, std::vector<uint8_t>(9, 0x77)}}, 0x777777, 0x77777777,
     {-1, -1, -1, 33, 33}},
    {"every third byte 01, then a start code", 3,
     {{0, {1, 9, 9, 1, 9, 9, 1, 9, 9, 1, 9, 9, 1, 9, 9, 1, 9, 9, 1, 9, 9, 1, 9, 9, 1, 9, 9, 1, 9, 9, 1, 9}},
      {77, {0, 0, 1}}},
     0x000001, 0x000001FF, {77, 77, 77, 77, 77}},
    {"the first of matches in different blocks", 8, {{20, {0, 0, 3}}, {100, {0, 0, 1}}, {200, {0, 0, 1, 0}}},
     0x000001, 0x00000100, {100, 20, 20, 100, 200}},
    {"two matches at a block's first two positions", 2, {{32, {0, 0, 0, 1}}}, 0x000000, 0x00000001,
     {33, 33, 32, 32, 32}},
    {"two matches in the second half", 2, {{50, {0, 0, 1, 0, 0, 1}}}, 0x000001, 0x00000100,
     {50, 50, 50, 50, 50}},
    {"nothing in many blocks", 64, {}, 0x000001, 0x00000001, {-1, -1, -1, -1, -1}},
};

TEST(SyncSearch, BufferCasesGiveTheByteLoopsFirstMatchInBothForms)
{
    for (const BufferCase& c : kBufferCases) {
        SCOPED_TRACE(c.name);
        CKernelGuardedBuffer buffer(size_t(c.blocks) * 32 + 16, Flush::End, 16, c.filler);
        ASSERT_EQ(buffer.Data() + buffer.Size(), buffer.TrailingGuard());
        for (const auto& [offset, bytes] : c.bytes)
            std::copy(bytes.begin(), bytes.end(), buffer.Data() + offset);
        const uint32_t patterns[ScannerCount] = {0, 0, 0, c.pattern3, c.pattern4};
        ForEachForm([&] {
            for (int s = 0; s < ScannerCount; ++s) {
                SCOPED_TRACE(kScannerNames[s]);
                const uint8_t* found = kEntries[s](buffer.Data(), c.blocks, patterns[s]);
                EXPECT_EQ(found, ByteLoop(Scanner(s), buffer.Data(), c.blocks, patterns[s]));
                EXPECT_EQ(found ? int(found - buffer.Data()) : -1, c.expected[s]);
            }
        });
    }
}

TEST(SyncSearch, NoBlocksReadsNothingAndFindsNothing)
{
    // The buffer pointer lies in a PROT_NONE page: any read would fault.
    CKernelGuardedBuffer buffer(64);
    const uint8_t* unreadable = buffer.LeadingGuard();
    ForEachForm([&] {
        for (int32_t blocks : {0, -1, std::numeric_limits<int32_t>::min()})
            for (int s = 0; s < ScannerCount; ++s)
                EXPECT_EQ(kEntries[s](unreadable, blocks, 0x000001), nullptr) << kScannerNames[s] << " " << blocks;
    });
}

TEST(SyncSearch, RandomBuffersGiveTheByteLoopsFirstMatch)
{
    // Bytes drawn mostly from 00 to 04 make matches of every kind frequent,
    // several to a block, and near the ends of the blocks.
    std::mt19937 random(55);
    const uint8_t alphabet[] = {0, 0, 0, 0, 1, 2, 3, 4, 0x77, 0xFF};
    for (int round = 0; round < 400; ++round) {
        const int32_t blocks = 1 + int32_t(random() % 6);
        CKernelGuardedBuffer buffer(size_t(blocks) * 32 + 16);
        const int density = 1 + int(random() % 12);
        for (uint8_t& byte : buffer.Bytes())
            byte = int(random() % 16) < density ? alphabet[random() % std::size(alphabet)] : uint8_t(0x80 | random());
        const uint32_t pattern3 = random() % 2 ? 0x000001 : (uint32_t(alphabet[random() % 10]) << 8) | 0x77;
        const uint32_t pattern4 = random() % 2 ? 0x00000001 : (pattern3 << 8) | alphabet[random() % 10];
        const uint32_t patterns[ScannerCount] = {0, 0, 0, pattern3, pattern4};
        ForEachForm([&] {
            for (int s = 0; s < ScannerCount; ++s)
                ASSERT_EQ(kEntries[s](buffer.Data(), blocks, patterns[s]),
                          ByteLoop(Scanner(s), buffer.Data(), blocks, patterns[s]))
                    << kScannerNames[s] << " round " << round;
        });
    }
}

TEST(SyncSearch, PatternScannersAgreeWithTheFixedOnes)
{
    std::mt19937 random(5);
    for (int round = 0; round < 100; ++round) {
        CKernelGuardedBuffer buffer(8 * 32 + 16);
        for (uint8_t& byte : buffer.Bytes())
            byte = random() % 3 == 0 ? uint8_t(random() % 2) : uint8_t(random());
        ForEachForm([&] {
            for (int32_t blocks = 1; blocks <= 8; ++blocks) {
                // 0x000001 as a three-byte pattern is the start code.
                EXPECT_EQ(SyncSearchPattern3(buffer.Data(), blocks, 0x000001),
                          SyncSearchStartCode(buffer.Data(), blocks, 0));
                // The four-byte start code 00 00 00 01 is found at its first zero.
                const uint8_t* four = SyncSearchPattern4(buffer.Data(), blocks, 1);
                if (four) {
                    EXPECT_EQ(std::vector<uint8_t>(four, four + 4), (std::vector<uint8_t>{0, 0, 0, 1}));
                    EXPECT_LE(SyncSearchStartCode(buffer.Data(), blocks, 0), four + 1);
                }
            }
        });
    }
}

TEST(SyncSearch, UnitCodeStoresMinus123ZeroExtended)
{
    uint8_t slot[8];
    std::memset(slot, 0x11, sizeof slot);
    uint64_t value;
    std::memcpy(&value, slot, sizeof value);
    const uint64_t returned = SyncSearchUnitCode(&value);
    std::memcpy(slot, &value, sizeof slot);
    const uint8_t expected[8] = {0x85, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(0, std::memcmp(slot, expected, sizeof slot));
    EXPECT_EQ(returned, value);
    EXPECT_EQ(returned, 0xFFFFFF85u);
}

// A stream in a guarded buffer, padded with bytes that start no match (0xFF)
// so that a search may run whole blocks past its end.
class StreamWalk {
public:
    explicit StreamWalk(const std::vector<uint8_t>& stream)
        : mSize(stream.size()), mBuffer((stream.size() + 15) / 16 * 16 + 48, Flush::End, 16, 0xFF),
          mScratch(48, Flush::End, 16, 0xFF)
    {
        std::copy(stream.begin(), stream.end(), mBuffer.Data());
    }

    // Every match position, re-entering the scanner after each hit. The
    // scanners start at 16-byte aligned addresses: a position in between is
    // searched through an aligned copy of the next 48 bytes, one block.
    std::vector<size_t> Positions(::Scanner scanner, uint32_t pattern) const
    {
        std::vector<size_t> found;
        const size_t last = mSize - size_t(WindowBytes(scanner));
        size_t from = 0;
        while (from <= last) {
            size_t hit = 0;
            if (!FindFrom(scanner, pattern, from, hit) || hit > last)
                break;
            found.push_back(hit);
            from = hit + 1;
        }
        return found;
    }

    std::vector<size_t> ByteLoopPositions(::Scanner scanner, uint32_t pattern) const
    {
        std::vector<size_t> found;
        for (size_t p = 0; p + size_t(WindowBytes(scanner)) <= mSize; ++p)
            if (MatchesAt(scanner, mBuffer.Data() + p, pattern))
                found.push_back(p);
        return found;
    }

private:
    bool FindFrom(::Scanner scanner, uint32_t pattern, size_t from, size_t& hit) const
    {
        if (from % 16 != 0) {
            std::memcpy(mScratch.Data(), mBuffer.Data() + from, 48);
            if (const uint8_t* p = kEntries[scanner](mScratch.Data(), 1, pattern)) {
                hit = from + size_t(p - mScratch.Data());
                return true;
            }
            from = (from + 32) / 16 * 16;
        }
        const int32_t blocks = int32_t((mSize - std::min(from, mSize) + 31) / 32);
        const uint8_t* p = kEntries[scanner](mBuffer.Data() + from, blocks, pattern);
        if (!p)
            return false;
        hit = size_t(p - mBuffer.Data());
        return true;
    }

    size_t mSize;
    CKernelGuardedBuffer mBuffer;
    CKernelGuardedBuffer mScratch;
};

std::vector<uint8_t> ReadFixture(const char* name)
{
    std::ifstream in(std::string(PONTARO_DECODERKERNEL_FIXTURES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct StreamCase {
    const char* fixture;
    Scanner scanner;
    uint32_t pattern;
    size_t atLeast;  // matches the stream is known to hold
};

const StreamCase kStreamCases[] = {
    {"mpeg2-352x288-12f.m2v", StartCode, 0, 12 * 18},  // a slice per macroblock row
    {"mpeg2-352x288-12f.m2v", StartCodeOrEscape, 0, 12 * 18},
    {"mpeg2-352x288-12f.m2v", Escapable, 0, 12 * 18},
    {"mpeg2-352x288-12f.m2v", Pattern3, 0x000001, 12 * 18},
    {"mpeg2-352x288-12f.m2v", Pattern4, 0x00000100, 12},  // picture start codes
    {"h264-352x288-4slices.264", StartCode, 0, 12 * 4},
    {"h264-352x288-4slices.264", StartCodeOrEscape, 0, 12 * 4 + 8},  // and emulation prevention
    {"h264-352x288-4slices.264", Escapable, 0, 12 * 4},
    {"h264-352x288-4slices.264", Pattern3, 0x000003, 8},
    {"h264-352x288-4slices.264", Pattern4, 0x00000001, 12},  // four-byte codes open the pictures
};

TEST(SyncSearch, FixtureStreamsGiveEveryByteLoopPosition)
{
    for (const StreamCase& c : kStreamCases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + kScannerNames[c.scanner]);
        const std::vector<uint8_t> stream = ReadFixture(c.fixture);
        ASSERT_GT(stream.size(), 1000u);
        const StreamWalk walk(stream);
        const std::vector<size_t> expected = walk.ByteLoopPositions(c.scanner, c.pattern);
        EXPECT_GE(expected.size(), c.atLeast);
        ForEachForm([&] { EXPECT_EQ(walk.Positions(c.scanner, c.pattern), expected); });
    }
}

} // namespace
