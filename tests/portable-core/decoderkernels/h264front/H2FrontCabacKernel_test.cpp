// The front end's CABAC I kernel on slices from the CABAC writer and on bins
// coded here: stops for room anywhere resume with the bins of one call, the
// engine's start checks, the engine saved at a normal stop while queueFull
// is still set, the data-end test after end_of_slice_flag, the
// mb_qp_delta range and wrap, the context of mb_qp_delta after an I_NxN
// macroblock without residual, the level suffix limit, I_PCM as a DC
// residual with the engine restarted behind it, and a slice cut short with
// nothing behind its data.
#include "portable-core/decoderkernels/h264common/H2MbTypeInfo.h"
#include "portable-core/decoderkernels/h264front/H2_FRONT.h"
#include "tests/support/decoderkernels/h264front/CH2FrontSliceRig.h"
#include "tests/support/decoderkernels/h264host/CH2HostCabacEncoder.h"
#include "tests/support/decoderkernels/h264host/CH2HostCabacIntraWriter.h"
#include "tests/support/decoderkernels/h264host/CH2HostCabacTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostFrontTables.h"
#include "tests/support/decoderkernels/h264host/H2HostMacroblock.h"
#include "tests/support/decoderkernels/h264single/CH2SingleSliceRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 6, kHeight = 4, kQp = 28;

// Intra_16x16 DC with luma and chroma DC levels and a QP change: many bins
// per macroblock.
H2HostMacroblock Busy(std::mt19937& random)
{
    H2HostMacroblock mb;
    mb.mbType = 7;  // I_16x16_2_1_0
    mb.mbQpDelta = int32_t(random() % 5) - 2;
    for (int16_t& v : mb.lumaDc)
        v = int16_t(int(random() % 7) - 3);
    for (auto& block : mb.chromaDc)
        for (int16_t& v : block)
            v = int16_t(int(random() % 5) - 2);
    return mb;
}

// Slice data (bitPos its first bit) as a rig slice of the CABAC I kernel.
H2HostPreparedSlice CabacSlice(const std::vector<uint8_t>& bytes, int32_t bitPos = 0, int qp = kQp)
{
    H2HostPreparedSlice slice = CH2SingleSliceRig::IntraSlice(kWidth, kHeight, bytes, int32_t(bytes.size() * 8), qp);
    slice.kind = H2KernelKind::CabacI;
    slice.cabac = true;
    slice.bitPos = bitPos;
    CH2HostCabacTables::InitContexts(true, 0, qp, slice.cabacContexts);
    return slice;
}

std::vector<uint8_t> Write(const std::vector<H2HostMacroblock>& mbs)
{
    CH2HostCabacIntraWriter writer(kWidth, kHeight);
    writer.StartSlice({}, 0, kQp, false);
    for (size_t i = 0; i < mbs.size(); ++i)
        writer.Macroblock(mbs[i], i + 1 == mbs.size());
    return writer.Finish();
}

std::vector<H2HostMacroblock> Mixed(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<H2HostMacroblock> mbs;
    for (size_t i = 0; i < count; ++i)
        mbs.push_back(i % 5 == 2 ? H2HostPcmMacroblock(uint8_t(i)) : Busy(random));
    return mbs;
}

// Bins coded here against the same initial contexts the kernel gets; the
// encoder's contexts afterwards are what the kernel's must be when it took
// every bin from the same ctxIdx.
class HandSlice {
public:
    explicit HandSlice(int qp = kQp) : mQp(qp)
    {
        CH2HostCabacTables::FillStateRows(mRows);
        CH2HostCabacTables::InitContexts(true, 0, qp, mContexts);
        mEncoder = std::make_unique<CH2HostCabacEncoder>(mRows, mContexts);
    }

    CH2HostCabacEncoder& Encoder() { return *mEncoder; }

