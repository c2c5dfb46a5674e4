// Every kernel refuses a header of the other layer, a version code of 0 and
// (Layer II, version code 3) indices outside its choice tables, which would
// read row pointers past them, before it reads or writes anything: the cursor points into a PROT_NONE page, and the output, rings and
// positions stay as they were.
#include "tests/portable-core/decoderkernels/mpegaudio/MpegAudioTestRig.h"

#include <gtest/gtest.h>

namespace {

struct Refusal {
    const char* what;
    int layer;  // kernels of this layer
    MpegAudioHeader header;
};

MpegAudioHeader HeaderOf(int layerCode, int versionCode, int samplingFrequencyIndex = 1, int bitRateIndex = 10)
{
    MpegAudioHeader header{};
    header.layerCode = layerCode;
    header.versionCode = versionCode;
    header.samplingFrequencyIndex = samplingFrequencyIndex;
    header.bitRateIndex = bitRateIndex;
    return header;
}

const Refusal kRefusals[] = {
    {"Layer II header", 1, HeaderOf(2, 3)},
    {"Layer III header", 1, HeaderOf(1, 3)},
    {"version code 0", 1, HeaderOf(3, 0)},
    {"Layer I header", 2, HeaderOf(3, 3)},
    {"version code 0", 2, HeaderOf(2, 0)},
    {"sampling frequency index 3", 2, HeaderOf(2, 3, 3)},
    {"sampling frequency index -1", 2, HeaderOf(2, 3, -1)},
    {"bit-rate index 16", 2, HeaderOf(2, 3, 1, 16)},
};

TEST(MpegAudioRefusals, NothingIsReadOrWritten)
{
    for (const Refusal& refusal : kRefusals)
        for (const MpegAudioKernelInfo& kernel : CMpegAudioKernelTable::All()) {
            if (kernel.layer != refusal.layer)
                continue;
            SCOPED_TRACE(std::string(kernel.name) + ": " + refusal.what);
            MpegAudioTestRig rig;
            rig.header = refusal.header;
            for (auto& ring : rig.work->rings)
                std::fill(std::begin(ring), std::end(ring), 0.5f);
            rig.context.ringPositions[0] = 0x40;
            rig.context.ringPositions[1] = 0x80;
            CKernelGuardedBuffer unreadable(0);
            rig.cursor = {unreadable.TrailingGuard(), 13};
            EXPECT_FALSE(rig.Call(kernel));
            EXPECT_EQ(rig.cursor.bitOffset, 13);
            EXPECT_TRUE(rig.OutputUntouched());
            EXPECT_EQ(rig.context.ringPositions[0], 0x40);
            EXPECT_EQ(rig.context.ringPositions[1], 0x80);
            const std::vector<float> rings = rig.Rings();
            EXPECT_TRUE(std::all_of(rings.begin(), rings.end(), [](float v) { return v == 0.5f; }));
        }
}

} // namespace
