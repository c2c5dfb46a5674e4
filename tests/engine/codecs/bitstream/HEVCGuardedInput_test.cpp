// Every HEVC entry point that takes outside data, over truncated, damaged and
// lying input placed against an inaccessible page: a result code, and no
// read past the end.

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "engine/codecs/bitstream/HEVCDecoderConfigurationRecord.h"
#include "engine/codecs/bitstream/HEVCDump.h"
#include "engine/codecs/bitstream/HEVCNalUnit.h"
#include "engine/codecs/bitstream/HEVCParameterSetParser.h"
#include "engine/codecs/bitstream/HEVCResult.h"
#include "engine/codecs/bitstream/HEVCSliceAndSeiParser.h"
#include "engine/codecs/bitstream/HEVCStreamInfo.h"
#include "tests/engine/codecs/bitstream/HEVCDumpCapture.h"
#include "tests/support/CTestGuardedBuffer.h"
#include "tests/support/CTestMediaTools.h"

namespace {

using Bytes = CTestMediaTools::Bytes;

// The complete set of results accepted from ParseAnnexB and HEVCParseSliceSegmentHeader below. Any
// other value fails the test, so a newly added result code has to be listed here too.
const std::set<int> kResults = {0, -10, -11, -12, -13, -100, -101};

// Feeds the same bytes to the entry points in each role they can play: Annex B stream, hvcC record
// and bare NAL unit. Most results are ignored, because damaged input may parse or fail; what
// counts is that no call reads beyond the guarded copy, which has to outlive them all.
void RunHevcEntryPoints(const Bytes& input) {
    CTestGuardedBuffer guarded(input);
    const uint8_t* data = guarded.Data();
    const auto n = static_cast<int32_t>(guarded.Size());
    HEVCDumpCapture quiet;

    // Dumped whatever the parse returned, so a partly filled info must still be printable. It
    // later serves as context for the single parsers.
    HEVCStreamInfo info;
    EXPECT_TRUE(kResults.count(info.ParseAnnexB(data, n)));
    info.Dump(0);
    info.PrintSummary(0);
    (void)info.GetDescription();
    std::vector<uint8_t> out;
    // Round trip: a record that BuildHvcC agrees to write must be accepted by LoadHvcC.
    if (info.BuildHvcC(out) == 0) {
        HEVCStreamInfo back;
        EXPECT_EQ(back.LoadHvcC(out.data(), static_cast<int32_t>(out.size())), 0);
    }

    (void)info.ParameterSetsToAnnexB(out);

    HEVCStreamInfo loaded;
    const int load = loaded.LoadHvcC(data, n);
    EXPECT_TRUE(load == 0 || load == kHEVCErrHvcCTooShort || load == kHEVCErrHvcCUnreadable) << load;
    if (load == 0) {
        // The fixed part of an hvcC record is 23 bytes, the last being the array count. A record
        // of just 23 bytes can load but carries no parameter sets to convert; a longer one that
        // loads must convert.
        EXPECT_EQ(loaded.HvcCToAnnexB(out), n > 23 ? 0 : kHEVCErrMissingMetadata);
    }
    HEVCDecoderConfigurationRecord record;
    if (HEVCParseHvcCRecord(&record, data, n, nullptr) == 0)
        HEVCDumpHvcCRecord(&record, 0);

    // Each parser alone, on the bytes as a NAL unit.
    HEVCVideoParameterSet vps;
    if (HEVCParseVPS(&vps, data, n, &info) == 0)
        HEVCDumpVPS(&vps, 0);
    HEVCSequenceParameterSet sps;
    if (HEVCParseSPS(&sps, data, n, &info) == 0)
        HEVCDumpSPS(&sps, 0);
    HEVCPictureParameterSet pps;
    if (HEVCParsePPS(&pps, data, n, &info) == 0)
        HEVCDumpPPS(&pps, 0);
    HEVCSliceSegmentHeader slice;
    EXPECT_TRUE(kResults.count(HEVCParseSliceSegmentHeader(&slice, data, n, nullptr, nullptr, &info)));
    // Unlike the other structures, the slice header is dumped even after a failed parse.
    HEVCDumpSliceSegmentHeader(&slice, 0);
    HEVCSeiMessage sei;
    if (HEVCParseSEI(&sei, data, n, &info) == 0)
        HEVCDumpSEI(&sei, 0);
    HEVCAccessUnitDelimiter aud;
    if (HEVCParseAUD(&aud, data, n, &info) == 0)
        HEVCDumpAUD(&aud, 0);
    (void)info.ParseNalUnit(data, n);

    (void)HEVCContainsIrap(data, n);
    (void)HEVCContainsParameterSetsAndIrap(data, n);
    (void)HEVCGetSeiPayloadType(data, n);
    (void)HEVCIsFirstSliceSegment(data, n);
}

TEST(HEVCGuardedInputTest, TruncatedFixtureStreams) {
    for (const char* name : {"hevc_1080p5994_main10_pq.265", "hevc_480p2997_window.265"}) {
        const Bytes stream = CTestMediaTools::ReadFile(CTestMediaTools::FixturePath(name));
        // Every length through the parameter sets and SEI, then coarser steps.
        for (size_t cut = 0; cut < stream.size(); cut += cut < 2600 ? 1 : 1499)
            RunHevcEntryPoints(Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut)));
    }
}

