// Every one of the 27 kernels on the P/B fixtures and on writer-made field
// streams, with the picture planes and the window buffers each ending one
// spare line below at a guard page (the references end at guard pages after
// their margins), every window output filtering where it may: nothing
// faults and every slice ends cleanly. Damaged P/B fixtures through every
// group end every slice with a result word.
#include "tests/support/decoderkernels/mpeg2video/CMpeg2RandomStream.h"
#include "tests/support/decoderkernels/mpeg2video/CMpeg2SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string kFixtures = PONTARO_DECODERKERNEL_FIXTURES;

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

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
                if (group == 1 && !lumaMap)
                    continue;
                for (const int crop : {0, 24}) {
                    if (crop && stream.name.find("720") != std::string::npos)
                        continue;
                    CMpeg2SliceKernelAdapter kernel(group, lumaMap);
                    kernel.SetGuardedPlanes(true);
                    kernel.SetWindowCrop(crop, crop ? 16 : 0);
                    kernel.SetAdjust([](Mpeg2SliceParams&, Mpeg2PictureContext& context) {
                        context.activityThreshold = -1;
                    });
                    CMpegVideoHost host(kernel);
                    host.Decode(stream.bytes);
                    EXPECT_EQ(kernel.MalformedResults(), 0);
                    const bool frameOnly = group == 4 || group == 7;
                    for (const Mpeg2SliceRecord& r : kernel.Records()) {
                        if (!(stream.fields && frameOnly)) {
                            ASSERT_TRUE(r.result & kMpeg2ResultEndedAtStartCode)
                                << stream.name << " group " << group << " picture " << r.picture;
                        }
                    }
                    for (int plane = 0; plane < 3 && group >= 2; ++plane) {
                        if (kernel.Window(plane)) {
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
    ASSERT_FALSE(original.empty());
    for (int round = 0; round < 6; ++round) {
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
            EXPECT_FALSE(kernel.Records().empty());
        }
    }
}

}  // namespace
