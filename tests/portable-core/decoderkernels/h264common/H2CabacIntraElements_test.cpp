// The CABAC intra elements from bins the standard's encoder writes: the I
// mb_type tree, mb_qp_delta and its limits, the prediction mode pair and
// intra_chroma_pred_mode.
#include "portable-core/decoderkernels/h264common/H2CabacEngine.h"
#include "portable-core/decoderkernels/h264common/H2CabacIntraElements.h"
#include "portable-core/decoderkernels/h264common/H2CabacSingleForm.h"
#include "tests/support/decoderkernels/h264host/CH2HostCabacEncoder.h"
#include "tests/support/decoderkernels/h264host/CH2HostCabacTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostDecodeTables.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

using Engine = H2CabacEngine<H2CabacSingleForm>;
using Elements = H2CabacIntraElements<Engine>;

// Encodes bins, then a terminating bin, and decodes with a fresh engine
// over a copy of the same initial contexts.
struct Round {
    // An engine built by Encode holds pointers into rows, decContexts and data, so the Round must
    // outlive it.
    std::array<H2CabacStateRow, kH2CabacStateCount> rows;
    std::array<uint8_t, kH2CabacContextCount> encContexts, decContexts;
    std::vector<uint8_t> data;
    Round()
    {
        CH2HostCabacTables::FillStateRows(rows);
        CH2HostCabacTables::InitContexts(true, 0, 30, encContexts);
        // This copy has to be made before Encode runs, because the encoder adapts encContexts as
        // it writes. The decoder then starts from the same states, and equal arrays at the end
        // show that it adapted the same contexts with the same bins.
        decContexts = encContexts;
    }
    Engine Encode(const std::function<void(CH2HostCabacEncoder&)>& write)
    {
        CH2HostCabacEncoder encoder(rows, encContexts);
        write(encoder);
        encoder.EncodeTerminate(1);
        encoder.AlignWithZeros();
        data = encoder.Bytes();
        // The limit is taken before the padding, so the eight zero bytes are readable memory but
        // lie outside the stream: three written bytes give a limit of 24 bits in an 11-byte
        // buffer.
        const int32_t limit = int32_t(8 * data.size());
        data.resize(data.size() + 8, 0);
        Engine engine(rows.data(), decContexts.data());
        EXPECT_TRUE(engine.Start(data.data(), 0, limit));
        return engine;
    }
};

// Writes an I mb_type bin string with the contexts the decoder uses.
void WriteMbTypeI(CH2HostCabacEncoder& encoder, const std::string& bins, int inc)
{
    uint32_t bin3 = 0;
    for (size_t k = 0; k < bins.size(); ++k) {
        const uint32_t bin = uint32_t(bins[k] == '1');
        // The second bin is coded by the terminate procedure and has no context, so kFixed[1] is
        // never used.
        if (k == 1) {
            encoder.EncodeTerminate(bin);
            continue;
        }
        // Contexts by bin index; entries 0, 4 and 5 are replaced below. For "100000" with inc 0
        // the bins use 3, terminate, 6, 7, 9 and 10. Had the fourth bin been 1, the fifth and
        // sixth would use 8 and 9.
        static constexpr int kFixed[7] = {3, 0, 6, 7, 0, 0, 10};
        int ctx = kFixed[k];
        if (k == 0)
            ctx = 3 + inc;
        else if (k == 4)
            ctx = bin3 ? 8 : 9;
        else if (k == 5)
            ctx = bin3 ? 9 : 10;
        // Stored only after the fourth bin's own context is chosen, and in time for the two bins
        // that depend on it.
        if (k == 3)
            bin3 = bin;
        encoder.EncodeDecision(ctx, bin);
    }
}