    // mb_type I_16x16_2_0_0 (DC, no coded luma or chroma) of a macroblock
    // whose left neighbour is ctxIncA for bin 0, then
    // intra_chroma_pred_mode 0 (both neighbours give 0) and mb_qp_delta as k
    // one bins (bin 0 at ctxIdx qpCtx).
    void Intra16x16(int ctxIncA, int k, int qpCtx = 60)
    {
        CH2HostCabacEncoder& e = *mEncoder;
        e.EncodeDecision(3 + ctxIncA, 1);
        e.EncodeTerminate(0);
        e.EncodeDecision(6, 0);
        e.EncodeDecision(7, 0);
        e.EncodeDecision(9, 1);
        e.EncodeDecision(10, 0);
        e.EncodeDecision(64, 0);
        for (int i = 0; i <= k; ++i)
            e.EncodeDecision(i == 0 ? qpCtx : i == 1 ? 62 : 63, i < k ? 1 : 0);
    }

    // The slice's last end_of_slice_flag and the bytes as a rig slice.
    H2HostPreparedSlice Finish()
    {
        mEncoder->EncodeTerminate(1);
        mEncoder->AlignWithZeros();
        return CabacSlice(mEncoder->Bytes(), 0, mQp);
    }

    const uint8_t* Contexts() const { return mContexts.data(); }

private:
    int mQp;
    std::array<H2CabacStateRow, kH2CabacStateCount> mRows{};
    std::array<uint8_t, kH2CabacContextCount> mContexts{};
    std::unique_ptr<CH2HostCabacEncoder> mEncoder;
};

// What a run leaves for the comparison of resumed and uninterrupted calls.
struct RunState {
    int32_t result = 0;
    int32_t bitPos = 0;
    int32_t qpY = 0;
    std::vector<std::vector<uint8_t>> records;
    std::vector<uint8_t> states, summaries, modes, marks, info;
};

// Runs the slice to its end, the ring holding `capacity` slots; firstFree
// below the record size makes the first call stop before any macroblock.
// Every stop for room must leave the engine saved and a whole-byte reader.
RunState RunStepped(const H2HostPreparedSlice& slice, int32_t capacity, bool fullAtStart)
{
    CH2FrontSliceRig rig(kWidth, kHeight, capacity);
    rig.Start(slice);
    H2KernelContext& c = rig.Context();
    if (fullAtStart)
        rig.Ring().readIndex = 1;  // one free slot
    RunState out;
    for (int calls = 0;; ++calls) {
        EXPECT_LT(calls, 1000);
        out.result = rig.Resume();
        if (fullAtStart && calls == 0) {
            EXPECT_EQ(out.result, slice.mbAddr);
            EXPECT_EQ(c.picture->mbCount, 0);
            rig.Ring().readIndex = 0;
        }
        while (const H2MacroblockRecord* record = rig.Reader().Peek()) {
            out.records.push_back(CH2HostRingReader::RecordBytes(*record));
            EXPECT_TRUE(rig.Reader().Release());
        }
        if (out.result < 0 || c.queueFull == 0 || calls >= 1000)
            break;
        EXPECT_EQ(c.cabacResume, 1u);
        EXPECT_EQ(rig.BitReader().mBitPos % 8, 0);
        c.queueFull = 0;
        c.mbAddr = out.result;
    }
    EXPECT_EQ(c.cabacResume, 0u);
    out.bitPos = rig.BitReader().mBitPos;
    out.qpY = c.qpY;
    out.states.assign(c.cabacStates, c.cabacStates + sizeof(c.cabacStates));
    CH2HostNeighbourArrays& a = rig.Arrays();
    const auto* summaries = reinterpret_cast<const uint8_t*>(a.TopSummaries());
    out.summaries.assign(summaries, summaries + a.SummaryCount() * sizeof(uint16_t));
    out.modes.assign(a.TopIntraModes(), a.TopIntraModes() + a.IntraModeBytes());
    out.marks.assign(a.TopCoeffCounts(), a.TopCoeffCounts() + a.CoeffCountBytes());
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const H2MbInfo info = rig.Picture().MbInfo(0, x, y);
            const auto* bytes = reinterpret_cast<const uint8_t*>(&info);
            out.info.insert(out.info.end(), bytes, bytes + sizeof info);
        }
    EXPECT_TRUE(rig.RingGuardIntact());
    EXPECT_TRUE(rig.Picture().MarginsIntact());
    return out;
}

