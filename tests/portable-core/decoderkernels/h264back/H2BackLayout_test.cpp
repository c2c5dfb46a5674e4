/*
 * Pins the binary contract between the three kernel units and the code that fills their parameter
 * blocks. One test calls each unit's signature function and compares the result with a single
 * shared list, so a unit that reports different values from the others fails. The rest check the
 * build tag prefixes and the field positions in the shared records.
 */
#include "portable-core/decoderkernels/h264back/H2_BACK.h"
#include "portable-core/decoderkernels/h264back/H2_DEBLOCK.h"
#include "portable-core/decoderkernels/h264back/H2_LOWPASSPRED.h"
#include "portable-core/decoderkernels/h264common/H2BackParams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using SignatureFn = void (*)(uint32_t*);

// Each unit writes exactly 21 values: the count 20 and the shared list.
TEST(H2BackLayoutTest, EveryUnitWritesTheTwentyValueSignature)
{
    const std::vector<uint32_t> expected = {20,  4,  4,   40, 384, 14312, 32,   48,   32,   16,  32,
                                            816, 880, 64, 112, 96, 1680,  1864, 1152, 3016, 144};
    for (SignatureFn fn : {VU_H2Back_GetLayoutSignature, VU_H2Lowpass_GetLayoutSignature,
                           VU_H2Deblock_GetLayoutSignature}) {
        // One guard word on each side of the 21 values: the function gets index 1, so it may fill
        // 1 to 21, while 0 and 22 must keep the 0xCD pattern.
        uint32_t buffer[23];
        std::memset(buffer, 0xCD, sizeof(buffer));
        fn(buffer + 1);  // no alignment needed
        EXPECT_EQ(std::vector<uint32_t>(buffer + 1, buffer + 22), expected);
        EXPECT_EQ(buffer[0], 0xCDCDCDCDu);
        EXPECT_EQ(buffer[22], 0xCDCDCDCDu);
    }
}

TEST(H2BackLayoutTest, BuildTagsNameTheirUnits)
{
    // The length is that of the literal, here 37 characters, so text following this prefix in the
    // tag is not compared.
    EXPECT_EQ(std::strncmp(kH2BackBuildTag, "Tag_3: Unit = H2_BACK, Mode = Release", 37), 0);
    EXPECT_EQ(std::strncmp(kH2LowpassBuildTag, "Tag_3: Unit = H2_LOWPASSPRED, Mode = Release", 44), 0);
    EXPECT_EQ(std::strncmp(kH2DeblockBuildTag, "Tag_3: Unit = H2_DEBLOCK, Mode = Release", 40), 0);
}

// The producer and the kernels address the same fields.
TEST(H2BackLayoutTest, SharedRecordsKeepTheirFieldOrder)
{
    EXPECT_EQ(offsetof(H2BackRing, base), 0u);
    // Less-than checks fix only the order, so a field inserted between two of these still passes;
    // the equality checks fix exact byte offsets.
    EXPECT_LT(offsetof(H2BackRing, slotSize), offsetof(H2BackRing, capacity));
    EXPECT_LT(offsetof(H2BackRing, readIndex), offsetof(H2BackRing, writeIndex));
    EXPECT_LT(offsetof(H2BackRing, writeIndex), offsetof(H2BackRing, wrapIndex));
    EXPECT_EQ(offsetof(H2BackParams, motionRing), 32u);
    EXPECT_LT(offsetof(H2BackParams, weightSets), offsetof(H2BackParams, picture));
    EXPECT_LT(offsetof(H2BackParams, scratch), offsetof(H2BackParams, pictureFlags));
    EXPECT_LT(offsetof(H2BackParams, startMbAddr), offsetof(H2BackParams, ringEmpty));
    EXPECT_LT(offsetof(H2BackParams, endMbAddr), offsetof(H2BackParams, stopMbAddr));
    EXPECT_EQ(offsetof(H2BackParams, chromaPredFns), sizeof(H2BackParams) - 64);
    // Three 8-byte pointers come first, 3 x 8 = 24, so this holds only with 64-bit pointers.
    EXPECT_EQ(offsetof(H2BackMotionRecord, mLumaWord), 24u);
    EXPECT_EQ(offsetof(H2BackWeightEntry, mWeightOffsets), 12u);
    EXPECT_EQ(offsetof(H2BackPlaneSet, lumaStride), 64u);
    EXPECT_EQ(alignof(H2BackMbRecord), 16u);
}

}  // namespace
