// Every I-slice kernel with the picture planes and the output windows each
// ending one spare line below at a guard page (the slice copies end at one
// after their zero pad, the block buffer at one): the fixtures, damaged
// fixtures and slices of random bits all stay inside, end every slice with
// a result word, and the fixture slices end at their start codes as the
// kernels with unguarded planes end them, with the same pictures.
#include "portable-core/decoderkernels/mpeg1video/QV_MPEG1.h"
#include "tests/support/decoderkernels/mpeg1video/CQVMpeg1SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpeg2video/CMpeg2TestStream.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// The macro has to expand to the fixture directory as a string. It is joined with a slash and the
// file name, so it needs no trailing slash.
const std::string kFixtures = PONTARO_DECODERKERNEL_FIXTURES;

// A file that cannot be opened gives an empty vector and no error, which is why the tests assert
// that the stream is not empty before they use it.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The three flags must match the entry: they choose the output windows that the adapter sets up
// for it. Without output, packed and half are not looked at.
struct KernelCase {
    const char* name;
    QVMpeg1Entry entry;
    bool output, packed, half;
};

const KernelCase kKernels[] = {
    {"GA", VU_QVMpeg1_DecodeISliceEntry, false, false, false},
    {"GA map", VU_QVMpeg1_DecodeISliceMapEntry, false, false, false},
    {"GB", VU_QVMpeg1_DecodeISlice_Packed422Entry, true, true, false},
    {"GB map", VU_QVMpeg1_DecodeISliceMap_Packed422Entry, true, true, false},
    {"GD", VU_QVMpeg1_DecodeISlice_Packed422HalfEntry, true, true, true},
    {"GD map", VU_QVMpeg1_DecodeISliceMap_Packed422HalfEntry, true, true, true},
    {"GE", VU_QVMpeg1_DecodeISlice_Planar420Entry, true, false, false},
    {"GE map", VU_QVMpeg1_DecodeISliceMap_Planar420Entry, true, false, false},
    {"GF", VU_QVMpeg1_DecodeISlice_Planar420FilteredEntry, true, false, false},
    {"GF map", VU_QVMpeg1_DecodeISliceMap_Planar420FilteredEntry, true, false, false},
    {"GG", VU_QVMpeg1_DecodeISlice_Planar420HalfEntry, true, false, true},
    {"GG map", VU_QVMpeg1_DecodeISliceMap_Planar420HalfEntry, true, false, true},
};

struct Decoded {
    std::vector<QVMpeg1SliceRecord> records;
    std::vector<MpegDecodedFrame> frames;
    int malformed = 0;
};

// Runs one kernel over a stream with guarded or plain planes. The crop reaches only kernels with
// an output stage, so the GA pair decodes the same way for each crop.
Decoded Decode(const KernelCase& k, const std::vector<uint8_t>& stream, bool guarded, int cropX, int cropY)
{
    CQVMpeg1SliceKernelAdapter kernel(k.entry);
    kernel.SetGuardedPlanes(guarded);
    if (k.output)
        kernel.SetOutput(k.packed, k.half, cropX, cropY);
    CMpegVideoHost host(kernel);
    host.Decode(stream);
    // Called after the host has finished and before the records and the malformed count are taken.
    kernel.FinishPicture();
    return {kernel.Records(), host.Frames(), kernel.MalformedResults()};
}

TEST(QVMpeg1SliceGuards, EveryIntraKernelStaysInsideItsBuffersOnTheFixtures)
{
    for (const char* name : {"mpeg1-352x288-intra.m1v", "mpeg1-352x288-ipb.m1v"}) {
        const std::vector<uint8_t> stream = ReadFile(kFixtures + "/" + name);
        ASSERT_FALSE(stream.empty()) << name;
        for (const KernelCase& k : kKernels) {
            // Crop 24 is one and a half macroblocks, so the window starts in the middle of a
            // macroblock column; it is paired with a vertical crop of 16. Crop 0 starts at the
            // picture's corner.
            for (const int crop : {0, 24}) {
                const std::string what = std::string(name) + " " + k.name + " crop " + std::to_string(crop);
                const Decoded guarded = Decode(k, stream, true, crop, crop ? 16 : 0);
                const Decoded plain = Decode(k, stream, false, crop, crop ? 16 : 0);
                EXPECT_EQ(guarded.malformed, 0) << what;
                // Fatal, because the loop below indexes both record lists with the same i.
                ASSERT_EQ(guarded.records.size(), plain.records.size()) << what;
                for (size_t i = 0; i < guarded.records.size(); ++i) {
                    const QVMpeg1SliceRecord& r = guarded.records[i];
                    EXPECT_EQ(r.result, plain.records[i].result) << what;
                    // These slices must also run to the end of the picture. At 352x288 that is 22
                    // x 18 = 396 macroblocks, so the result is the start code flag joined with
                    // 396. Other kinds are only compared with the plain run.
                    if (r.kind == MpegSliceKernelKind::S) {
                        ASSERT_EQ(r.result, QVMPEG1_RESULT_START_CODE | uint32_t(r.mbLimit)) << what;
                    }
                }
                ASSERT_EQ(guarded.frames.size(), plain.frames.size()) << what;
                for (size_t i = 0; i < guarded.frames.size(); ++i)
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(guarded.frames[i].planes[c], plain.frames[i].planes[c]) << what;
            }
        }
    }
}

