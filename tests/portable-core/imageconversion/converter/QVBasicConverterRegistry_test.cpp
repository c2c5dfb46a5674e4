/*
 * Pins down the table that maps a pair of pixel formats to conversion kernels. Entries are
 * addressed by index, and each holds one set per scaling mode, in the order that GetSetIndex
 * returns. The tests first check rules that hold for the whole table, then the names and shared
 * functions of chosen entries, then the fallback sets and the mode-to-slot mapping. The last test
 * calls a few kernels directly. Inserting or reordering entries therefore breaks the index-based
 * expectations here.
 */
#include "portable-core/imageconversion/converter/QVBasicConverterRegistry.h"

#include <gtest/gtest.h>

#include <string>

#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "portable-core/imageconversion/kernels/QVResampleUnitKernels.h"
#include "portable-core/imageconversion/kernels/QVRotateUnitKernels.h"
#include "portable-core/imageconversion/kernels/QVUnitTag.h"

namespace {

TEST(QVBasicConverterRegistry, EveryEntryIsLevelThreeOfTheBaseUnit)
{
    for (int i = 0; i < kQVBasicConverterRegistrySize; ++i) {
        const QVBasicConverterSetEntry& entry = QVBasicConverterRegistry[i];
        SCOPED_TRACE("entry " + std::to_string(i));
        EXPECT_NE(entry.mInputFormat, entry.mOutputFormat);
        // Slot 5 is where GetSetIndex sends modes without a set of their own, so it has to stay
        // empty; a kernel placed there would be picked for modes it does not implement.
        EXPECT_FALSE(entry.mSets[5].mName || entry.mSets[5].mFunctions[3]);
        bool any = false;
        for (const QVBasicConverterSet& set : entry.mSets) {
            EXPECT_EQ(set.mDispatchKind, QVCONVERTER_BASE);
            // Of the four function levels only the last is filled; a set with a function at a
            // lower level fails here.
            EXPECT_FALSE(set.mFunctions[0] || set.mFunctions[1] || set.mFunctions[2]);
            // Name and function come together or not at all, so a null name can be read as an
            // empty slot, as the tests below do.
            EXPECT_EQ(set.mName == nullptr, set.mFunctions[3] == nullptr);
            any = any || set.mFunctions[3];
        }
        EXPECT_TRUE(any);
        // Some entries have no plain kernel in slot 0, such as 53 and 96, which start with the
        // deinterlacing one. Their requirement is read from slot 1.
        const int32_t requirement = entry.mSets[0].mName ? entry.mSets[0].mRequirement : entry.mSets[1].mRequirement;
        // Entries 0 and 1 require 12, entries 40 to 45 require 0, and the rest 100. Moving an
        // entry across these borders means updating the ranges.
        EXPECT_EQ(requirement, i < 2 ? 12 : (i >= 40 && i <= 45) ? 0 : 100);
    }
}

TEST(QVBasicConverterRegistry, EntriesOfThePart)
{
    // The names follow the slot order: plain, deinterlaced, one fourth, half height, half width.
    // Names left out of a row are null, and the loop then demands an empty slot: entry 41 must
    // have a kernel in slot 0 and none in slots 1 to 4.
    struct Case {
        int index;
        int32_t input, output, capabilities;
        const char* names[5];
    };
    const Case cases[] = {
        {0, 1, 9, 0,
         {"NEON_420Planar_RGB565", "NEON_420Planar_RGB565_Deint", "NEON_420Planar_RGB565_OneFourth",
          "NEON_420Planar_RGB565_HalfHeight", nullptr}},
        {3, 1, 7, 0,
         {"VU_420Planar_BGRA", "VU_420Planar_BGRA_Deint", "VU_420Planar_BGRA_OneFourth", nullptr,
          "VU_420Planar_BGRA_HalfWidth"}},
        {41, 1, 7, 0, {"Scalar_420Planar_BGRA"}},
        {53, 12, 4, 0, {nullptr, "VU_420SemiPlanarUV_422UYVY_Deint", "VU_420SemiPlanarUV_422UYVY_OneFourth"}},
        {56, 12, 7, 2, {"VU_420SemiPlanarUV_BGRA"}},
        {62, 14, 1, 0,
         {"VU_420SemiPlanarUVTiled64x32Swizzled_420Planar", "VU_420SemiPlanarUVTiled64x32Swizzled_420Planar_Deinterlace",
          "VU_420SemiPlanarUVTiled64x32Swizzled_420Planar_OneFourth"}},
        {79, 3, 6, 3, {"VU_Matrix_444Planar_Interleaved32"}},
        {83, 1, 7, 1, {"VU_Matrix_420Planar_Interleaved32", nullptr, "VU_Matrix_420Planar_Interleaved32_OneFourth"}},
        {96, 13, 8, 1, {nullptr, "VU_Matrix_420SemiPlanar_Interleaved32_Deint"}},
        {117, 8, 15, 1, {"VU_Matrix_Interleaved32_420SemiPlanarTiled64x16"}},
    };
    for (const Case& c : cases) {
        const QVBasicConverterSetEntry& entry = QVBasicConverterRegistry[c.index];
        SCOPED_TRACE("entry " + std::to_string(c.index));
        EXPECT_EQ(entry.mInputFormat, c.input);
        EXPECT_EQ(entry.mOutputFormat, c.output);
        EXPECT_EQ(entry.mCapabilities, c.capabilities);
        for (int slot = 0; slot < 5; ++slot) {
            if (c.names[slot])
                EXPECT_STREQ(entry.mSets[slot].mName, c.names[slot]) << "slot " << slot;
            else
                EXPECT_EQ(entry.mSets[slot].mName, nullptr) << "slot " << slot;
        }
    }
    // One kernel serves several entries.
    for (int i = 34; i <= 39; ++i)
        EXPECT_EQ(QVBasicConverterRegistry[i].mSets[0].mFunctions[3], &VU_AnyPlanar_AnyPlanar);
    // Functions are compared, not names, so these entries must share the very same kernel.
    EXPECT_EQ(QVBasicConverterRegistry[28].mSets[0].mFunctions[3], QVBasicConverterRegistry[30].mSets[0].mFunctions[3]);
    EXPECT_EQ(QVBasicConverterRegistry[31].mSets[0].mFunctions[3], QVBasicConverterRegistry[33].mSets[0].mFunctions[3]);
}

TEST(QVBasicConverterRegistry, FallbackSets)
{
    struct Case {
        int32_t kind;
        int32_t requirement;
        const char* name;
    };
    // The array is sized by the set count. A set added to the registry but not here gets a null
    // expected name and fails the name check, while surplus rows do not compile.
    const Case cases[kQVFallbackSetCount] = {
        {0, 100, "VU_Identity8_Deint"},  {0, 0, "Scalar_Identity8_OneFourth"}, {0, 0, "Scalar_Identity8_HalfHeight"},
        {0, 0, "Scalar_Identity8_HalfWidth"}, {0, 0, "Scalar_Identity"},     {1, 100, "VU_Identity8_Resample"},
        {2, 100, "VU_Identity8_Rotate"},
    };
    for (int i = 0; i < kQVFallbackSetCount; ++i) {
        const QVBasicConverterSet& set = QVBasicConverterFallbackSets[i];
        EXPECT_EQ(set.mDispatchKind, cases[i].kind) << i;
        EXPECT_EQ(set.mRequirement, cases[i].requirement) << i;
        EXPECT_STREQ(set.mName, cases[i].name);
        EXPECT_TRUE(set.IsUsable()) << i;
    }
}

TEST(QVBasicConverterRegistry, SetIndexOfEachScalingMode)
{
    // The slots do not follow the numeric order of the modes: 20 maps to slot 2 and 18 to slot 4.
    EXPECT_EQ(QVBasicConverterSetEntry::GetSetIndex(0), 0);
    EXPECT_EQ(QVBasicConverterSetEntry::GetSetIndex(17), 1);
    EXPECT_EQ(QVBasicConverterSetEntry::GetSetIndex(20), 2);
    EXPECT_EQ(QVBasicConverterSetEntry::GetSetIndex(19), 3);
    EXPECT_EQ(QVBasicConverterSetEntry::GetSetIndex(18), 4);
    // Values below, between and above the known modes, and a negative one, all lead to the empty
    // slot 5.
    for (int mode : {1, 5, 15, 16, 23, -1})
        EXPECT_EQ(QVBasicConverterSetEntry::GetSetIndex(mode), 5);
}

// The Arm entries report that they cannot run here and leave the picture
// alone; so does the resample unit without its filter record.
TEST(QVBasicConverterRegistry, PlaceholdersReportUnavailable)
{
    for (ConverterFunction kernel : {&NEON_420Planar_RGBA, &NEON_420Planar_RGB565, &VU_Identity8_Resample}) {
        // A new context for each kernel, so that a status left by one cannot pass for the next
        // one's answer.
        QVKernelContext context;
        kernel(&context);
        EXPECT_EQ(context.mStatus, kQVStatusUnavailable);
    }
}

}  // namespace