// Stops for room before any macroblock, I_PCM ones and those after them
// included, resume with the bins of one uninterrupted call.
TEST(H2FrontCabacKernel, StopsForRoomResumeWithTheBinsOfOneCall)
{
    const H2HostPreparedSlice slice = CabacSlice(Write(Mixed(kWidth * kHeight, 7)));
    const RunState whole = RunStepped(slice, kWidth * kHeight * kH2RecordLongSlots + 1, false);
    ASSERT_EQ(whole.result, kWidth * kHeight);
    ASSERT_EQ(whole.records.size(), size_t(kWidth * kHeight));
    struct Case {
        const char* what;
        int32_t capacity;
        bool fullAtStart;
    } cases[] = {
        {"before every macroblock", kH2RecordLongSlots + 1, false},
        {"before the first, then every one", kH2RecordLongSlots + 1, true},
        {"every second or third", 3 * kH2RecordLongSlots - 7, false},
        {"with wraps", 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunState stepped = RunStepped(slice, c.capacity, c.fullAtStart);
        EXPECT_EQ(stepped.result, whole.result);
        EXPECT_EQ(stepped.bitPos, whole.bitPos);
        EXPECT_EQ(stepped.qpY, whole.qpY);
        EXPECT_EQ(stepped.records, whole.records);
        EXPECT_EQ(stepped.states, whole.states);
        EXPECT_EQ(stepped.summaries, whole.summaries);
        EXPECT_EQ(stepped.modes, whole.modes);
        EXPECT_EQ(stepped.marks, whole.marks);
        EXPECT_EQ(stepped.info, whole.info);
    }
}

// A normal stop while queueFull is still set (the host clears it, never the
// kernel) saves the engine as a stop for room does: a slice cut by
// endMbAddr goes on from there with the bins of one call.
TEST(H2FrontCabacKernel, ANormalStopWithQueueFullSetSavesTheEngine)
{
    const H2HostPreparedSlice slice = CabacSlice(Write(Mixed(kWidth * kHeight, 11)));
    const int32_t count = kWidth * kHeight, cut = 7;
    auto drain = [](CH2FrontSliceRig& rig, std::vector<std::vector<uint8_t>>& records) {
        while (const H2MacroblockRecord* record = rig.Reader().Peek()) {
            records.push_back(CH2HostRingReader::RecordBytes(*record));
            EXPECT_TRUE(rig.Reader().Release());
        }
    };
    std::vector<std::vector<uint8_t>> whole, split;
    {
        CH2FrontSliceRig rig(kWidth, kHeight);
        ASSERT_EQ(rig.Run(slice), count);
        EXPECT_EQ(rig.Context().cabacResume, 0u);
        drain(rig, whole);
    }
    CH2FrontSliceRig rig(kWidth, kHeight);
    rig.Start(slice);
    H2KernelContext& c = rig.Context();
    c.queueFull = 1;
    c.endMbAddr = cut;
    ASSERT_EQ(rig.Resume(), cut);
    EXPECT_EQ(c.cabacResume, 1u);
    EXPECT_GE(c.cabacRange, 256u);
    EXPECT_LE(c.cabacRange, 510u);
    EXPECT_EQ(rig.BitReader().mBitPos % 8, 0);
    drain(rig, split);
    c.queueFull = 0;
    c.endMbAddr = count;
    c.mbAddr = cut;
    EXPECT_EQ(rig.Resume(), count);
    EXPECT_EQ(c.cabacResume, 0u);
    drain(rig, split);
    EXPECT_EQ(split, whole);
}

// The start: alignment bits from bit 5, and the first nine bits 510 or 511;
// a failed start hands on no record and saves nothing.
TEST(H2FrontCabacKernel, StartChecksAlignmentAndTheFirstOffset)
{
    const std::vector<uint8_t> body = Write(Mixed(3, 1));
    struct Case {
        const char* what;
        std::vector<uint8_t> prefix;  // bytes before the body
        int32_t bitPos;
        bool fromBody;  // else the data is the prefix alone
        int32_t result;
        int32_t bitPosAfter;  // -1: any whole byte
    } cases[] = {
        {"byte-aligned", {}, 0, true, 3, -1},
        {"ones from bit 5", {0xA7}, 5, true, 3, -1},
        {"a zero among them", {0xA5}, 5, true, ~0, 0},
        {"a zero at the last bit", {0xFE}, 1, true, ~0, 0},
        {"offset 510", {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00}, 0, false, ~0, 32},
        {"offset 511 near the end", {0xFF, 0x80}, 0, false, ~0, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> data = c.prefix;
        if (c.fromBody)
            data.insert(data.end(), body.begin(), body.end());
        CH2FrontSliceRig rig(kWidth, kHeight);
        EXPECT_EQ(rig.Run(CabacSlice(data, c.bitPos)), c.result);
        if (c.bitPosAfter >= 0) {
            EXPECT_EQ(rig.BitReader().mBitPos, c.bitPosAfter);
        } else {
            EXPECT_EQ(rig.BitReader().mBitPos % 8, 0);
        }
        if (c.result < 0) {
            EXPECT_EQ(rig.Ring().writeIndex, 0);
            EXPECT_EQ(rig.Context().picture->mbCount, 0);
            EXPECT_EQ(rig.Context().cabacResume, 0u);
        }
    }
}

// After an end_of_slice_flag of 0 the fetch pointer may lie 4 bytes past
// the data end; 5 end the slice with the complement of the next address.
// The data is a slice cut at `cut` with zeros behind it, so the bins stay
// the same whatever end the reader names from the cut on.
TEST(H2FrontCabacKernel, DataEndTestAllowsFourBytesBeyondTheEnd)
{
    const std::vector<uint8_t> bytes = Write(Mixed(kWidth * kHeight, 3));
    auto run = [&](size_t cut, size_t end, int32_t& bitPos) {
        std::vector<uint8_t> data(bytes.begin(), bytes.begin() + ptrdiff_t(cut));
        data.resize(cut + 64, 0);
        H2HostPreparedSlice slice = CabacSlice(data);
        slice.bitLimit = int32_t(end * 8);
        slice.endMbAddr = 1;
        CH2FrontSliceRig rig(kWidth, kHeight);
        const int32_t result = rig.Run(slice);
        bitPos = rig.BitReader().mBitPos;
        return result;
    };
    int checked = 0;
    for (size_t cut = 1; cut < bytes.size() && checked < 3; ++cut) {
        int32_t bitPos;
        if (run(cut, cut + 60, bitPos) != 1)
            continue;
        const size_t fetched = size_t(bitPos / 8);  // the fetch pointer after end_of_slice_flag 0
        if (fetched < cut + 5)
            continue;
        SCOPED_TRACE(cut);
        EXPECT_EQ(run(cut, fetched - 4, bitPos), 1);
        EXPECT_EQ(bitPos, int32_t(fetched - 4) * 8);
        EXPECT_EQ(run(cut, fetched - 5, bitPos), ~1);
        EXPECT_EQ(bitPos, int32_t(fetched - 5) * 8);
        // Going on past the end: a stop for room before the next macroblock
        // keeps the fetch pointer where it is, so the slice fails where one
        // call fails.
        std::vector<uint8_t> data(bytes.begin(), bytes.begin() + ptrdiff_t(cut));
        data.resize(cut + 64, 0);
        H2HostPreparedSlice slice = CabacSlice(data);
        slice.bitLimit = int32_t((fetched - 4) * 8);
        int32_t results[2];
        for (int i = 0; i < 2; ++i) {
            CH2FrontSliceRig rig(kWidth, kHeight, i == 0 ? 4096 : kH2RecordLongSlots + 1);
            results[i] = rig.RunThrough(slice, H2FrontRunCabacI, nullptr);
        }
        EXPECT_LT(results[0], ~1);
        EXPECT_EQ(results[1], results[0]);
        ++checked;
    }
    EXPECT_EQ(checked, 3);
}

// mb_qp_delta: k = 52 one bins (-26) are taken and k = 51 (+26) refused;
// QP wraps from 0 to 51 and from 51 to 0.
TEST(H2FrontCabacKernel, QpDeltaRangeAndWrap)
{
    struct Case {
        int sliceQp;
        int k;
        int32_t result;
        int32_t qpY;
    } cases[] = {
        {26, 52, 1, 0},   // -26
        {26, 51, ~0, 0},  // +26
        {0, 2, 1, 51},    // -1
        {51, 1, 1, 0},    // +1
        {30, 0, 1, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "QP " << c.sliceQp << ", k " << c.k);
        HandSlice hand(c.sliceQp);
        hand.Intra16x16(0, c.k);
        hand.Encoder().EncodeDecision(88, 0);  // no luma DC
        CH2FrontSliceRig rig(kWidth, kHeight);
        ASSERT_EQ(rig.Run(hand.Finish()), c.result);
        if (c.result >= 0) {
            EXPECT_EQ(rig.Context().qpY, c.qpY);
            EXPECT_EQ(rig.Picture().MbInfo(0, 0, 0).mQpAndFlags & 63, c.qpY);
            EXPECT_EQ(std::memcmp(rig.Context().cabacStates, hand.Contexts(), kH2CabacContextCount), 0);
        } else {
            EXPECT_EQ(rig.Context().picture->mbCount, 0);
        }
    }
}

// An I_NxN macroblock with coded_block_pattern 0 decodes no mb_qp_delta, so
// the next one's bin 0 takes ctxIdx 60; every context the kernel used ends
// as the encoder's.
TEST(H2FrontCabacKernel, QpDeltaAfterAnNxNMacroblockWithoutResidualUsesContext60)
{
    for (int qpCtx : {60, 61}) {
        SCOPED_TRACE(qpCtx);
        HandSlice hand;
        CH2HostCabacEncoder& e = hand.Encoder();
        e.EncodeDecision(3, 0);  // I_NxN
        for (int b = 0; b < 16; ++b)
            e.EncodeDecision(68, 1);  // the predicted mode
        e.EncodeDecision(64, 0);      // intra_chroma_pred_mode 0
        for (int ctxIdx : {73, 74, 75, 76, 77})
            e.EncodeDecision(ctxIdx, 0);  // coded_block_pattern 0
        e.EncodeTerminate(0);
        hand.Intra16x16(0, 1, qpCtx);  // the left neighbour is I_NxN
        e.EncodeDecision(87, 0);       // no luma DC: left without residual, above unavailable
        const H2HostPreparedSlice slice = hand.Finish();
        CH2FrontSliceRig rig(kWidth, kHeight);
        const int32_t result = rig.Run(slice);
        if (qpCtx == 60) {
            ASSERT_EQ(result, 2);
            EXPECT_EQ(std::memcmp(rig.Context().cabacStates, hand.Contexts(), kH2CabacContextCount), 0);
            EXPECT_EQ(rig.Context().qpY, kQp + 1);
        } else {
            EXPECT_NE(std::memcmp(rig.Context().cabacStates, hand.Contexts(), kH2CabacContextCount), 0);
        }
    }
}

// A luma DC level of 14 prefix ones with an Exp-Golomb suffix of n leading
// ones: 15 decode, a 16th refuses the macroblock.
TEST(H2FrontCabacKernel, LevelSuffixTakesFifteenLeadingOnes)
{
    for (int n : {0, 1, 15, 16}) {
        SCOPED_TRACE(n);
        HandSlice hand;
        CH2HostCabacEncoder& e = hand.Encoder();
        hand.Intra16x16(0, 0);
        e.EncodeDecision(88, 1);   // coded_block_flag, both neighbours unavailable
        e.EncodeDecision(105, 1);  // significant at 0
        e.EncodeDecision(166, 1);  // and last
        e.EncodeDecision(228, 1);
        for (int i = 0; i < 13; ++i)
            e.EncodeDecision(232, 1);
        for (int i = 0; i < n; ++i)
            e.EncodeBypass(1);
        e.EncodeBypass(0);
        for (int i = 0; i < n; ++i)
            e.EncodeBypass(0);
        e.EncodeBypass(0);  // sign
        CH2FrontSliceRig rig(kWidth, kHeight);
        const int32_t result = rig.Run(hand.Finish());
        if (n <= 15) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(std::memcmp(rig.Context().cabacStates, hand.Contexts(), kH2CabacContextCount), 0);
        } else {
            EXPECT_EQ(result, ~0);
            EXPECT_EQ(rig.Context().picture->mbCount, 0);
            EXPECT_EQ(rig.Ring().writeIndex, 0);
        }
    }
}

// I_PCM: an Intra16x16 DC record of the samples around 128 with QP 0 in its
// info entry; the engine restarts behind the samples, so the macroblocks
// after it decode. An offset of 510 there refuses the I_PCM macroblock.
TEST(H2FrontCabacKernel, PcmTravelsAsADcResidualAndRestartsTheEngine)
{
    std::mt19937 random(9);
    const H2HostMacroblock pcm = H2HostPcmMacroblock(40);
    std::vector<uint8_t> bytes = Write({Busy(random), pcm, Busy(random), Busy(random)});
    CH2FrontSliceRig rig(kWidth, kHeight);
    ASSERT_EQ(rig.Run(CabacSlice(bytes)), 4);
    const H2MacroblockRecord* records[4];
    for (const H2MacroblockRecord*& r : records) {
        r = rig.Reader().Peek();
        ASSERT_NE(r, nullptr);
        ASSERT_TRUE(rig.Reader().Release());
    }
    const H2MacroblockRecord& r = *records[1];
    EXPECT_EQ(r.flags, CH2HostFrontTables::PcmEntry());
    EXPECT_EQ(r.chromaMode, 0x30);
    EXPECT_EQ(r.cbpSummary, 0);
    const int16_t* luma = r.residual.mCoefficients.mValues;
    EXPECT_EQ(luma[0], pcm.pcm[0] - 128);
    EXPECT_EQ(luma[64 + 8 * 2 + 1], pcm.pcm[16 * 2 + 9] - 128);
    EXPECT_EQ(luma[256 + 64 + 63], pcm.pcm[383] - 128);
    EXPECT_EQ(rig.Picture().MbInfo(0, 1, 0).mQpAndFlags & 63, 0);
    EXPECT_NE(rig.Picture().MbInfo(0, 2, 0).mQpAndFlags & 63, 0);
    EXPECT_EQ(records[2]->cbpSummary, 0x40 | 0x10);

    const auto at = std::search(bytes.begin(), bytes.end(), pcm.pcm, pcm.pcm + 384);
    ASSERT_NE(at, bytes.end());
    const size_t after = size_t(at - bytes.begin()) + 384;
    bytes.resize(std::max(bytes.size(), after + 4));
    std::memcpy(bytes.data() + after, "\xFF\x00\x00\x00", 4);
    CH2FrontSliceRig broken(kWidth, kHeight);
    EXPECT_EQ(broken.Run(CabacSlice(bytes)), ~1);
    EXPECT_EQ(broken.Context().picture->mbCount, 1);
}

// Cut mid-macroblock with the guard page right behind the last byte: the
// engine reads zero bits past the end instead of the bytes behind it, and
// the data-end test after end_of_slice_flag ends the slice.
TEST(H2FrontCabacKernel, SliceCutWithNothingBehindItEndsWithAComplement)
{
    const std::vector<uint8_t> bytes = Write(Mixed(kWidth * kHeight, 6));
    for (size_t cut = 1; cut < bytes.size(); cut += 1 + bytes.size() / 17) {
        SCOPED_TRACE(cut);
        H2HostPreparedSlice slice = CabacSlice(std::vector<uint8_t>(bytes.begin(), bytes.begin() + ptrdiff_t(cut)));
        slice.data.resize(cut);  // no spare bytes: the guard page follows
        int32_t results[2];
        for (int i = 0; i < 2; ++i) {
            CH2FrontSliceRig rig(kWidth, kHeight, i == 0 ? 4096 : kH2RecordLongSlots + 1);
            std::vector<std::vector<uint8_t>> records;
            results[i] = rig.RunThrough(slice, H2FrontRunCabacI, &records);
            EXPECT_LT(results[i], 0);
            EXPECT_LE(~results[i], kWidth * kHeight);
            EXPECT_EQ(int64_t(records.size()), int64_t(rig.Context().picture->mbCount));
            EXPECT_LE(rig.BitReader().mBitPos, int32_t(cut * 8));
            EXPECT_EQ(rig.BitReader().mBitPos % 8, 0);
            EXPECT_TRUE(rig.RingGuardIntact());
            EXPECT_TRUE(rig.Picture().MarginsIntact());
        }
        EXPECT_EQ(results[0], results[1]);
    }
}

}  // namespace
