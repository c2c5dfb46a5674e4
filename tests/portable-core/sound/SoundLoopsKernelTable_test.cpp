// The kernel table: its shape, the lookup order of processor levels and the
// gain variant rule.

#include <gtest/gtest.h>

#include "portable-core/sound/SoundLoopsKernelTable.h"

namespace {

void KernelA(void*) {}
void KernelB(void*) {}

TEST(SoundLoopsKernelTable, OnlyLevelThreeIsFilledInEveryEntry)
{
    ASSERT_EQ(SoundLoopsKernelTable.size(), 314u);
    for (int e = 0; e < kSoundLoopsKernelCount; ++e) {
        EXPECT_EQ(SoundLoopsKernelTable[e].mLevel[0], nullptr) << e;
        EXPECT_EQ(SoundLoopsKernelTable[e].mLevel[1], nullptr) << e;
        EXPECT_EQ(SoundLoopsKernelTable[e].mLevel[2], nullptr) << e;
        EXPECT_NE(SoundLoopsKernelTable[e].mLevel[3], nullptr) << e;
        // A negative level asks for the processor's own level, which is 3 here, so it must find
        // the one filled slot.
        EXPECT_EQ(SoundLoopsFindKernel(SoundLoopsKernelTable[e], -1), SoundLoopsKernelTable[e].mLevel[3]) << e;
    }
    EXPECT_EQ(SoundLoopsProcessorLevel, 3);
}

TEST(SoundLoopsKernelTable, LookupLooksDownFirstThenUp)
{
    struct Case {
        SoundLoopsKernelEntry entry;
        int level;
        SoundLoopsKernel expected;
    };
    // The search starts at the requested level and goes down, and turns upward only if nothing is
    // found. Level 2 with slots 1 and 3 filled takes slot 1; level 0 with slots 2 and 3 filled
    // takes the nearer slot 2. Level 7 lies past the last slot and still finds slot 3, and an
    // empty entry gives null.
    const Case cases[] = {
        {{{nullptr, nullptr, nullptr, &KernelA}}, 7, &KernelA},
        {{{nullptr, nullptr, nullptr, &KernelA}}, 1, &KernelA},
        {{{nullptr, &KernelB, nullptr, &KernelA}}, 2, &KernelB},
        {{{&KernelB, nullptr, &KernelA, nullptr}}, 1, &KernelB},
        {{{nullptr, nullptr, &KernelA, &KernelB}}, 0, &KernelA},
        {{{nullptr, nullptr, &KernelA, &KernelB}}, -1, &KernelB},
        {{{nullptr, nullptr, nullptr, nullptr}}, 3, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SoundLoopsFindKernel(c.entry, c.level), c.expected) << c.level;
}

// Flag bit 0 limits and bit 1 makes the ramp additive. Swapped samples with a source and a limiter
// give 1 + 4 + 6 = 11; 16-bit ones with both flags and a source give 1 + 2 + 6 + 12 = 21.
TEST(SoundLoopsKernelTable, GainVariantFollowsTypeSourceAndFlags)
{
    EXPECT_EQ(SoundLoopsGainVariant(1, false, 0), 0);
    EXPECT_EQ(SoundLoopsGainVariant(1, false, 1), 1);
    EXPECT_EQ(SoundLoopsGainVariant(2, false, 0), 2);
    EXPECT_EQ(SoundLoopsGainVariant(3, true, 1), 11);
    EXPECT_EQ(SoundLoopsGainVariant(2, true, 3), 21);
    EXPECT_EQ(SoundLoopsGainVariant(9, false, 2 | 4), 12);  // unknown types count as float, other bits mean nothing
}

}  // namespace
