#include "H2BackRingRig.h"

#include "portable-core/decoderkernels/h264back/H2BackMacroblockLoop.h"
#include "portable-core/decoderkernels/h264back/H2_BACK.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kInterFlags = 0;
constexpr uint32_t kIntraFlags = kH2BackMbIntra;

TEST(H2BackMacroblockLoopTest, EmptyRingStopsAtTheStartAndConsumesNothing)
{
    H2BackRingRig rig(64, 64, 4, 3);
    H2BackParams& p = rig.Params();
    p.startMbAddr = 5;
    p.mbRing.readIndex = p.mbRing.writeIndex = 20;
    const H2BackParams before = p;
    H2BackRecordingStep<true> step;
    EXPECT_EQ(H2BackRunMacroblocks<false>(&p, step), 5);
    EXPECT_EQ(p.ringEmpty, 1);
    EXPECT_TRUE(step.seen.empty());
    H2BackParams expected = before;
    expected.ringEmpty = 1;
    EXPECT_EQ(0, std::memcmp(&p, &expected, sizeof(p)));
}

TEST(H2BackMacroblockLoopTest, RingWithoutStorageStopsLikeAnEmptyOne)
{
    H2BackRingRig rig(64, 64, 4, 3);
    H2BackParams& p = rig.Params();
    p.mbRing.base = nullptr;
    p.mbRing.writeIndex = 4;
    p.startMbAddr = 2;
    H2BackRecordingStep<false> step;
    EXPECT_EQ(H2BackRunMacroblocks<false>(&p, step), 2);
    EXPECT_EQ(p.ringEmpty, 1);
    EXPECT_EQ(p.mbRing.readIndex, 0);
    EXPECT_TRUE(step.seen.empty());
}

// A picture without columns would never end the row division: the loop
// returns the start address with published records left in the ring and the
// block as it was. Debug builds assert a positive width instead.
TEST(H2BackMacroblockLoopTest, NoColumnsReturnTheStartAndConsumeNothing)
{
#ifndef NDEBUG
    GTEST_SKIP() << "debug builds assert a positive width";
#else
    for (const int32_t width : {0, -4}) {
        H2BackRingRig rig(64, 64, 4, 3);
        H2BackParams& p = rig.Params();
        rig.Publish(kIntraFlags, 0, 0, 1);
        rig.Publish(kInterFlags, 1, 0, 2);
        p.startMbAddr = 5;
        p.widthInMbs = width;
        const H2BackParams before = p;
        H2BackRecordingStep<true> step;
        EXPECT_EQ(H2BackRunMacroblocks<false>(&p, step), 5) << width;
        EXPECT_TRUE(step.seen.empty()) << width;
        EXPECT_EQ(0, std::memcmp(&p, &before, sizeof(p))) << width;
    }
#endif
}

// Records of 4 and 55 slots; the index reaching the wrap limit exactly goes
// to 0 and the limit back to the capacity.
TEST(H2BackMacroblockLoopTest, RecordsAdvanceTheRingByTheirSlotsAndWrapAtTheLimit)
{
    H2BackRingRig rig(200, 64, 4, 3);
    H2BackParams& p = rig.Params();
    rig.Publish(kIntraFlags, 0, 0, 1);
    rig.Publish(kIntraFlags | kH2BackMbResidual, 0, 0, 2);
    p.endMbAddr = 1;
    H2BackRecordingStep<false> step;
    EXPECT_EQ(H2BackRunMacroblocks<false>(&p, step), 1);
    EXPECT_EQ(p.mbRing.readIndex, 4);
    p.startMbAddr = 1;
    p.endMbAddr = 2;
    EXPECT_EQ(H2BackRunMacroblocks<false>(&p, step), 2);
    EXPECT_EQ(p.mbRing.readIndex, 59);
    EXPECT_EQ(p.ringEmpty, 0);

    // A producer that wrapped early: the limit sits just past the record at
    // slot 59, and the next record is at 0.
    auto* record = reinterpret_cast<H2BackMbRecord*>(p.mbRing.base + 59 * 16);
    std::memset(record, 0, 64);
    record->flags = kIntraFlags;
    record->intraModes[0] = 3;
    p.mbRing.wrapIndex = 63;
    p.mbRing.writeIndex = 0;
    p.startMbAddr = 2;
    p.endMbAddr = 3;
    EXPECT_EQ(H2BackRunMacroblocks<false>(&p, step), 3);
    EXPECT_EQ(p.mbRing.readIndex, 0);
    EXPECT_EQ(p.mbRing.wrapIndex, 200);
    ASSERT_EQ(step.seen.size(), 3u);
    EXPECT_EQ(step.seen[2].tag, 3);
    EXPECT_EQ(step.seen[2].position.mbAddr, 2);
}