TEST(HEVCGuardedInputTest, TruncatedHvcCRecords) {
    const Bytes mp4 = CTestMediaTools::ReadFile(CTestMediaTools::FixturePath("hevc_1080p5994_main10_pq.mp4"));
    const Bytes record = CTestMediaTools::FindBox(mp4, "hvcC");
    // With an empty record the loop below would run only the empty input and pass without testing
    // anything.
    ASSERT_FALSE(record.empty());
    for (size_t cut = 0; cut <= record.size(); ++cut)
        RunHevcEntryPoints(Bytes(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(cut)));
}

TEST(HEVCGuardedInputTest, DamagedAndLyingInput) {
    const Bytes stream = CTestMediaTools::ReadFile(CTestMediaTools::FixturePath("hevc_1080p5994_main.265"));
    const Bytes head(stream.begin(), stream.begin() + 2400);
    // The fixed seed repeats the same damage on every run. Both loops draw from this generator, so
    // changing the first also changes the second's input.
    std::mt19937 random(50);
    for (int round = 0; round < 400; ++round) {
        Bytes damaged = head;
        for (int i = 0; i < 6; ++i)
            damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
        // The new length is 0 to 2399, so at least one byte is always cut and some damage may go
        // with it.
        damaged.resize(random() % damaged.size());
        RunHevcEntryPoints(damaged);
    }
    const Bytes mp4 = CTestMediaTools::ReadFile(CTestMediaTools::FixturePath("hevc_360p50_422.mp4"));
    const Bytes record = CTestMediaTools::FindBox(mp4, "hvcC");
    for (int round = 0; round < 300; ++round) {
        Bytes damaged = record;
        for (int i = 0; i < 3; ++i)
            damaged[22 + random() % (damaged.size() - 22)] = static_cast<uint8_t>(random());
        RunHevcEntryPoints(damaged);
    }
    // Counts and sizes that claim more than there is.
    RunHevcEntryPoints({0x40, 0x01, 0x0C, 0x01, 0xFF, 0xFF});
    // 0x4E gives NAL type 39, a prefix SEI. Its payload type adds up to 4 * 255 + 16 = 1036, and
    // the data ends before any payload size.
    RunHevcEntryPoints({0x4E, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x10});
    // A start code, then 0x42 for type 33, an SPS. In the closing zeros an Exp-Golomb code would
    // never meet its one bit.
    RunHevcEntryPoints({0, 0, 1, 0x42, 0x01, 0x01, 0x01, 0x60, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x5D, 0xA0, 0x00, 0x00,
                        0x00, 0x00, 0x00, 0x00, 0x00});
}

}  // namespace