TEST(H2CabacIntraElements, MbTypeIWalksTheTree)
{
    CH2HostDecodeTables host;
    const auto binStrings = CH2HostDecodeTables::MbTypeBinsI();
    ASSERT_EQ(binStrings.size(), 26u);
    // Neighbour info bytes and the ctxIdxInc they select.
    struct Neighbours {
        // A neighbour adds one to inc if it is available and is not of the NxN class. The rows
        // give none, left only, and both, with I_PCM counting like any other class that is not
        // NxN.
        uint32_t a, b;
        int inc;
    } neighbours[] = {
        {kH2SummaryNotAvailable, kH2SummaryClassNxN | kH2SummaryIntraChroma, 0},
        {kH2SummaryIntraChroma, kH2SummaryClassNxN | kH2SummaryIntraChroma, 1},
        {kH2SummaryIntraChroma, kH2SummaryClassPcm, 2},
    };
    for (const Neighbours& n : neighbours) {
        for (int mbType = 0; mbType < 26; ++mbType) {
            SCOPED_TRACE(mbType);
            Round round;
            const std::string bins(binStrings[size_t(mbType)]);
            // I_PCM's terminate bin flushes: nothing follows it in the engine.
            const bool pcm = mbType == 25;
            // The extra bin uses context 459, which no mb_type bin touches. If the tree read a bin
            // too many or too few, this bin would be out of step.
            Engine engine = round.Encode([&](CH2HostCabacEncoder& e) {
                WriteMbTypeI(e, bins, n.inc);
                if (!pcm)
                    e.EncodeDecision(459, 1);
            });
            EXPECT_EQ(Elements::MbTypeI(engine, host.Tables().mMbTypeTreeI, n.a, n.b), mbType);
            // Exactly the bins of the string were read.
            if (!pcm) {
                EXPECT_EQ(engine.H2CabacDecodeDecision(459), 1u);
            }
            // A wrong context can still yield the right bin value; comparing the adapted states
            // catches that as well.
            EXPECT_EQ(round.decContexts, round.encContexts);
        }
    }
    // These literals pin the string table itself, since the writer and the expected values above
    // both follow its order.
    EXPECT_EQ(binStrings[0], "0");
    EXPECT_EQ(binStrings[25], "11");
    EXPECT_EQ(binStrings[1], "100000");
}

TEST(H2CabacIntraElements, QpDelta)
{
    struct Case {
        // An odd count k stands for a delta of (k + 1) / 2 and an even one for -k / 2. So 52 ones
        // give -26 and take QP 30 to 4, while 51 ones give +26, which is refused.
        int ones;        // 1 bins before the 0
        bool terminated;  // a 0 bin follows
        int32_t qpBefore;
        bool ok;
        // Results wrap modulo 52: 51 + 1 becomes 0 and 0 - 1 becomes 51. On a refusal the QP keeps
        // its old value.
        int32_t qpAfter;
    } cases[] = {
        {0, true, 30, true, 30}, {1, true, 30, true, 31}, {2, true, 30, true, 29},
        {52, true, 30, true, 4}, {51, true, 20, false, 20}, {53, false, 30, false, 30},
        {1, true, 51, true, 0},  {2, true, 0, true, 51},
    };
    // Only the low bit of the history selects the first bin's context: 2 gives 61 and 3 gives 60.
    for (uint8_t history : {uint8_t(2), uint8_t(3)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.ones << " ones, history " << int(history));
            Round round;
            Engine engine = round.Encode([&](CH2HostCabacEncoder& e) {
                // The pass with i equal to ones writes the closing 0. Two ones with history 2
                // become 1 on 61, 1 on 62 and 0 on 63; an unterminated case stops before that 0.
                for (int i = 0; i <= c.ones; ++i) {
                    if (i == c.ones && !c.terminated)
                        break;
                    e.EncodeDecision(i == 0 ? 61 - (history & 1) : i == 1 ? 62 : 63, uint32_t(i < c.ones));
                }
            });
            uint8_t h = history;
            int32_t qp = c.qpBefore;
            EXPECT_EQ(Elements::QpDelta(engine, h, qp), c.ok);
            EXPECT_EQ(qp, c.qpAfter);
            // A 53rd one bin fails before any value exists.
            if (c.ones <= 52) {
                // A zero delta leaves the history as it was and any other clears it, even the
                // 51-ones delta that is then refused for its range.
                EXPECT_EQ(h, c.ones == 0 ? history : 0);
            }
            // After a refusal the decoder may have stopped before the last written bin, so the
            // states are compared only on success.
            if (c.ok) {
                EXPECT_EQ(round.decContexts, round.encContexts);
            }
        }
    }
}