// A record that reaches the ring's end runs past it; the producer's wrap
// limit marks where it ended.
TEST(H2BackMacroblockLoopTest, RecordRunningPastTheEndWrapsToSlotZero)
{
    H2BackRingRig rig(100, 64, 4, 3);
    H2BackParams& p = rig.Params();
    p.mbRing.readIndex = p.mbRing.writeIndex = 96;
    rig.Publish(kIntraFlags | kH2BackMbResidual, 0, 0, 7);
    EXPECT_EQ(p.mbRing.wrapIndex, 151);
    EXPECT_EQ(p.mbRing.writeIndex, 0);
    rig.Publish(kIntraFlags, 0, 0, 8);
    H2BackRecordingStep<false> step;
    EXPECT_EQ(H2BackRunMacroblocks<false>(&p, step), 2);
    ASSERT_EQ(step.seen.size(), 2u);
    EXPECT_EQ(step.seen[0].tag, 7);
    EXPECT_EQ(step.seen[1].tag, 8);
    EXPECT_EQ(p.mbRing.readIndex, 4);
    EXPECT_EQ(p.mbRing.wrapIndex, 100);
    EXPECT_EQ(p.ringEmpty, 1);
}

// An end address not above the start still takes the record at the read
// position, and the call returns that macroblock's next address.
TEST(H2BackMacroblockLoopTest, EndNotAboveStartStillReconstructsOneMacroblock)
{
    for (int end : {3, 0, -5}) {
        H2BackRingRig rig(64, 64, 4, 3);
        H2BackParams& p = rig.Params();
        rig.NextMbAddr()[3] = 7;
        rig.Publish(kIntraFlags, 0, 0, 1);
        rig.Publish(kIntraFlags, 0, 0, 2);
        p.startMbAddr = 3;
        p.endMbAddr = end;
        H2BackRecordingStep<false> step;
        EXPECT_EQ(H2BackRunMacroblocks<false>(&p, step), 7) << "end " << end;
        ASSERT_EQ(step.seen.size(), 1u);
        EXPECT_EQ(step.seen[0].position.mbAddr, 3);
        EXPECT_EQ(p.mbRing.readIndex, 4);
        EXPECT_EQ(p.ringEmpty, 0);
    }
}

