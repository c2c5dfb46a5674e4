#include "tests/support/decoderkernels/h264front/CH2FrontSliceRig.h"
#include "tests/support/decoderkernels/h264host/CH2HostSliceSetup.h"
#include "tests/support/decoderkernels/h264host/CH2HostStream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The first slice of a fixture, prepared as the host prepares it.
H2HostPreparedSlice FirstSlice(const char* name, int& width, int& frameHeight)
{
    const CH2HostStream stream = CH2HostStream::Load(std::string(PONTARO_H264_FIXTURES) + "/" + name + ".264");
    H2HostPreparedSlice slice;
    for (const CH2HostStream::Slice& s : stream.Slices()) {
        if (CH2HostSliceSetup::Prepare(s, {}, slice).IsOk()) {
            width = int(s.sps.PicWidthInMbs());
            frameHeight = int(s.sps.FrameHeightInMbs());
            return slice;
        }
    }
    ADD_FAILURE() << name;
    return slice;
}

// A ring with no more free slots than the largest record stops a fixture
// slice before its first macroblock, with the bit position where it was.
TEST(H2FrontSliceRig, AFullRingStopsAFixtureSliceBeforeItsFirstMacroblock)
{
    for (const char* name : {"cavlc-i-qp26", "cavlc-i-mbaff"}) {
        int width = 0, height = 0;
        const H2HostPreparedSlice slice = FirstSlice(name, width, height);
        CH2FrontSliceRig rig(width, height, kH2RecordLongSlots);
        EXPECT_EQ(rig.Run(slice), slice.mbAddr) << name;
        EXPECT_EQ(rig.Context().queueFull, 1);
        EXPECT_EQ(rig.BitReader().mBitPos, slice.bitPos);
        EXPECT_EQ(rig.Reader().Peek(), nullptr);
    }
}

}  // namespace