TEST(QVMpeg1SliceGuards, DamagedFixturesEndEverySliceWithAResultWord)
{
    // A fixed seed repeats the same damage in each run, so a failure can be reproduced from its
    // round and kernel name.
    std::mt19937 random(71);
    const std::vector<uint8_t> original = ReadFile(kFixtures + "/mpeg1-352x288-intra.m1v");
    ASSERT_FALSE(original.empty());
    for (int round = 0; round < 6; ++round) {
        std::vector<uint8_t> stream = original;
        // From 4 flips in round 0 to 44 in round 5. The first 64 bytes are left as they were, and
        // the stream must be longer than that for the remainder to be defined.
        for (int flip = 0; flip < 4 + round * 8; ++flip)
            stream[64 + random() % (stream.size() - 64)] ^= uint8_t(1u << (random() % 8));
        for (const KernelCase& k : kKernels) {
            const Decoded run = Decode(k, stream, true, 8, 0);
            EXPECT_EQ(run.malformed, 0) << "round " << round << " " << k.name;
            // Only asks for some records, since a flipped bit can destroy or create a start code
            // and so change the number of slices.
            EXPECT_FALSE(run.records.empty()) << "round " << round << " " << k.name;
        }
    }
}

TEST(QVMpeg1SliceGuards, SlicesOfRandomBitsEndWithAResultWord)
{
    std::mt19937 random(7171);
    MpegSyntheticSequence sequence;
    sequence.mpeg1 = true;
    sequence.width = 96;
    sequence.height = 64;
    for (int round = 0; round < 8; ++round) {
        // Each slice: a valid header, a valid macroblock now and then, then random bits
        // (start-code-free: every byte has a 1 in it).
        MpegSyntheticPicture picture;
        CMpeg2TestStream stream(sequence, picture);
        for (int row = 1; row <= 4; ++row) {
            // The scale code runs from 1 to 31, so the header never carries the invalid code 0.
            stream.Slice(row, 1 + int(random() % 31));
            // Rows 1 and 3 begin with a decodable macroblock, so random bits are met in mid-slice
            // as well as at the very start.
            if (row % 2)
                stream.Macroblock(stream.Intra(1, int(random() % 9) - 4));
            // Grows from 24 bytes in round 0 to 136 in round 7. With values 1 to 255, two
            // neighbours such as 0x80 and 0x01 leave at most 14 zero bits in a row, fewer than the
            // 23 of a start code prefix.
            for (int i = 0; i < 24 + round * 16; ++i)
                stream.Bits(random() % 255 + 1, 8);
        }
        const std::vector<uint8_t> bytes = stream.Bytes();
        std::vector<KernelCase> kernels(std::begin(kKernels), std::end(kKernels));
        // Joins the list only for this test; it has no output stage, so the crop does not apply to
        // it.
        kernels.push_back({"MPEG-2 rules", VU_QVMpeg1_DecodeISlice_Mpeg2Entry, false, false, false});
        for (const KernelCase& k : kernels) {
            const Decoded run = Decode(k, bytes, true, 24, 0);
            EXPECT_EQ(run.malformed, 0) << "round " << round << " " << k.name;
            // One slice was written for each of the four rows, and each must be handed over
            // exactly once, however early its bits fail.
            EXPECT_EQ(run.records.size(), 4u) << "round " << round << " " << k.name;
        }
    }
}

}  // namespace