// Inter kernels: an inter macroblock moves the motion ring past the larger
// of its two list-1 ends; list-1 ends equal to the list-0 ends move it past
// list 0 only; intra macroblocks and the intra-only kernels leave it alone.
TEST(H2BackMacroblockLoopTest, MotionRingAdvancesPastTheMacroblocksMotionRecords)
{
    H2BackRingRig rig(64, 64, 4, 3);
    H2BackParams& p = rig.Params();
    rig.Publish(kInterFlags, 3, 2, 1);
    rig.Publish(kInterFlags, 4, 0, 2);
    rig.Publish(kIntraFlags, 0, 0, 3);
    rig.Publish(kInterFlags, 2, 3, 4, 2);  // chroma walks shorter
    H2BackRecordingStep<true> step;
    p.endMbAddr = 1;
    H2BackRunMacroblocks<false>(&p, step);
    EXPECT_EQ(p.motionRing.readIndex, 5);
    p.startMbAddr = 1;
    p.endMbAddr = 2;
    H2BackRunMacroblocks<false>(&p, step);
    EXPECT_EQ(p.motionRing.readIndex, 9);
    p.startMbAddr = 2;
    p.endMbAddr = 3;
    H2BackRunMacroblocks<false>(&p, step);
    EXPECT_EQ(p.motionRing.readIndex, 9);
    p.startMbAddr = 3;
    p.endMbAddr = 100;
    EXPECT_EQ(H2BackRunMacroblocks<false>(&p, step), 4);
    EXPECT_EQ(p.motionRing.readIndex, 14);
    ASSERT_EQ(step.seen.size(), 4u);
    // Each macroblock is handed the first of its own motion records.
    EXPECT_EQ(step.seen[1].motion->mLumaWord, 2u);
    EXPECT_EQ(step.seen[3].motion->mLumaWord, 4u);
    EXPECT_EQ(step.seen[3].motion->mChromaWord, 0u);

    H2BackRingRig intraOnly(64, 64, 4, 3);
    intraOnly.Publish(kInterFlags, 3, 2, 1);
    H2BackRecordingStep<false> intraStep;
    H2BackRunMacroblocks<false>(&intraOnly.Params(), intraStep);
    EXPECT_EQ(intraOnly.Params().motionRing.readIndex, 0);
    EXPECT_EQ(intraOnly.Params().mbRing.readIndex, 4);
}

TEST(H2BackMacroblockLoopTest, MotionRingWrapsWhereTheProducerWrapped)
{
    H2BackRingRig rig(64, 64, 4, 3);
    H2BackParams& p = rig.Params();
    p.motionRing.readIndex = p.motionRing.writeIndex = 60;
    rig.Publish(kInterFlags, 4, 4, 1);
    rig.Publish(kInterFlags, 1, 0, 2);
    H2BackRecordingStep<true> step;
    H2BackRunMacroblocks<false>(&p, step);
    EXPECT_EQ(p.motionRing.readIndex, 1);
    EXPECT_EQ(p.motionRing.wrapIndex, 64);
    ASSERT_EQ(step.seen.size(), 2u);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(step.seen[1].motion), p.motionRing.base);
}

// Frame and field pictures: the last address of a row, the first of the
// next, and the plane set of the picture structure for the whole call.
TEST(H2BackMacroblockLoopTest, PositionsFollowTheRowsOfThePicture)
{
    constexpr int kWidth = 5;
    for (uint32_t structure : {0u, kH2BackPictureField, kH2BackPictureField | kH2BackPictureBottom}) {
        H2BackRingRig rig(256, 64, kWidth, 5);
        H2BackParams& p = rig.Params();
        p.pictureFlags = structure | kH2BackPictureShuffle;
        for (int i = 0; i < 12; ++i)
            rig.Publish(kIntraFlags, 0, 0, uint8_t(i));
        p.startMbAddr = 2 * kWidth - 1;
        H2BackRecordingStep<false> step;
        H2BackRunMacroblocks<false>(&p, step);
        ASSERT_EQ(step.seen.size(), 12u);
        const int set = structure == 0 ? 0 : (structure & kH2BackPictureBottom) ? 2 : 1;
        const H2BackPlaneSet& planes = rig.Planes(set);
        for (size_t i = 0; i < step.seen.size(); ++i) {
            const H2BackMbPosition& at = step.seen[i].position;
            const int addr = 2 * kWidth - 1 + int(i);
            EXPECT_EQ(at.mbAddr, addr);
            EXPECT_EQ(at.column, addr % kWidth);
            EXPECT_EQ(at.mbRow, addr / kWidth);
            EXPECT_EQ(at.planeSet, set);
            EXPECT_EQ(at.weightSet, 0);
            EXPECT_EQ(at.luma, planes.lumaBase + 16 * (at.mbRow * planes.lumaStride + at.column));
            EXPECT_EQ(at.cb, planes.cbBase + 8 * (at.mbRow * planes.chromaStride + at.column));
            EXPECT_EQ(at.cr, planes.crBase + 8 * (at.mbRow * planes.chromaStride + at.column));
        }
        EXPECT_EQ(step.seen[0].position.column, kWidth - 1);
        EXPECT_EQ(step.seen[0].position.mbRow, 1);
        EXPECT_EQ(step.seen[1].position.column, 0);
        EXPECT_EQ(step.seen[1].position.mbRow, 2);
    }
}