TEST(H2CabacIntraElements, PredModeAndChromaMode)
{
    // With prev set the mode is predMode itself. Otherwise rem skips over predMode: with predMode
    // 5, rem 4 stays 4 but rem 5 becomes 6.
    struct Case {
        bool prev;
        uint32_t rem;
        uint32_t predMode;
        uint32_t mode;
    } modes[] = {{true, 0, 5, 5}, {false, 4, 5, 4}, {false, 5, 5, 6}, {false, 7, 2, 8}, {false, 0, 0, 1}};
    for (const Case& c : modes) {
        Round round;
        Engine engine = round.Encode([&](CH2HostCabacEncoder& e) {
            e.EncodeDecision(68, c.prev);
            if (!c.prev) {
                // The three bits go out lowest first, all on context 69, so rem 4 is written as 0,
                // 0, 1.
                for (int i = 0; i < 3; ++i)
                    e.EncodeDecision(69, (c.rem >> i) & 1);
            }
        });
        EXPECT_EQ(Elements::PredMode(engine, c.predMode), c.mode);
    }
    // Truncated unary: three ones give 3 without a fourth bin.
    for (uint32_t value = 0; value <= 3; ++value) {
        Round round;
        Engine engine = round.Encode([&](CH2HostCabacEncoder& e) {
            for (uint32_t i = 0; i < value && i < 3; ++i)
                e.EncodeDecision(i == 0 ? 65 : 67, 1);
            if (value < 3)
                e.EncodeDecision(value == 0 ? 65 : 67, 0);
            e.EncodeDecision(459, 0);
        });
        // The left neighbour has the intra chroma flag and the upper one is not available, which
        // makes the first bin's context 64 + 1 = 65. Later bins use 67 whatever the neighbours
        // are.
        EXPECT_EQ(Elements::ChromaPredMode(engine, kH2SummaryIntraChroma, kH2SummaryNotAvailable), value);
        EXPECT_EQ(engine.H2CabacDecodeDecision(459), 0u);
        EXPECT_EQ(round.decContexts, round.encContexts);
    }
}

// coded_block_pattern: prefix bins see the blocks already decoded in the
// macroblock and the neighbours' blocks outside it; the suffix the
// neighbours' chroma (I_PCM counts as coded, skipped as not).
TEST(H2CabacIntraElements, CodedBlockPattern)
{
    const uint32_t none = kH2SummaryNotAvailable;
    const uint32_t pcm = kH2SummaryIntraChroma | kH2SummaryClassPcm;
    const uint32_t coded = kH2SummaryIntraChroma | kH2SummaryClassNxN;
    // The low four bits of a pattern are the luma quadrants and the bits above them the chroma
    // value 0 to 2. The contexts list has five entries when chroma is 0, because the second chroma
    // bin is then absent.
    struct Case {
        const char* name;
        uint32_t infoA, patternA, infoB, patternB;
        uint32_t pattern;
        std::vector<int> contexts;
    } cases[] = {
        {"no neighbours", none, 0, none, 0, 0x25, {73, 73, 73, 75, 77, 81}},
        {"I_PCM neighbours", pcm, 0, pcm, 0, 0x2F, {73, 73, 73, 73, 80, 84}},
        {"uncoded neighbours", coded, 0x00, coded, 0x00, 0x00, {76, 76, 76, 76, 77}},
        {"skipped left", kH2SummarySkipped, 0x20, coded, 0x1F, 0x1A, {74, 74, 76, 74, 79, 81}},
        {"right blocks coded", coded, 0x2A, coded, 0x2C, 0x0F, {73, 73, 73, 73, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Bit 0 is the left neighbour's block 1, which touches quadrant 0; bit 1 is its block 3,
        // beside quadrant 2.
        const uint32_t outsideA = Elements::LumaCond(c.infoA, c.patternA, 1) |
                                  Elements::LumaCond(c.infoA, c.patternA, 3) << 1;
        // From above, blocks 2 and 3 touch quadrants 0 and 1. A luma condition is 1 for an uncoded
        // block, and the upper one weighs two: in the first case quadrant 3 has coded quadrant 2
        // at its left and uncoded quadrant 1 above, hence 73 + 2 = 75.
        const uint32_t outsideB = Elements::LumaCond(c.infoB, c.patternB, 2) |
                                  Elements::LumaCond(c.infoB, c.patternB, 3) << 1;
        const uint32_t chromaA = Elements::ChromaCond(c.infoA, c.patternA);
        const uint32_t chromaB = Elements::ChromaCond(c.infoB, c.patternB);
        Round round;
        Engine engine = round.Encode([&](CH2HostCabacEncoder& e) {
            // Pattern 0x1A gives 0, 1, 0, 1 for luma, then 1 for chroma present and 0 for chroma
            // not equal to 2.
            const uint32_t bins[6] = {c.pattern & 1, (c.pattern >> 1) & 1, (c.pattern >> 2) & 1,
                                      (c.pattern >> 3) & 1, uint32_t((c.pattern >> 4) != 0),
                                      uint32_t((c.pattern >> 4) == 2)};
            for (size_t i = 0; i < c.contexts.size(); ++i)
                e.EncodeDecision(c.contexts[i], bins[i]);
        });
        EXPECT_EQ(Elements::CodedBlockPattern(engine, outsideA, outsideB, chromaA, chromaB), c.pattern);
        EXPECT_EQ(round.decContexts, round.encContexts);
    }
}

}  // namespace
