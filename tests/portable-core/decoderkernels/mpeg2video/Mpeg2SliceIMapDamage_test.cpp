// Damaged and random slices through the host into Mpeg2SliceIMap: every
// slice copy ends at a guard page after its zero padding, the zeros end any
// macroblock long before the guard, and every result is one of the kernel's
// result words (ASan and the guard pages catch a read or write outside).
#include "tests/support/decoderkernels/mpeg2video/CMpeg2SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpeg2video/CMpeg2TestStream.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

const std::string kFixtures = PONTARO_DECODERKERNEL_FIXTURES;

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(Mpeg2SliceIMapDamage, RandomSlicesEndWithAResultWord)
{
    std::mt19937 random(6969);
    for (int round = 0; round < 200; ++round) {
        MpegSyntheticSequence sequence;
        sequence.width = 16 * (1 + int(random() % 8));
        sequence.height = 16 * (1 + int(random() % 4));
        sequence.chromaFormat = 1 + int(random() % 3);
        MpegSyntheticPicture picture;
        picture.type = MpegPictureCodingType::I;
        picture.intraVlcFormat = random() & 1;
        picture.alternateScan = random() & 1;
        picture.concealmentMotionVectors = random() & 1;
        picture.fCode[0][0] = picture.fCode[0][1] = 1 + int(random() % 9);
        picture.intraDcPrecision = int(random() % 4);
        picture.framePredFrameDct = random() & 1;
        CMpeg2TestStream stream(sequence, picture);
        const int rows = sequence.height / 16;
        for (int row = 1; row <= rows; ++row) {
            stream.Slice(row, 1 + int(random() % 31));
            // Random bits; a run of zeros of the start code that follows ends them.
            const int bits = int(random() % 4000);
            for (int i = 0; i < bits; i += 16)
                stream.Bits(random() & 0xFFFF, std::min(16, bits - i));
        }
        CMpeg2SliceKernelAdapter kernel;
        CMpegVideoHost host(kernel);
        host.Decode(stream.Bytes());
        EXPECT_EQ(kernel.MalformedResults(), 0) << round;
        EXPECT_EQ(kernel.Records().size(), size_t(rows)) << round;
    }
}

TEST(Mpeg2SliceIMapDamage, DamagedFixturesEndWithResultWords)
{
    std::mt19937 random(69);
    for (const char* name : {"mpeg2-352x288-intra.m2v", "mpeg2-720x576-422-intra.m2v"}) {
        const std::vector<uint8_t> original = ReadFile(kFixtures + "/" + name);
        ASSERT_FALSE(original.empty()) << name;
        for (int round = 0; round < 12; ++round) {
            std::vector<uint8_t> stream = original;
            // Flips past the headers of the first picture, a few at a time or in a burst.
            for (int flip = 0; flip < 1 + round * 4; ++flip)
                stream[64 + random() % (stream.size() - 64)] ^= uint8_t(1u << (random() % 8));
            if (round % 3 == 2) {
                const size_t at = 64 + random() % (stream.size() - 2000);
                for (size_t i = 0; i < 400; ++i)
                    stream[at + i] = uint8_t(random());
            }
            CMpeg2SliceKernelAdapter kernel;
            CMpegVideoHost host(kernel);
            host.Decode(stream);
            EXPECT_EQ(kernel.MalformedResults(), 0) << name << " round " << round;
            int clean = 0;
            for (const Mpeg2SliceRecord& r : kernel.Records())
                clean += (r.result & ResultEndedAtStartCode) != 0;
            // Most slices still decode cleanly; the damaged ones stop with their address.
            EXPECT_GT(clean, int(kernel.Records().size()) / 2) << name << " round " << round;
        }
    }
}

}  // namespace