// MBAFF: a frame pair lands on frame rows 2 x pair row and 2 x pair row + 1;
// a field pair on the pair row of the top and of the bottom field.
TEST(H2BackMacroblockLoopTest, MbaffPairsLandOnTheirFrameOrFieldRows)
{
    constexpr int kWidth = 3;
    H2BackRingRig rig(256, 64, kWidth, 6);
    H2BackParams& p = rig.Params();
    p.pictureFlags = kH2BackPictureField;  // not read by the MBAFF kernels
    const bool fieldPair[] = {false, true, true, false, true, false, false, true};
    for (int addr = 0; addr < 16; ++addr)
        rig.Publish(kIntraFlags | (fieldPair[addr / 2] ? kH2BackMbFieldMb : 0), 0, 0, uint8_t(addr));
    p.startMbAddr = 0;
    H2BackRecordingStep<false> step;
    H2BackRunMacroblocks<true>(&p, step);
    ASSERT_EQ(step.seen.size(), 16u);
    for (int addr = 0; addr < 16; ++addr) {
        const H2BackMbPosition& at = step.seen[size_t(addr)].position;
        const int pair = addr / 2;
        const int pairRow = pair / kWidth;
        const bool bottom = (addr & 1) != 0;
        EXPECT_EQ(at.column, pair % kWidth) << "address " << addr;
        if (fieldPair[pair]) {
            EXPECT_EQ(at.planeSet, bottom ? 2 : 1) << "address " << addr;
            EXPECT_EQ(at.mbRow, pairRow) << "address " << addr;
        } else {
            EXPECT_EQ(at.planeSet, 0) << "address " << addr;
            EXPECT_EQ(at.mbRow, 2 * pairRow + (bottom ? 1 : 0)) << "address " << addr;
        }
        EXPECT_EQ(at.weightSet, at.planeSet);
        const H2BackPlaneSet& planes = rig.Planes(at.planeSet);
        EXPECT_EQ(at.luma, planes.lumaBase + 16 * (at.mbRow * planes.lumaStride + at.column));
    }
}

// A next-address map that skips addresses: the loop follows it.
TEST(H2BackMacroblockLoopTest, LoopFollowsTheNextAddressMap)
{
    H2BackRingRig rig(64, 64, 4, 4);
    H2BackParams& p = rig.Params();
    rig.NextMbAddr()[0] = 5;
    rig.NextMbAddr()[5] = 6;
    rig.NextMbAddr()[6] = 13;
    for (int i = 0; i < 3; ++i)
        rig.Publish(kIntraFlags, 0, 0, uint8_t(i));
    p.endMbAddr = 13;
    H2BackRecordingStep<false> step;
    EXPECT_EQ(H2BackRunMacroblocks<false>(&p, step), 13);
    ASSERT_EQ(step.seen.size(), 3u);
    EXPECT_EQ(step.seen[1].position.mbAddr, 5);
    EXPECT_EQ(step.seen[1].position.column, 1);
    EXPECT_EQ(step.seen[1].position.mbRow, 1);
    EXPECT_EQ(step.seen[2].position.mbAddr, 6);
    EXPECT_EQ(p.ringEmpty, 0);
}

