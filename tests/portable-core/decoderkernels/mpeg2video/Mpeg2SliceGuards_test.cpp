// Every one of the 27 kernels on the P/B fixtures and on writer-made field
// streams, with the picture planes and the window buffers each ending one
// spare line below at a guard page (the references end at guard pages after
// their margins), every window output filtering where it may: nothing
// faults and every slice ends cleanly. Damaged P/B fixtures through every
// group end every slice with a result word.
#include "tests/support/decoderkernels/mpeg2video/CMpeg2RandomStream.h"
#include "tests/support/decoderkernels/mpeg2video/CMpeg2SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegSyntheticStreamWriter.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// Sends MPEG-2 streams through CMpegVideoHost into one CMpeg2SliceKernelAdapter per configuration,
// so that an access beyond a buffer's guard page stops the process. The adapter must get its
// guard, crop and adjust settings before host.Decode, because the slices run inside that call.
// Afterwards each test reads the adapter's slice records and its malformed-result count, which
// must be 0. Streams that are valid must also end their slices at a start code, while the
// bit-flipped ones only have to give a known result word.
const std::string kFixtures = PONTARO_DECODERKERNEL_FIXTURES;

// A missing or unreadable file gives an empty vector and no error.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// name also steers the test, since a name with "720" is left out of the cropped runs; fields marks
// the streams whose pictures the frame-only groups refuse.
struct Stream {
    std::string name;
    std::vector<uint8_t> bytes;
    bool fields;
};

std::vector<Stream> Streams()
{
    std::vector<Stream> streams{{"mpeg2-352x288-ipb.m2v", ReadFile(kFixtures + "/mpeg2-352x288-ipb.m2v"), false},
                                {"mpeg2-720x576-422-ipb.m2v", ReadFile(kFixtures + "/mpeg2-720x576-422-ipb.m2v"), false}};
    for (const int chromaFormat : {1, 2, 3}) {
        const Mpeg2RandomStreamCase c{"fields", chromaFormat, true, chromaFormat == 2};
        streams.push_back({"fields " + std::to_string(chromaFormat), CMpeg2RandomStream(c, 11).Make(), true});
    }
    return streams;
}

TEST(Mpeg2SliceGuards, EveryKernelStaysInsideItsBuffers)
{
    for (const Stream& stream : Streams()) {
        for (int group = 1; group <= 7; ++group) {
            for (const bool lumaMap : {false, true}) {
                // Group 1 has a single intra kernel, the one with the luma map, whereas the other
                // six groups have one with and one without: 3 + 6 * 4 = 27 kernels.
                if (group == 1 && !lumaMap)
                    continue;
                for (const int crop : {0, 24}) {
                    if (crop && stream.name.find("720") != std::string::npos)
                        continue;
                    CMpeg2SliceKernelAdapter kernel(group, lumaMap);
                    kernel.SetGuardedPlanes(true);
                    kernel.SetWindowCrop(crop, crop ? 16 : 0);
                    // The threshold of -1 lets the window outputs filter wherever they may, so the
                    // extra neighbour accesses of the filters are tried against the guard pages
                    // too.
                    kernel.SetAdjust([](Mpeg2SliceParams&, Mpeg2PictureContext& context) {
                        context.activityThreshold = -1;
                    });
                    CMpegVideoHost host(kernel);
                    host.Decode(stream.bytes);
                    EXPECT_EQ(kernel.MalformedResults(), 0);
                    // Groups 4 and 7 stop a field picture at its first macroblock, so their slices
                    // carry no start-code flag there; the malformed count above still covers them.
                    const bool frameOnly = group == 4 || group == 7;
                    for (const Mpeg2SliceRecord& r : kernel.Records()) {
                        if (!(stream.fields && frameOnly)) {
                            ASSERT_TRUE(r.result & ResultEndedAtStartCode)
                                << stream.name << " group " << group << " picture " << r.picture;
                        }
                    }
                    for (int plane = 0; plane < 3 && group >= 2; ++plane) {
                        if (kernel.Window(plane)) {
                            // Proves that the guard is as close as intended: with a pitch of 64
                            // and 48 lines it must lie 64 * 49 = 3136 bytes after the window's
                            // start. With a larger gap an overrun could go unnoticed.
                            EXPECT_EQ(kernel.Window(plane) +
                                          size_t(kernel.WindowPitch(plane)) * size_t(kernel.WindowLines(plane) + 1),
                                      kernel.WindowGuard(plane));
                        }
                    }
                }
            }
        }
    }
}

TEST(Mpeg2SliceGuards, DamagedPredictedFixturesEndWithResultWords)
{
    std::mt19937 random(70);
    const std::vector<uint8_t> original = ReadFile(kFixtures + "/mpeg2-352x288-ipb.m2v");
    // Must stay fatal: for an empty file stream.size() - 64 below would wrap to a huge number and
    // the flips would index far outside the vector.
    ASSERT_FALSE(original.empty());
    for (int round = 0; round < 6; ++round) {
        // Damage starts from the intact bytes in each round, so it does not pile up, while the
        // generator runs on and picks new places. The flips grow from 4 in round 0 to 44 in round
        // 5, and the first 64 bytes stay intact.
        std::vector<uint8_t> stream = original;
        for (int flip = 0; flip < 4 + round * 8; ++flip)
            stream[64 + random() % (stream.size() - 64)] ^= uint8_t(1u << (random() % 8));
        for (int group = 1; group <= 7; ++group) {
            CMpeg2SliceKernelAdapter kernel(group, false);
            kernel.SetGuardedPlanes(true);
            kernel.SetWindowCrop(8, 0);
            CMpegVideoHost host(kernel);
            host.Decode(stream);
            EXPECT_EQ(kernel.MalformedResults(), 0) << "round " << round << " group " << group;
            // Without any record the zero malformed count would prove nothing. A clean end is not
            // asked for, since a damaged slice may stop at any macroblock.
            EXPECT_FALSE(kernel.Records().empty());
        }
    }
}

