// The inter part of the CAVLC macroblock layer, walked over P and B slices
// of the syntax writer as a kernel's loop walks them: skip runs, mb_type and
// sub_mb_type through the info words, ref_idx into the reference words, the
// mvd elements in partition order, coded_block_pattern with the
// transform_size_8x8_flag rule, and the residual in step with nC.
#include "portable-core/decoderkernels/h264common/H2CavlcMbLayer.h"
#include "portable-core/decoderkernels/h264common/H2CavlcResidual.h"
#include "portable-core/decoderkernels/h264common/H2KernelConfig.h"
#include "portable-core/decoderkernels/h264common/H2MbRecords.h"
#include "portable-core/decoderkernels/h264common/H2PixelSink.h"
#include "portable-core/decoderkernels/h264common/H2Reconstruction.h"
#include "portable-core/decoderkernels/h264common/H2ScalarOps.h"
#include "tests/support/decoderkernels/CKernelBitWriter.h"
#include "tests/support/decoderkernels/h264host/CH2HostCavlcMbWriter.h"
#include "tests/support/decoderkernels/h264host/CH2HostDecodeTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostSyntaxWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

namespace {

using Config = H2KernelConfig<H2KernelKind::CavlcP, H2PixelSink, H2ScalarOps>;
using MbLayer = H2CavlcMbLayer<Config>;
using Residual = H2CavlcResidual<Config>;
using Reader = MbLayer::Reader;

// Twelve macroblocks: three rows are enough for neighbours to the left and above, inside the
// picture and at its edges.
constexpr int kWidth = 4, kHeight = 3;

// What the walk read of one macroblock.
struct Parsed {
    // A skipped macroblock keeps the defaults of infoIndex, subInfo, mvd and pattern, because
    // nothing more is read for it.
    bool skipped = false;
    int infoIndex = -1;
    // Position within the sub_mb_type part of the info table, so it compares directly with the
    // written sub_mb_type. It stays -1 when the macroblock type has no sub types.
    int subInfo[4] = {-1, -1, -1, -1};
    int32_t refIdx[2][4] = {};
    // One entry per element in the order read, list 0 and list 1 apart.
    std::vector<std::array<int32_t, 2>> mvd[2];
    // Bits 0 to 3 are the coded luma quadrants and bits 4 and 5 the chroma value. 0x40 marks
    // Intra_16x16 and 0x80 a transform_size_8x8_flag that was read as 1.
    uint32_t pattern = 0;
    H2RefWord words[2][4] = {};
};

// The loop of a CAVLC P or B kernel without its prediction.
class Walker {
public:
    // sliceKind is 1 for P and 2 for B, one more than the writer's SliceParams use. refL0 and
    // refL1 are the highest ref_idx of each list, not the number of references.
    Walker(const std::vector<uint8_t>& bytes, int sliceKind, uint32_t flags, int32_t refL0, int32_t refL1)
        : mBytes(bytes), mSliceKind(sliceKind), mFlags(flags), mRefL0(refL0), mRefL1(refL1)
    {
        // Eight zero bytes behind the data keep a load that runs past its end inside the vector.
        // Run leaves them out of the bit limit, so they never count as slice data.
        mBytes.resize(mBytes.size() + 8, 0);
        // The first row has nothing above it, so its entries start with the same 0x40 that Run
        // puts into the left entries at the start of a row.
        std::memset(mTopCounts, 0x40, sizeof mTopCounts);
    }
    // Every macroblock up to the end; nothing on an error.
    std::optional<std::vector<Parsed>> Run()
    {
        // The limit is the length of the data alone, without the eight bytes the constructor
        // added.
        Reader bits(mBytes.data(), 0, int32_t((mBytes.size() - 8) * 8));
        MbLayer::SkipRun run;
        std::vector<Parsed> out;
        uint8_t left[16];
        for (int32_t addr = 0; addr < kWidth * kHeight; ++addr) {
            // The macroblock decoded just before is the last one of the row above, not a left
            // neighbour, so its counts must not carry over.
            if (addr % kWidth == 0)
                std::memset(left, 0x40, sizeof left);
            // Each column owns eight bytes of mTopCounts. Address 6 is column 2 and works on bytes
            // 16 to 23, which address 2 filled before it and address 10 will use after it.
            const auto counts = Residual::MakeCounts(mTopCounts + 8 * (addr % kWidth), left, 0, true);
            Parsed mb;
            H2RefWord words[2][4];
            H2RefWord* lists[2] = {words[0], words[1]};
            // Asked once per macroblock, also inside a run: the skip run keeps its own state
            // between calls, and Advance at the end of the loop body moves it on.
            const MbLayer::SkipRun::Step step = run.Next(bits, kWidth * kHeight, addr);
            if (step == MbLayer::SkipRun::Step::Error)
                return std::nullopt;
            // Leaves the result shorter than the picture; the caller notices by comparing the
            // sizes.
            if (step == MbLayer::SkipRun::Step::End)
                break;
            if (step == MbLayer::SkipRun::Step::Skipped) {
                mb.skipped = true;
                // 3 is the tag put into the reference words. A P skip refers to refIdx 0 and gives
                // (1 << 6) | 3 = 0x43, a B skip gives the bare tag.
                MbLayer::SkipWords(mSliceKind == 1, 3, lists, 2);
                // A skipped macroblock has no coefficients, and its neighbours must see that:
                // stale counts would give them another nC and so another coeff_token table.
                Residual::SetCounts(counts, 0);
            } else {
                mb.infoIndex = MbLayer::ReadInterMbType(bits, mSliceKind);
                if (mb.infoIndex < 0)
                    return std::nullopt;
                const uint32_t word = mTables.Tables().mMbTypeInfo[mb.infoIndex];
                if (word & kH2MbIntra) {
                    // Intra_16x16 only in these slices: the rest of an I macroblock.
                    uint32_t chroma;
                    // The chroma prediction mode is read only to get past it; its value is not
                    // used.
                    if (!bits.Ue(chroma))
                        return std::nullopt;
                    // Intra_16x16 has no coded_block_pattern element; mb_type carries it. Coded
                    // luma with chroma 2 gives 0x40 | 15 | 0x20 = 0x6F. With neither coded the
                    // pattern is still 0x40, so the residual branch below runs and reads the
                    // mb_qp_delta that this type always has.
                    mb.pattern = 0x40 | ((word & kH2MbIntra16x16LumaCoded) ? 15u : 0u) |
                                 (((word >> kH2MbIntra16x16ChromaShift) & 3u) << 4);
                } else {
                    MbLayer::Inter inter;
                    if (!MbLayer::ParseInter(bits, mTables.Tables(), mSliceKind, word, 0, mRefL0, mRefL1, 3, lists, 2,
                                             inter))
                        return std::nullopt;
                    for (int q = 0; q < 4; ++q) {
                        // ParseInter hands back info words, not type numbers, so the number is
                        // found again by searching the table from the start of the slice type's
                        // sub types. The first equal word wins.
                        for (int k = 0; k < 13 && (word & kH2MbSubMbTypes); ++k)
                            if (mTables.Tables().mMbTypeInfo[(mSliceKind == 1 ? kH2InfoIndexPSub : kH2InfoIndexBSub) +
                                                             k] == inter.subWords[q]) {
                                mb.subInfo[q] = k;
                                break;
                            }
                        for (int list = 0; list < 2; ++list)
                            mb.refIdx[list][q] = inter.refIdx[list][q];
                    }
                    // Bits 31 to 16 stand for the 4x4 blocks 0 to 15 of list 0, bits 15 to 0 for
                    // those of list 1. Going down from bit 31 therefore takes all mvds of list 0
                    // before those of list 1, each list in partition order, as the bitstream has
                    // them.
                    for (int bit = 31; bit >= 0; --bit)
                        if ((inter.mvBlockStarts >> bit) & 1) {
                            std::array<int32_t, 2> v;
                            if (!MbLayer::ReadMvd(bits, v[0], v[1]))
                                return std::nullopt;
                            mb.mvd[bit >= 16 ? 0 : 1].push_back(v);
                        }
                    if (!MbLayer::ReadInterPattern(bits, mTables.Tables(), mFlags, inter, mb.pattern))
                        return std::nullopt;
                }
                // mb_qp_delta and residual follow when any luma or chroma is coded or the type is
                // Intra_16x16. The transform bit 0x80 has no say in this.
                if (mb.pattern & 0x7F) {
                    // No qp is carried between macroblocks: each starts from 26, and the sum
                    // serves only the check in H2ApplyQpDelta.
                    int32_t delta, qp = 26;
                    alignas(16) H2MbResidual residual{};
                    uint32_t mask;
                    // The levels are not kept, but parsing them must use up exactly their bits and
                    // update the counts. A slip here shows in the elements of the macroblocks that
                    // follow.
                    if (!bits.Se(delta) || !H2Reconstruction<Config>::H2ApplyQpDelta(qp, delta) ||
                        !Residual::ParseMacroblock(bits, mTables.Tables(), mb.pattern, 0, mFlags, residual, counts,
                                                   mask))
                        return std::nullopt;
                } else {
                    // Same reason as for a skipped macroblock: without a residual the neighbours
                    // have to count zero.
                    Residual::SetCounts(counts, 0);
                }
            }
            std::memcpy(mb.words, words, sizeof words);
            out.push_back(mb);
            run.Advance();
        }
        return out;
    }

private:
    std::vector<uint8_t> mBytes;
    int mSliceKind;
    uint32_t mFlags;
    int32_t mRefL0, mRefL1;
    const CH2HostDecodeTables mTables;
    uint8_t mTopCounts[8 * kWidth];
};

// A random inter macroblock of a P (kind 0 for the writer) or B slice.
H2HostMacroblock RandomInter(std::mt19937& random, bool b, uint32_t bounds[2], bool transform8x8)
{
    H2HostMacroblock mb;
    // Levels from -4 to 4; 0 is a possible draw.
    auto level = [&]() { return int16_t(int(random() % 9) - 4); };
    if (random() % 6 == 0) {
        mb.mbType = (b ? 23u : 5u) + 3;  // I_16x16_2_0_0: DC prediction
        mb.lumaDc[0] = level();
        return mb;
    }
    // All inter types: 0 to 22 in B, 0 to 4 in P, where 4 is P_8x8ref0.
    mb.mbType = b ? uint32_t(random() % 23) : uint32_t(random() % 5);
    const uint32_t word = CH2HostDecodeTables::MbTypeInfo(int(mb.mbType) + (b ? kH2InfoIndexB : kH2InfoIndexP));
    for (int q = 0; q < 4; ++q) {
        mb.subMbType[q] = b ? uint32_t(random() % 13) : uint32_t(random() % 4);
        // bounds holds the highest index, hence the + 1: a bound of 0 always draws refIdx 0.
        for (int list = 0; list < 2; ++list)
            mb.refIdx[list][q] = uint32_t(random() % (bounds[list] + 1));
    }
    // One mvd pair per partition that carries a list, in the writer's order.
    auto partitions = [&](int list) {
        const uint32_t listBit = list == 0 ? kH2MbPart0L0 : kH2MbPart0L1;
        int n = 0;
        if (word & kH2MbSubMbTypes) {
            for (int q = 0; q < 4; ++q) {
                const uint32_t sub =
                    CH2HostDecodeTables::MbTypeInfo(int(mb.subMbType[q]) + (b ? kH2InfoIndexBSub : kH2InfoIndexPSub));
                // Full width and height is one 8x8 partition, only one of them two halves, neither
                // four 4x4 blocks. A quadrant without the coded bit or without this list adds no
                // mvd.
                if ((sub & kH2MbPart0Coded) && (sub & listBit))
                    n += (sub & kH2MbFullWidth) && (sub & kH2MbFullHeight) ? 1
                         : (sub & (kH2MbFullWidth | kH2MbFullHeight))     ? 2
                                                                           : 4;
            }
        } else if (!(word & kH2MbDirect)) {
            // The flags of the second partition lie three bits above those of the first, so
            // shifting by 3 * part lets the same masks test both.
            const int parts = (word & kH2MbFullWidth) && (word & kH2MbFullHeight) ? 1 : 2;
            for (int part = 0; part < parts; ++part)
                n += ((word >> (3 * part)) & kH2MbPart0Coded) && ((word >> (3 * part)) & listBit) ? 1 : 0;
        }
        return n;
    };
    // The number of pairs has to match the type exactly, since the test compares the whole
    // vectors. Components run from -64 to 64.
    for (int list = 0; list < 2; ++list)
        for (int i = partitions(list); i > 0; --i)
            mb.mvd[list].push_back({int32_t(random() % 129) - 64, int32_t(random() % 129) - 64});
    // Chroma 0 to 2 times 16 plus four luma bits: 47 is the largest, 2 * 16 + 15.
    mb.codedBlockPattern = random() % 48;
    mb.transformSize8x8 = transform8x8 && random() % 2;
    // About two thirds of the blocks stay zero, even where the pattern calls them coded, so empty
    // blocks within coded quadrants occur as well.
    for (auto& block : mb.luma)
        if (random() % 3 == 0)
            block[random() % 16] = level();
    for (auto& block : mb.luma8x8)
        if (random() % 3 == 0)
            block[random() % 64] = level();
    return mb;
}

TEST(H2SingleCavlcInter, WalkOfRandomSlicesReadsWhatWasWritten)
{
    // The fixed seed makes a failing round repeat itself.
    std::mt19937 random(59);
    for (int round = 0; round < 60; ++round) {
        // Slice type, 8x8 transform and direct inference change with periods of 2, 4 and 8 rounds,
        // so all eight combinations come up at least seven times in 60 rounds.
        const bool b = round % 2 == 1;
        const bool transform8x8 = round % 4 >= 2;
        uint32_t bounds[2] = {uint32_t(random() % 4), uint32_t(random() % 3)};
        CKernelBitWriter bits;
        CH2HostCavlcMbWriter writer(kWidth, kHeight);
        CH2HostCavlcMbWriter::SliceParams params;
        params.sliceKind = b ? 1 : 0;
        params.numRefIdxL0ActiveMinus1 = bounds[0];
        params.numRefIdxL1ActiveMinus1 = bounds[1];
        params.transform8x8Mode = transform8x8;
        params.direct8x8Inference = round % 8 < 4;
        writer.StartSlice(bits, params);
        std::vector<std::optional<H2HostMacroblock>> written;
        int endSkips = 0;
        for (int a = 0; a < kWidth * kHeight; ++a) {
            if (random() % 4 == 0) {
                writer.Skip();
                written.push_back(std::nullopt);
            } else {
                H2HostMacroblock mb;
                // The writer refuses macroblocks it cannot code; draw again.
                for (;;) {
                    // Each draw is tried on a throwaway writer with the same parameters, because
                    // an exception halfway through would leave the real slice with part of a
                    // macroblock.
                    mb = RandomInter(random, b, bounds, transform8x8);
                    CKernelBitWriter probe;
                    CH2HostCavlcMbWriter check(kWidth, kHeight);
                    check.StartSlice(probe, params);
                    try {
                        check.Macroblock(mb);
                        break;
                    } catch (const std::exception&) {
                    }
                }
                writer.Macroblock(mb);
                written.push_back(mb);
            }
        }
        // Counted only for the failure message below.
        for (int i = int(written.size()) - 1; i >= 0 && !written[size_t(i)]; --i)
            ++endSkips;
        // Needed before the bytes are taken: the length of a skip run at the end is not known
        // until the slice is closed.
        writer.EndSlice();
        uint32_t flags = transform8x8 ? kH2FlagTransform8x8 : 0;
        if (params.direct8x8Inference)
            flags |= kH2FlagDirect8x8Inference;
        // The walker counts P as 1 and B as 2, where the writer's params have 0 and 1.
        Walker walker(bits.Bytes(), b ? 2 : 1, flags | kH2FlagLongLevelPrefix, int32_t(bounds[0]),
                      int32_t(bounds[1]));
        const auto parsed = walker.Run();
        ASSERT_TRUE(parsed.has_value()) << "round " << round;
        // A slice that ends with a skip run ends after it.
        ASSERT_EQ(parsed->size(), written.size()) << "round " << round << ", " << endSkips << " skips at the end";
        for (size_t a = 0; a < written.size(); ++a) {
            SCOPED_TRACE("round " + std::to_string(round) + " macroblock " + std::to_string(a));
            const Parsed& p = (*parsed)[a];
            ASSERT_EQ(p.skipped, !written[a].has_value());
            if (p.skipped) {
                // P skip: refIdx 0 stored as 1 in the bits from 6 up, over the tag 3. B skip is
                // direct and has only the tag.
                EXPECT_EQ(p.words[0][0], b ? 3 : 0x43);
                continue;
            }
            const H2HostMacroblock& w = *written[a];
            const int base = b ? kH2InfoIndexB : kH2InfoIndexP;
            const bool intra = w.mbType >= (b ? 23u : 5u);
            EXPECT_EQ(p.infoIndex, intra ? (b ? 0 : 18) + int(w.mbType) : base + int(w.mbType));
            if (intra)
                continue;
            for (int list = 0; list < 2; ++list)
                EXPECT_EQ(p.mvd[list], w.mvd[list]) << "list " << list;
            const uint32_t word = CH2HostDecodeTables::MbTypeInfo(p.infoIndex);
            if (word & kH2MbSubMbTypes) {
                for (int q = 0; q < 4; ++q)
                    EXPECT_EQ(p.subInfo[q], int(w.subMbType[q]));
            }
            // The mask takes off the transform bit, which codedBlockPattern does not contain.
            EXPECT_EQ(p.pattern & 0x3F, w.codedBlockPattern);
        }
    }
}

// Small hand-made elements: skip-run bounds, mb_type ranges, te() ref_idx.
TEST(H2SingleCavlcInter, ElementBounds)
{
    const CH2HostDecodeTables tables;
    // The 32 zero bits count as data, so the element under test never touches the reader's limit.
    auto reader = [](CKernelBitWriter& bits) {
        bits.PutBits(0, 32);
        return Reader(bits.Bytes().data(), 0, int32_t(bits.Bytes().size() * 8));
    };
    // mb_skip_run: end - addr is accepted, one more is not.
    for (uint32_t run : {5u, 6u}) {
        CKernelBitWriter bits;
        CH2HostSyntaxWriter(bits).Ue(run);
        bits.PutBits(0xFF, 8);
        Reader r = reader(bits);
        MbLayer::SkipRun skip;
        // From address 5 to the end at 10 there is room for five macroblocks, 5 to 9; a run of 6
        // would pass the end.
        EXPECT_EQ(skip.Next(r, 10, 5), run == 5 ? MbLayer::SkipRun::Step::Skipped : MbLayer::SkipRun::Step::Error);
    }
    // A run of 0 codes the macroblock at once.
    {
        CKernelBitWriter bits;
        CH2HostSyntaxWriter(bits).Ue(0);
        bits.PutBits(0xFF, 8);
        Reader r = reader(bits);
        MbLayer::SkipRun skip;
        EXPECT_EQ(skip.Next(r, 10, 5), MbLayer::SkipRun::Step::Coded);
        skip.Advance();
        // The coded macroblock used up the run of 0, and nothing is left pending for the next one.
        EXPECT_EQ(skip.Pending(), -1);
    }
    const struct {
        int sliceKind;
        uint32_t codeNum;
        int infoIndex;
    } types[] = {{1, 30, kH2InfoIndexIPcm}, {1, 31, -1}, {1, 4, kH2InfoIndexP + 4}, {1, 5, kH2InfoIndexIntra},
                 {2, 48, kH2InfoIndexIPcm}, {2, 49, -1}, {2, 0, kH2InfoIndexB}};
    for (const auto& t : types) {
        CKernelBitWriter bits;
        CH2HostSyntaxWriter(bits).Ue(t.codeNum);
        Reader r = reader(bits);
        EXPECT_EQ(MbLayer::ReadInterMbType(r, t.sliceKind), t.infoIndex) << t.sliceKind << " " << t.codeNum;
    }
    // Two references: one bit per ref_idx, a 1 bit meaning 0. P_8x8ref0
    // reads none and gives every quadrant refIdx 0.
    {
        CKernelBitWriter bits;
        bits.PutBits(0b01, 2);  // 8x16: refIdx 1 then 0
        Reader r = reader(bits);
        H2RefWord words[2][4];
        H2RefWord* lists[2] = {words[0], words[1]};
        MbLayer::Inter inter;
        const uint32_t word = tables.Tables().mMbTypeInfo[kH2InfoIndexP + 2];
        ASSERT_TRUE(MbLayer::ParseInter(r, tables.Tables(), 1, word, 0, 1, 0, 5, lists, 2, inter));
        EXPECT_EQ(r.mPos, 2);
        // A reference word is refIdx + 1 from bit 6 up, over the tag 5. The left half, words 0 and
        // 2, has refIdx 1, and the right half, words 1 and 3, has refIdx 0. List 1 is unused and
        // keeps the bare tag.
        EXPECT_EQ(words[0][0], (2 << 6) | 5);
        EXPECT_EQ(words[0][2], (2 << 6) | 5);
        EXPECT_EQ(words[0][1], (1 << 6) | 5);
        EXPECT_EQ(words[1][3], 5);
        // The two halves start at 4x4 blocks 0 and 4, which are bits 31 - 0 and 31 - 4.
        EXPECT_EQ(inter.mvBlockStarts, (1u << 31) | (1u << 27));
    }
    // Also in an MBAFF field macroblock, whose doubled bound would otherwise
    // read one bit per quadrant (two frame references: bound 3).
    for (const uint32_t field : {0u, 1u}) {
        CKernelBitWriter bits;
        for (int q = 0; q < 4; ++q)
            CH2HostSyntaxWriter(bits).Ue(0);  // P_L0_8x8
        bits.PutBits(0, 8);
        Reader r = reader(bits);
        H2RefWord words[2][4];
        H2RefWord* lists[2] = {words[0], words[1]};
        MbLayer::Inter inter;
        const uint32_t word = tables.Tables().mMbTypeInfo[kH2InfoIndexP + 4];
        // The field flag sits in bit 5 of the tag, below the refIdx bits, so it must come through
        // unchanged into every word.
        const H2RefWord tag = H2RefWord(1 | (field << 5));
        ASSERT_TRUE(MbLayer::ParseInter(r, tables.Tables(), 1, word, field, field ? 1 : 3, 0, tag, lists, 2, inter));
        // Four sub types of one bit each and nothing more; any ref_idx read would move the
        // position past 4.
        EXPECT_EQ(r.mPos, 4) << "no ref_idx_l0, field " << field;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(words[0][i], (1 << 6) | tag) << field;
    }
}

// MBAFF pairs inside a skip run take the left pair's field flag, else the
// above pair's, else frame; a run's last top macroblock codes the flag.
TEST(H2SingleCavlcInter, FieldFlagOfSkippedPairs)
{
    using Records = H2MbRecords<H2KernelConfig<H2KernelKind::CavlcPMbaff, H2PixelSink, H2ScalarOps>>;
    // The left pair is the first argument, the one above the second. A left frame pair beats a
    // field pair above, because above counts only when left is missing.
    const uint16_t fieldPair = kH2SummaryField, framePair = 0, missing = kH2SummaryUnavailable;
    EXPECT_EQ(Records::InferFieldFlag(fieldPair, framePair), 1u);
    EXPECT_EQ(Records::InferFieldFlag(framePair, fieldPair), 0u);
    EXPECT_EQ(Records::InferFieldFlag(missing, fieldPair), 1u);
    EXPECT_EQ(Records::InferFieldFlag(missing, missing), 0u);

    for (uint32_t run : {1u, 2u, 3u}) {
        CKernelBitWriter bits;
        CH2HostSyntaxWriter(bits).Ue(run);
        bits.PutBits(0xFF, 8);
        bits.PutBits(0, 32);
        Reader r(bits.Bytes().data(), 0, int32_t(bits.Bytes().size() * 8));
        MbLayer::SkipRun skip;
        ASSERT_EQ(skip.Next(r, 10, 0), MbLayer::SkipRun::Step::Skipped);
        // Starting at address 0, a run of 1 skips the top and leaves the bottom coded, so the
        // pair's flag is in the stream. Runs of 2 and 3 skip both, and the flag has to be
        // inferred.
        EXPECT_EQ(skip.FieldFlagCoded(), run < 2) << run;
    }
}

// transform_size_8x8_flag follows coded_block_pattern only for partitions of
// at least 8x8, coded luma, and direct quadrants under direct_8x8_inference.
TEST(H2SingleCavlcInter, TransformSizeFlagRule)
{
    const CH2HostDecodeTables tables;
    const auto& t = tables.Tables();
    // The inverse of the mapping in mCbpMap, whose first 48 entries hold each pattern once, so
    // every entry gets set.
    uint8_t cbpCode[48];  // codeNum of each inter pattern
    for (int c = 0; c < 48; ++c)
        cbpCode[t.mCbpMap[c]] = uint8_t(c);
    const struct {
        const char* name;
        // Bits 31, 27, 23 and 19 are the first blocks of the four list 0 quadrants. Bit 29 in the
        // 8x4 case is block 2, inside a quadrant, which shows a partition smaller than 8x8.
        uint32_t mvBlockStarts;
        bool direct;
        uint32_t cbp;
        uint32_t flags;
        bool read;
    } cases[] = {
        {"16x16, luma coded", 1u << 31, false, 1, kH2FlagTransform8x8, true},
        {"no 8x8 mode", 1u << 31, false, 1, 0, false},
        {"luma not coded", 1u << 31, false, 0x10, kH2FlagTransform8x8, false},
        {"8x4 sub-partitions", (1u << 31) | (1u << 29), false, 1, kH2FlagTransform8x8, false},
        {"direct without inference", 0, true, 1, kH2FlagTransform8x8, false},
        {"direct with inference", 0, true, 1, kH2FlagTransform8x8 | kH2FlagDirect8x8Inference, true},
    };
    for (const auto& c : cases) {
        CKernelBitWriter bits;
        CH2HostSyntaxWriter(bits).Ue(cbpCode[c.cbp]);
        // A 1 directly behind the pattern: if the rule has the flag read, it turns up as 0x80 in
        // the result, otherwise it stays in the stream and that bit is clear.
        bits.PutBits(1, 1);
        bits.PutBits(0, 32);
        Reader r(bits.Bytes().data(), 0, int32_t(bits.Bytes().size() * 8));
        // Filled by hand instead of by ParseInter, so that each case changes just the inputs of
        // the rule.
        MbLayer::Inter inter;
        inter.mvBlockStarts = c.mvBlockStarts;
        inter.direct = c.direct;
        uint32_t pattern;
        ASSERT_TRUE(MbLayer::ReadInterPattern(r, t, c.flags, inter, pattern)) << c.name;
        EXPECT_EQ((pattern & 0x80) != 0, c.read) << c.name;
        EXPECT_EQ(pattern & 0x3F, c.cbp) << c.name;
    }
}

}  // namespace