// Through the entry points: the wrapper stores the result, equal kernels at
// different entries leave equal parameter blocks, and the intra-only kernels
// do not touch the motion ring.
TEST(H2BackMacroblockLoopTest, EntryPointsStoreTheResultAndEqualKernelsAgree)
{
    const H2BackEntryFn expected[kH2BackEntryCount] = {
        VU_H2Back_ReconIntraEntry,          VU_H2Back_ReconInterEntry,          VU_H2Back_ReconInterAvgEntry,
        VU_H2Back_ReconInterAvgEntry,       VU_H2Back_ReconIntraEntry,          VU_H2Back_ReconInterEntry,
        VU_H2Back_ReconInterAvgEntry,       VU_H2Back_ReconInterAvgEntry,       VU_H2Back_ReconIntra_MbaffEntry,
        VU_H2Back_ReconInter_MbaffEntry,    VU_H2Back_ReconInterAvg_MbaffEntry, VU_H2Back_ReconInterAvg_MbaffEntry,
        VU_H2Back_ReconIntra_MbaffEntry,    VU_H2Back_ReconInter_MbaffEntry,    VU_H2Back_ReconInterAvg_MbaffEntry,
        VU_H2Back_ReconInterAvg_MbaffEntry,
    };
    std::vector<std::vector<uint8_t>> after(kH2BackEntryCount);
    for (int entry = 0; entry < kH2BackEntryCount; ++entry) {
        EXPECT_EQ(kH2BackEntryPoints[entry], expected[entry]) << "entry " << entry + 1;
        H2BackRingRig rig(128, 64, 4, 4);
        H2BackParams& p = rig.Params();
        rig.Publish(kInterFlags, 2, 1, 1);
        rig.Publish(kIntraFlags | kH2BackMbResidual, 0, 0, 2);
        rig.Publish(kInterFlags | kH2BackMbFieldMb, 1, 1, 3);
        p.endMbAddr = 2;
        const int32_t result = kH2BackEntryPoints[entry](&p);
        EXPECT_EQ(result, 2);
        EXPECT_EQ(p.stopMbAddr, 2);
        EXPECT_EQ(p.mbRing.readIndex, 59);
        const bool intraOnly = entry % 4 == 0;
        EXPECT_EQ(p.motionRing.readIndex, intraOnly ? 0 : 3) << "entry " << entry + 1;
        // The stored rings' pointers differ per rig; compare the indices.
        after[size_t(entry)] = {uint8_t(p.mbRing.readIndex), uint8_t(p.motionRing.readIndex), uint8_t(p.ringEmpty)};
    }
    for (int entry = 4; entry < kH2BackEntryCount; ++entry)
        EXPECT_EQ(after[size_t(entry)], after[size_t(entry % 4)]) << "entry " << entry + 1;
}

TEST(H2BackMacroblockLoopTest, RingEmptyIsNeverCleared)
{
    H2BackRingRig rig(64, 64, 4, 4);
    H2BackParams& p = rig.Params();
    p.ringEmpty = 1;
    rig.Publish(kIntraFlags, 0, 0, 1);
    p.endMbAddr = 1;
    EXPECT_EQ(VU_H2Back_ReconIntraEntry(&p), 1);
    EXPECT_EQ(p.ringEmpty, 1);
}

#ifndef NDEBUG
// Debug builds check what the producer owes the loop.
TEST(H2BackMacroblockLoopDeathTest, DebugBuildsCheckTheProducersDuties)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    {
        H2BackRingRig rig(64, 64, 4, 4);
        H2BackMbRecord* record = rig.Publish(kInterFlags, 2, 1, 1);
        record->mcLumaEnd = record->mcList1Luma - 32;  // list 1 ends before list 0
        EXPECT_DEATH(VU_H2Back_ReconInterEntry(&rig.Params()), "");
    }
    {
        H2BackRingRig rig(64, 64, 4, 4);
        H2BackMbRecord* record = rig.Publish(kInterFlags, 2, 1, 1);
        record->mcChromaEnd = rig.Params().motionRing.base + 32 * 200;  // outside the ring
        EXPECT_DEATH(VU_H2Back_ReconInterEntry(&rig.Params()), "");
    }
    {
        H2BackRingRig rig(64, 64, 4, 4);
        rig.Publish(kIntraFlags, 0, 0, 1);
        rig.Params().lumaPredFns[17] = nullptr;
        EXPECT_DEATH(VU_H2Back_ReconInterAvgEntry(&rig.Params()), "");
    }
    {
        H2BackRingRig rig(64, 64, 4, 4);
        rig.Publish(kIntraFlags, 0, 0, 1);
        rig.Params().picture->frameBuffers->planeSets[0].crStride += 8;
        EXPECT_DEATH(VU_H2Back_ReconIntraEntry(&rig.Params()), "");
    }
}
#endif

}  // namespace