// Narrow pictures with the longest vectors the host accepts (f_code 9), every
// motion type and random field selections and dmvectors: the window test lets
// halves through whose chroma and far rows lie outside the picture, and the
// reference margins keep those reads inside the buffers.
TEST(Mpeg2SliceGuards, RandomLongVectorsStayInsideTheReferenceMargins)
{
    std::mt19937 random(7070);
    // Both bounds are inclusive. The seed fixes the raw numbers, but the mapping of
    // uniform_int_distribution is left to the standard library, so another library may produce
    // other streams.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    // Round 0: one macroblock across, field pictures, every vector (4092, -9): the
    // first luma sample lies inside, its chroma 21 lines down a 16-line plane, read 18 lines further.
    for (int round = 0; round < 24; ++round) {
        const bool crafted = round == 0;
        MpegSyntheticSequence sequence;
        sequence.width = crafted ? 16 : 16 * pick(1, 2);
        sequence.height = crafted ? 32 : 32 * pick(1, 2);
        sequence.chromaFormat = crafted ? 1 : pick(1, 3);
        sequence.progressiveSequence = false;
        const bool fields = crafted || round % 2 == 1;
        CMpegSyntheticStreamWriter w(sequence);
        w.SequenceHeader();
        w.GopHeader(true);
        const int blocks = w.BlockCount();
        const MpegPictureCodingType types[3] = {MpegPictureCodingType::I, MpegPictureCodingType::P,
                                                MpegPictureCodingType::B};
        // The pictures are written in coding order I, P, B, and the B picture is displayed between
        // the other two. It has to come last because it predicts from both.
        const int references[3] = {0, 2, 1};
        for (int t = 0; t < 3; ++t) {
            for (const int structure : fields ? std::vector<int>{1, 2} : std::vector<int>{3}) {
                MpegSyntheticPicture picture;
                picture.type = types[t];
                picture.temporalReference = references[t];
                picture.pictureStructure = structure;
                // In frame pictures the motion type is coded only when this flag is 0; field
                // pictures require 0 as well.
                picture.framePredFrameDct = false;
                // f_code 9 gives vectors from -16 * 256 to 16 * 256 - 1 in half samples, which are
                // the bounds -4096 and 4095 drawn below. A smaller code could not carry them.
                for (auto& direction : picture.fCode)
                    for (int& f : direction)
                        f = 9;
                w.PictureHeader(picture);
                // A field picture holds half the lines: height 64 gives 4 rows in a frame picture
                // and 2 in each field. Heights are multiples of 32 so that this divides evenly.
                const int rows = sequence.height / 16 / (structure == 3 ? 1 : 2);
                for (int row = 1; row <= rows; ++row) {
                    w.SliceHeader(row, 4);
                    for (int m = 0; m < sequence.width / 16; ++m) {
                        MpegSyntheticMacroblock mb;
                        if (t == 0) {
                            mb.type = kMpegMbIntra;
                            mb.blocks.resize(size_t(blocks));
                        } else {
                            // Bit 0 stands for forward and bit 1 for backward, so 3 predicts from
                            // both; P pictures have only the forward direction.
                            const int directions = t == 1 ? 1 : pick(1, 3);
                            mb.type = uint8_t((directions & 1 ? kMpegMbForward : 0) | (directions & 2 ? kMpegMbBackward : 0));
                            // Type 3 is dual prime, which MPEG-2 allows in P pictures only, so B
                            // pictures draw from 1 and 2.
                            mb.motionType = crafted ? 1 : pick(1, t == 1 ? 3 : 2);
                            for (auto& direction : mb.vectors)
                                for (auto& v : direction) {
                                    v.fieldSelect = pick(0, 1);
                                    v.delta[0] = crafted ? 4092 : pick(-4096, 4095);
                                    v.delta[1] = crafted ? -9 : pick(-4096, 4095);
                                    v.dmv[0] = pick(-1, 1);
                                    v.dmv[1] = pick(-1, 1);
                                }
                        }
                        w.Macroblock(mb);
                    }
                }
            }
        }
        w.SequenceEnd();
        for (const int group : {1, 2, 3, 6}) {
            CMpeg2SliceKernelAdapter kernel(group, false);
            kernel.SetGuardedPlanes(true);
            kernel.SetAdjust([](Mpeg2SliceParams&, Mpeg2PictureContext& context) { context.activityThreshold = -1; });
            CMpegVideoHost host(kernel);
            host.Decode(w.Bytes());
            EXPECT_EQ(kernel.MalformedResults(), 0) << "round " << round;
            for (const Mpeg2SliceRecord& r : kernel.Records())
                EXPECT_TRUE(r.result & ResultEndedAtStartCode) << "round " << round << " group " << group;
        }
    }
}

}  // namespace
