// Every entry point that takes outside data, over truncated, damaged and
// lying input placed against an inaccessible page: the documented failure
// value, and no read past the end.

#include <gtest/gtest.h>

#include <random>

#include "engine/codecs/bitstream/AdtsHeader.h"
#include "engine/codecs/bitstream/H264AvcC.h"
#include "engine/codecs/bitstream/H264NalConversion.h"
#include "engine/codecs/bitstream/H264NalScan.h"
#include "engine/codecs/bitstream/H264Parser.h"
#include "engine/codecs/bitstream/H264StreamQueries.h"
#include "tests/support/CTestGuardedBuffer.h"
#include "tests/support/CTestMediaTools.h"

namespace {

using Bytes = CTestMediaTools::Bytes;

// Runs one input through the H.264 functions with its end against an inaccessible page, so a read
// past the end crashes at once. Where a result is cast to void, the call only has to return
// without such a read.
void RunH264EntryPoints(const Bytes& input) {
    CTestGuardedBuffer guarded(input);
    const uint8_t* data = guarded.Data();
    const auto n = static_cast<int32_t>(guarded.Size());
    H264StreamInfo info;
    const int parsed = H264ParseAnnexB(data, n, info);
    EXPECT_TRUE(parsed == 0 || parsed == kH264ErrNoParameterSets);
    H264StreamInfo avcInfo;
    const int avc = H264ParseAvcC(data, n, avcInfo);
    EXPECT_TRUE(avc == 0 || avc == kH264ErrNoParameterSets);
    (void)H264IsSyncFrame(data, n);
    (void)H264ContainsISlice(data, n);
    int32_t textLength = 0;
    (void)H264FindX264Banner(data, n, false, 0, textLength);
    (void)H264FindX264Banner(data, n, true, 4, textLength);
    (void)H264FindX264Banner(data, n, true, 1, textLength);
    H264SliceContext context;
    H264ReadSliceContext(data, n, context);
    int32_t firstMb = 0;
    int32_t structure = 0;
    // Set after the context is read, so the peek below works with an 8-bit frame number width
    // whatever the input yielded.
    context.frameNumBits = 8;
    (void)H264PeekSliceHeader(data, n, context, firstMb, structure);
    uint8_t out[4096];
    (void)AvcCToAnnexB(data, n, out, sizeof out);
    (void)H264BuildAvcCFromAnnexB(data, n, out, sizeof out);
    std::vector<uint8_t> big(static_cast<size_t>(n) * 2 + 16);
    EXPECT_LE(LengthPrefixedToAnnexB(data, big.data(), n), n);
    // A start code takes at least 3 bytes, more than a 1- or 2-byte prefix, so here the output may
    // outgrow the input and is held to the buffer size instead of n.
    for (int32_t size = 1; size <= 4; ++size)
        EXPECT_LE(LengthPrefixedToAnnexBSized(data, big.data(), n, size), static_cast<int32_t>(big.size()));
    (void)AnnexBToLengthPrefixed(data, big.data(), n);
    (void)AnnexBToLengthPrefixedFiltered(data, big.data(), n);
    EXPECT_LE(FilterLengthPrefixed(data, big.data(), n), n);
    // What the Annex B parser accepts as valid must also be writable in both forms within 4096
    // bytes.
    if (IsValid(info)) {
        EXPECT_GT(H264WriteAvcC(info, out, sizeof out), 0);
        EXPECT_GT(H264WriteParameterSetsAnnexB(info, out, sizeof out), 0);
    }
}

// The cuts run 0, 1, 2 and so on to 1200, then 2197, 3194 and onward, so the empty input is
// included and the complete stream is not.
TEST(BitstreamGuardedInputTest, TruncatedFixtureStreams) {
    const Bytes stream = CTestMediaTools::ReadFile(CTestMediaTools::FixturePath("h264_576i25_tff.264"));
    // Every length through the first access unit's parameter sets and SEI,
    // then coarser steps.
    for (size_t cut = 0; cut < stream.size(); cut += cut < 1200 ? 1 : 997)
        RunH264EntryPoints(Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut)));
}

TEST(BitstreamGuardedInputTest, DamagedAndLyingInput) {
    const Bytes stream = CTestMediaTools::ReadFile(CTestMediaTools::FixturePath("h264_720p50_baseline.264"));
    const Bytes head(stream.begin(), stream.begin() + 2000);
    // The fixed seed makes a failing round come back with the same bytes.
    std::mt19937 random(49);
    for (int round = 0; round < 300; ++round) {
        Bytes damaged = head;
        for (int i = 0; i < 6; ++i)
            damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
        // Leaves 0 to 1999 of the 2000 bytes, so some of the overwritten ones may be cut off
        // again.
        damaged.resize(random() % damaged.size());
        RunH264EntryPoints(damaged);
    }
    // Length prefixes that claim more than there is.
    RunH264EntryPoints({0x7F, 0xFF, 0xFF, 0xFF, 0x65, 0x88});
    // The first unit ends right after SEI payload type 5, before any payload size; the next prefix
    // is 0xFFFFFFFF, which is -1 when taken as a signed length.
    RunH264EntryPoints({0, 0, 0, 2, 0x06, 5, 0xFF, 0xFF, 0xFF, 0xFF});
    // This avcC record announces one SPS of 0xFFFF bytes, yet only 17 follow.
    RunH264EntryPoints({1, 0x64, 0, 0x28, 0xFF, 0xE1, 0xFF, 0xFF, 0x67, 0x64, 0, 0x28, 0xAC, 0xD9, 0x40, 0x78,
                        0x02, 0x27, 0xE5, 0xC0, 0x44, 0, 0, 3, 0});
}

TEST(BitstreamGuardedInputTest, AdtsHeadersAtTheEnd) {
    const Bytes frame = {0xFF, 0xF0, 0x50, 0x80, 0x02, 0x1F, 0xFC, 0xAB, 0xCD};
    for (size_t n = 0; n <= frame.size(); ++n) {
        CTestGuardedBuffer guarded(frame.data(), n);
        AdtsHeader header;
        const KTAVResult result = ParseAdtsHeader(header, guarded.Data(), static_cast<uint32_t>(n));
        // The cleared lowest bit of 0xF0 announces a CRC, so parsing needs all 9 bytes, while the
        // frame check is content with 7.
        EXPECT_EQ(result.Succeeded(), n == 9) << n;
        EXPECT_EQ(IsAdtsFrame(guarded.Data(), static_cast<uint32_t>(n)), n >= 7) << n;
    }
}

}  // namespace
